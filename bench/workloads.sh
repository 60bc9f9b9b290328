#!/usr/bin/env bash
# Writes the two benchmark inputs into the directory given.
#   score.txt: a 100-turn score-mode game of about 30 commands a turn
#   one_turn.txt: 200,000 commands in one turn: views, refused and cancelled
#                 commands, and hunts
set -euo pipefail
dir=$1
{
    printf '2\n\n'
    for _ in $(seq 1 100); do
        printf '\nv\n'
        for _ in 1 2 3 4 5 6; do printf 'h 1 y\nm 1 y\n'; done
        printf 'b 1 y\nc 1 y\ne y\np 1 y\ns 2 y\nt\nb 0\nh 0\nm 1 n\nx\nv\nb 999 y\nc -1\nh 1 n\nm 1 n\nv\nz\n'
    done
} >"$dir/score.txt"
awk 'BEGIN {
    printf "2\n\n\n"
    # 8 commands a round: view, refused build, cancelled hunt, a letter that
    # is no command, refused mine, cancelled plant, hunt, view
    for (i = 0; i < 25000; i++)
        printf "v\nb 0\nh 1 n\nq\nm 99 y\np 1 n\nh 1 y\nv\n"
    printf "z\n"
}' >"$dir/one_turn.txt"
