#!/usr/bin/env python3
"""The console tells its caller what went wrong, as the trusted command line
tools do: a write that fails, or a read that fails with an error, ends the
game at once with one line on standard error and status 1, whatever the input
and however much of it; the end of input stays a normal end; SIGPIPE keeps
its default action. A name of any length keeps its first 1,000 bytes and the
game plays on as with those, its memory bounded.

Usage: console_errors_test.py GAME FIXED_CLOCK_LIBRARY GOAL_GAME_SCRIPT
"""
import errno
import os
import resource
import signal
import subprocess
import sys
import tempfile
import threading

# No compiled copy of the shared module is left in the source tree.
sys.dont_write_bytecode = True
from game_harness import LIMIT, PROMPTS, game_command  # noqa: E402

GAME, CLOCK_LIBRARY, GOAL_GAME = sys.argv[1], sys.argv[2], sys.argv[3]
# The goal-based script names its village in the game of this clock.
ENV = dict(os.environ, FIXED_CLOCK_SECONDS="1000000002")
MODE_PROMPT = PROMPTS["mode"]
ENDED = b"\nThe input has ended.\n"
# A short game whose output, far below one block, is written only at its end:
# the last flush is the only write.
SHORT_GAME = b"2\n\n\nz\n"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


def error_line(kind, code):
    return ("tarnhold: %s error: %s\n" % (kind, os.strerror(code))).encode()


def input_endless():
    """`yes v`: the game never runs out of input, and only its output can end it."""
    return subprocess.Popen(["yes", "v"], stdout=subprocess.PIPE)


def output_closed():
    return {"preexec_fn": lambda: os.close(1)}


def output_full():
    return {"stdout": open("/dev/full", "wb")}


def output_closed_pipe(sigpipe_ignored):
    read_end, write_end = os.pipe()
    os.close(read_end)
    # The test runs with SIGPIPE ignored; unless restored, the game inherits that.
    return {"stdout": write_end, "restore_signals": not sigpipe_ignored, "close": write_end}


def run_with_output(output, endless):
    """Runs the game on the given output; its status and standard error."""
    options = dict(output)
    to_close = options.pop("close", None)
    feeder = input_endless() if endless else None
    with tempfile.TemporaryFile() as script:
        script.write(SHORT_GAME)
        script.seek(0)
        game = subprocess.Popen(game_command(CLOCK_LIBRARY, GAME),
                                stdin=feeder.stdout if feeder else script,
                                stderr=subprocess.PIPE, env=ENV, **options)
        if to_close is not None:
            os.close(to_close)
        if "stdout" in options and hasattr(options["stdout"], "close"):
            options["stdout"].close()
        try:
            _, errors = game.communicate(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            game.kill()
            game.communicate()
            return None, b""
        finally:
            if feeder:
                feeder.stdout.close()
                feeder.kill()
                feeder.wait()
    return game.returncode, errors


def write_errors():
    """Each output that fails, with endless input and with a short game."""
    outputs = [
        (">&-", output_closed, error_line("write", errno.EBADF)),
        (">/dev/full", output_full, error_line("write", errno.ENOSPC)),
        ("a closed pipe, SIGPIPE ignored", lambda: output_closed_pipe(True),
         error_line("write", errno.EPIPE)),
    ]
    for name, output, line in outputs:
        for endless in (True, False):
            what = "%s, %s" % (name, "input `yes v`" if endless else "a short game")
            status, errors = run_with_output(output(), endless)
            check(status is not None, "%s: still running after %d s" % (what, LIMIT))
            check(status == 1, "%s: status %s, not 1" % (what, status))
            check(errors == line, "%s: standard error %r, not %r" % (what, errors[-300:], line))
    # SIGPIPE's default action stays: the game ends by it, and says nothing.
    for endless in (True, False):
        what = "a closed pipe, SIGPIPE by default, %s" % ("input `yes v`" if endless else
                                                          "a short game")
        status, errors = run_with_output(output_closed_pipe(False), endless)
        check(status == -signal.SIGPIPE, "%s: status %s, not SIGPIPE" % (what, status))
        check(errors == b"", "%s: standard error %r" % (what, errors[-300:]))


def read_errors():
    """Each input that fails to read; an empty one ends the game as before."""
    directory = os.open(".", os.O_RDONLY | os.O_DIRECTORY)
    write_only = os.open(os.devnull, os.O_WRONLY)
    empty = os.open(os.devnull, os.O_RDONLY)
    inputs = [
        ("a directory", {"stdin": directory}, 1, error_line("read", errno.EISDIR), MODE_PROMPT),
        ("open for writing only", {"stdin": write_only}, 1, error_line("read", errno.EBADF),
         MODE_PROMPT),
        ("<&-", {"preexec_fn": lambda: os.close(0)}, 1, error_line("read", errno.EBADF),
         MODE_PROMPT),
        ("empty", {"stdin": empty}, 0, b"", ENDED),
    ]
    try:
        for name, options, status, line, output_end in inputs:
            game = subprocess.run(game_command(CLOCK_LIBRARY, GAME), stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=ENV, timeout=LIMIT, check=False,
                                  **options)
            what = "standard input %s" % name
            check(game.returncode == status, "%s: status %d, not %d" % (
                what, game.returncode, status))
            check(game.stderr == line, "%s: standard error %r, not %r" % (
                what, game.stderr[-300:], line))
            # What was printed before the read still reaches the player.
            check(game.stdout.endswith(output_end), "%s: output ends %r" % (
                what, game.stdout[-100:]))
    finally:
        for fd in (directory, write_only, empty):
            os.close(fd)


def play_measured(script):
    """The game's output, status and peak memory in KiB, its input the file
    given. The system counts as a child's peak the memory of the process it
    was started from, as it stood when the game took its place: this test's
    own, which it keeps small by never holding a long input itself."""
    with open(script, "rb") as typed:
        game = subprocess.Popen(game_command(CLOCK_LIBRARY, GAME), stdin=typed,
                                stdout=subprocess.PIPE, env=ENV)
    hang = threading.Timer(LIMIT, game.kill)
    hang.start()
    try:
        output = game.stdout.read()
        _, status, usage = os.wait4(game.pid, 0)
    finally:
        hang.cancel()
        game.stdout.close()
    # Waited for here, with its usage: Popen is told, so as not to wait again.
    game.returncode = os.waitstatus_to_exitcode(status)
    return output, game.returncode, usage.ru_maxrss


def named_script(length):
    """The goal-based game's script in a file, its village named with that
    many letters a, written a block at a time."""
    with open(GOAL_GAME, "rb") as f:
        script = f.read()
    assert b"\nriverbend\n" in script, "the script no longer names its village riverbend"
    before, after = script.split(b"\nriverbend\n", 1)
    named = tempfile.NamedTemporaryFile()
    named.write(before + b"\n")
    for done in range(0, length, 1 << 20):
        named.write(b"a" * min(1 << 20, length - done))
    named.write(b"\n" + after)
    named.flush()
    return named


def long_names():
    """The goal-based game names its village: a name of up to 1,000 bytes is
    kept whole, a longer one plays exactly as its first 1,000 bytes."""
    with named_script(1000) as script:
        expected, status, base_memory = play_measured(script.name)
    check(status == 0 and expected.endswith(ENDED), "a 1,000-byte name: status %s" % status)
    check(b">NEWS OF " + b"A" * 1000 + b" VILLAGE\n" in expected,
          "a 1,000-byte name is not shown whole in the news")
    for length in (1001, 100 * 1000 * 1000):
        with named_script(length) as script:
            output, status, memory = play_measured(script.name)
        what = "a name of %d bytes" % length
        check(status == 0, "%s: status %s" % (what, status))
        check(output == expected, "%s: output differs from the kept name's game (%d bytes, not "
              "%d)" % (what, len(output), len(expected)))
        print("%s: peak memory %d KiB, %d KiB with the 1,000-byte name (this test's own: %d "
              "KiB)" % (what, memory, base_memory,
                        resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
        # A name kept whole would take its 100 MB at least.
        check(memory - base_memory < 16 * 1024, "%s: peak memory %d KiB, %d KiB more" % (
            what, memory, memory - base_memory))


write_errors()
read_errors()
long_names()
if failures:
    sys.exit(1)
print("write errors, read errors and long names: all as expected")
