#!/usr/bin/env python3
"""A signal that ends the game while it waits for the last key, in raw mode
at a pseudo-terminal, must leave the terminal in line mode with echo, and the
game must still end by that signal. A stop there, under a shell with job
control, must give the terminal back as it was before the game, and a
continue in the foreground must take one key without Enter again.

Usage: signal_test.py GAME FIXED_CLOCK_LIBRARY
"""
import os
import pty
import select
import shlex
import signal
import subprocess
import sys
import termios
import time

# No compiled copy of the shared module is left in the source tree.
sys.dont_write_bytecode = True
from game_harness import PROMPTS, game_command  # noqa: E402

GAME, CLOCK_LIBRARY = sys.argv[1], sys.argv[2]
# A terminal keeps no blank at the end of what it shows.
MODE, BEGIN, MENU, COMMAND, PAUSE = (
    PROMPTS[name].rstrip() for name in ("mode", "begin", "menu", "command", "lastKey"))
# Only a hang takes this long, even on a busy machine or under the sanitizers.
LIMIT = 120.0


def read_until(master, wanted, seconds=LIMIT):
    """Everything the game prints until the output ends with one of wanted."""
    seen = b""
    deadline = time.monotonic() + seconds
    while not seen.rstrip().endswith(wanted):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([master], [], [], left)[0]:
            raise AssertionError("no prompt %r; last output %r" % (wanted, seen[-200:]))
        seen += os.read(master, 65536)
    return seen


def line_mode(fd):
    lflag = termios.tcgetattr(fd)[3]
    return bool(lflag & termios.ICANON) and bool(lflag & termios.ECHO)


def wait_for_raw_mode(fd):
    """The switch to raw mode may come a moment after the pause is on the
    screen: wait for it."""
    deadline = time.monotonic() + LIMIT
    while line_mode(fd):
        if time.monotonic() > deadline:
            raise AssertionError("the pause did not put the terminal in raw mode")
        time.sleep(0.01)


def play_to_pause(master, slave):
    """Goal-based mode, every turn ended at once until the people are gone,
    and the terminal in raw mode at the last key."""
    read_until(master, (MODE,))
    os.write(master, b"1\n")
    read_until(master, (BEGIN,))
    os.write(master, b"\n")
    while True:
        seen = read_until(master, (MENU, COMMAND, PAUSE))
        if seen.rstrip().endswith(PAUSE):
            break
        os.write(master, b"\n" if seen.rstrip().endswith(MENU) else b"z\n")
    wait_for_raw_mode(slave)


def end_at_pause_with(sig):
    master, slave = os.openpty()
    game = subprocess.Popen(game_command(CLOCK_LIBRARY, GAME), stdin=slave, stdout=slave,
                            stderr=slave, start_new_session=True)
    try:
        assert line_mode(slave), "the pseudo-terminal did not start in line mode"
        play_to_pause(master, slave)
        game.send_signal(sig)
        status = game.wait(timeout=LIMIT)
        assert status == -sig, "ended with %d, not by the signal" % status
        assert line_mode(slave), "line mode and echo were not put back"
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
        os.close(master)
        os.close(slave)


PROMPT = b"shell-ready$"


def process_state(pid):
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def wait_for_state(pid, wanted, what):
    deadline = time.monotonic() + LIMIT
    while process_state(pid) != wanted:
        if time.monotonic() > deadline:
            raise AssertionError("the game was not %s" % what)
        time.sleep(0.01)


def stop_at_pause_then(moves):
    """dash, which puts back nothing itself when a job stops, runs the game
    as its foreground job; the game is stopped at the last key, moved by the
    shell's commands, and then given one key without Enter."""
    shell, master = pty.fork()
    if shell == 0:
        os.execve("/bin/dash", ["dash", "-i"],
                  {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "ENV": "",
                   "PS1": PROMPT.decode() + " "})
    try:
        read_until(master, (PROMPT,))
        before = termios.tcgetattr(master)
        command = shlex.join(game_command(CLOCK_LIBRARY, GAME)) + "\n"
        os.write(master, command.encode())
        play_to_pause(master, master)
        game = os.tcgetpgrp(master)
        os.killpg(game, signal.SIGTSTP)
        read_until(master, (PROMPT,))
        wait_for_state(game, "T", "stopped")
        assert termios.tcgetattr(master) == before, "stopped with the terminal changed"
        for move in moves:
            os.write(master, move.encode() + b"\n")
            if move == "bg":
                # Its read from the terminal stops it again, in the background.
                read_until(master, (PROMPT,))
                wait_for_state(game, "T", "stopped by its read in the background")
                assert termios.tcgetattr(master) == before, "changed from the background"
        wait_for_raw_mode(master)
        os.write(master, b"x")
        read_until(master, (PROMPT,))
        assert termios.tcgetattr(master) == before, "the terminal was not put back"
        os.write(master, b"echo status=$?\n")
        seen = read_until(master, (PROMPT,))
        assert b"status=0" in seen, "the key did not end the game: %r" % seen[-200:]
    finally:
        os.kill(shell, signal.SIGKILL)
        os.waitpid(shell, 0)
        os.close(master)


for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
    end_at_pause_with(sig)
    print("%s at the last key: terminal back in line mode with echo" % sig.name)
for moves in (["fg"], ["bg", "fg"]):
    stop_at_pause_then(moves)
    print("SIGTSTP at the last key, then %s: terminal as before, and one key ends the game"
          % ", ".join(moves))
