#!/usr/bin/env python3
"""Standard input or output left non-blocking, as another program sharing
the terminal or the pipe may leave it, must cost the player nothing: the
game waits until it can read or write, loses no output, and never takes a
moment without input for the end of it.

Usage: nonblocking_test.py GAME FIXED_CLOCK_LIBRARY SCRIPT
"""
import fcntl
import os
import select
import subprocess
import sys
import termios
import time

# No compiled copy of the shared module is left in the source tree.
sys.dont_write_bytecode = True
from game_harness import LIMIT, PROMPTS, game_command, wait_for_state  # noqa: E402

GAME, CLOCK_LIBRARY, SCRIPT = sys.argv[1], sys.argv[2], sys.argv[3]
COMMAND = game_command(CLOCK_LIBRARY, GAME)
PAUSE = PROMPTS["lastKey"]


def start(stdin_blocking, stdout_blocking):
    """The game between two pipes, and our ends of them."""
    in_read, in_write = os.pipe()
    out_read, out_write = os.pipe()
    os.set_blocking(in_read, stdin_blocking)
    os.set_blocking(out_write, stdout_blocking)
    game = subprocess.Popen(COMMAND, stdin=in_read, stdout=out_write)
    os.close(in_read)
    os.close(out_write)
    return game, in_write, out_read


def read_until(fd, wanted=None):
    """What the game prints until it prints wanted, or ends its output."""
    seen = b""
    deadline = time.monotonic() + LIMIT
    while wanted is None or wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise AssertionError("hung: the game said nothing for %d s" % LIMIT)
        piece = os.read(fd, 65536)
        if not piece:
            break
        seen += piece
    return seen


def finish(game, in_write, out_read, output):
    """The whole output and the exit status."""
    os.close(in_write)
    output += read_until(out_read)
    os.close(out_read)
    try:
        return output, game.wait(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        game.kill()
        raise AssertionError("hung: the game did not end")


def typed_ahead(script):
    game, in_write, out_read = start(True, True)
    os.write(in_write, script)
    return finish(game, in_write, out_read, b"")


def output_non_blocking(script):
    """Nobody reads for a while, so the pipe fills: a write that would block
    must wait, not drop the rest."""
    game, in_write, out_read = start(True, False)
    os.write(in_write, script)
    wait_for_full_pipe(out_read)
    wait_for_state(game.pid, "SZ", "waiting on the full pipe")
    return finish(game, in_write, out_read, b"")


def wait_for_full_pipe(fd):
    """Waits until the pipe holds all it can, so that the game's next write
    would block."""
    size = fcntl.fcntl(fd, fcntl.F_GETPIPE_SZ)
    deadline = time.monotonic() + LIMIT
    while unread(fd) < size:
        if time.monotonic() > deadline:
            raise AssertionError("the pipe held %d of %d bytes after %d s"
                                 % (unread(fd), size, LIMIT))
        time.sleep(0.01)


def unread(fd):
    return int.from_bytes(fcntl.ioctl(fd, termios.FIONREAD, bytes(4)), sys.byteorder)


def input_non_blocking(script):
    """The player has not answered yet: a read that would block must wait,
    not end the input."""
    game, in_write, out_read = start(False, True)
    output = read_until(out_read, PROMPTS["mode"])
    # Asleep, it waits for the answer; a game that took no input for the end
    # of it would have ended.
    wait_for_state(game.pid, "SZ", "waiting for an answer")
    os.write(in_write, script)
    return finish(game, in_write, out_read, output)


def last_key_non_blocking(script):
    """At a terminal the last key is read in raw mode: with nothing typed yet,
    the read must wait for the key, not take none for an answer."""
    master, slave = os.openpty()
    os.set_blocking(slave, False)
    game = subprocess.Popen(COMMAND, stdin=slave, stdout=slave)
    os.close(slave)
    try:
        # The whole game but its last key, typed while its output is read.
        seen, left = b"", script[:-1]
        deadline = time.monotonic() + LIMIT
        while left or not seen.rstrip().endswith(PAUSE):
            wait = deadline - time.monotonic()
            ready = select.select([master], [master] if left else [], [], max(wait, 0))
            if wait <= 0 or ready == ([], [], []):
                raise AssertionError("hung before the last key: %r" % seen[-120:])
            if ready[0]:
                seen += os.read(master, 65536)
            if ready[1]:
                left = left[os.write(master, left[:256]):]
        wait_for_state(game.pid, "SZ", "waiting for the key")
        if game.poll() is not None:
            raise AssertionError("ended without a key, with status %d" % game.returncode)
        os.write(master, b"x")
        return seen.replace(b"\r\n", b"\n"), finish_terminal(game)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
        os.close(master)


def finish_terminal(game):
    try:
        return game.wait(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        raise AssertionError("hung: the key did not end the game")


def main():
    with open(SCRIPT, "rb") as f:
        script = f.read()
    expected, status = typed_ahead(script)
    assert status == 0 and len(expected) > 4 * 65536, (status, len(expected))
    failures = 0
    for play in (output_non_blocking, input_non_blocking, last_key_non_blocking):
        try:
            output, status = play(script)
        except (AssertionError, OSError) as error:
            failures += 1
            print("%s: %s" % (play.__name__, error))
            continue
        if play == last_key_non_blocking:
            # The terminal echoes what was typed, and the game is left at its
            # last key: the end before that is compared.
            output, expected_here = output.rstrip(), expected.rstrip()[-2000:]
        else:
            expected_here = expected
        if status != 0 or not output.endswith(expected_here):
            failures += 1
            print("%s: status %d, %d of %d bytes alike; last output %r" % (
                play.__name__, status, len(os.path.commonprefix([output, expected_here])),
                len(expected_here), output[-120:]))
        else:
            print("%s: the same %d bytes" % (play.__name__, len(output)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
