#!/usr/bin/env python3
"""A signal that ends the game while it waits for the last key, in raw mode
at a pseudo-terminal, must leave the terminal in line mode with echo, and the
game must still end by that signal.

Usage: signal_test.py GAME FIXED_CLOCK_LIBRARY
"""
import os
import select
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


def end_at_pause_with(sig):
    master, slave = os.openpty()
    game = subprocess.Popen(game_command(CLOCK_LIBRARY, GAME), stdin=slave, stdout=slave,
                            stderr=slave, start_new_session=True)
    try:
        assert line_mode(slave), "the pseudo-terminal did not start in line mode"
        read_until(master, (MODE,))
        os.write(master, b"1\n")
        read_until(master, (BEGIN,))
        os.write(master, b"\n")
        # Ends every turn at once until the people are gone.
        while True:
            seen = read_until(master, (MENU, COMMAND, PAUSE))
            if seen.rstrip().endswith(PAUSE):
                break
            os.write(master, b"\n" if seen.rstrip().endswith(MENU) else b"z\n")
        wait_for_raw_mode(slave)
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


for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
    end_at_pause_with(sig)
    print("%s at the last key: terminal back in line mode with echo" % sig.name)
