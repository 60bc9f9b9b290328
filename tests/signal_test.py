#!/usr/bin/env python3
"""A signal that ends the game while it waits for the last key, in raw mode
at a pseudo-terminal, must leave the terminal as it was before the game, and
the game must still end by that signal: at a terminal that is not the game's
controlling one, and as the foreground job of a shell with job control, for
every signal whose default action ends a program. A stop there must give the
terminal back as it was before the game, and a continue in the foreground
must take one key without Enter again.

Usage: signal_test.py GAME FIXED_CLOCK_LIBRARY
"""
import os
import pty
import resource
import select
import shlex
import signal
import subprocess
import sys
import termios
import time

# No compiled copy of the shared module is left in the source tree.
sys.dont_write_bytecode = True
from game_harness import LIMIT, PROMPTS, game_command, wait_for_state  # noqa: E402

GAME, CLOCK_LIBRARY = sys.argv[1], sys.argv[2]
# A terminal keeps no blank at the end of what it shows.
MODE, BEGIN, MENU, COMMAND, PAUSE = (
    PROMPTS[name].rstrip() for name in ("mode", "begin", "menu", "command", "lastKey"))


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


def start_shell():
    """dash, which puts back nothing itself when a job stops or is ended by a
    signal, at a pseudo-terminal, with no core files left behind; its pid and
    our end of the terminal. The game would keep what Python ignores."""
    shell, master = pty.fork()
    if shell == 0:
        for sig in (signal.SIGPIPE, signal.SIGXFSZ):
            signal.signal(sig, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        os.execve("/bin/dash", ["dash", "-i"],
                  {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "ENV": "",
                   "PS1": PROMPT.decode() + " "})
    return shell, master


def game_at_pause_under(master):
    """The game run by the shell as its foreground job, played to the last
    key: the terminal's settings before it, and its process group."""
    read_until(master, (PROMPT,))
    before = termios.tcgetattr(master)
    command = shlex.join(game_command(CLOCK_LIBRARY, GAME)) + "\n"
    os.write(master, command.encode())
    play_to_pause(master, master)
    return before, os.tcgetpgrp(master)


def last_status(master):
    """The exit status of the shell's last job, as the shell says it."""
    os.write(master, b"echo status=$?\n")
    seen = read_until(master, (PROMPT,))
    return seen.rsplit(b"status=", 1)[1].split()[0].decode()


def end_under_shell_with(sig):
    """The shell's prompt, once back, says that the job has ended."""
    shell, master = start_shell()
    try:
        before, game = game_at_pause_under(master)
        os.killpg(game, sig)
        read_until(master, (PROMPT,))
        assert termios.tcgetattr(master) == before, "ended with the terminal changed"
        status = last_status(master)
        assert status == str(128 + sig), "ended with status %s, not by the signal" % status
    finally:
        os.kill(shell, signal.SIGKILL)
        os.waitpid(shell, 0)
        os.close(master)


def stop_at_pause_then(moves):
    """The game is stopped at the last key, moved by the shell's commands,
    and then given one key without Enter."""
    shell, master = start_shell()
    try:
        before, game = game_at_pause_under(master)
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
        status = last_status(master)
        assert status == "0", "the key did not end the game: status %s" % status
    finally:
        os.kill(shell, signal.SIGKILL)
        os.waitpid(shell, 0)
        os.close(master)


# Every signal whose default action ends a program: all but those that
# cannot be caught (SIGKILL, SIGSTOP), stop or continue it, or are ignored.
# Of the real-time signals, which all end a program, the two ends of the range.
NOT_ENDING = {signal.SIGKILL, signal.SIGSTOP, signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU,
              signal.SIGCONT, signal.SIGCHLD, signal.SIGURG, signal.SIGWINCH}
ENDING = [sig for sig in sorted(signal.valid_signals())
          if sig not in NOT_ENDING and (sig < signal.SIGRTMIN or sig in (signal.SIGRTMIN,
                                                                         signal.SIGRTMAX))]

for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
    end_at_pause_with(sig)
    print("%s at the last key: terminal back in line mode with echo" % sig.name)
for sig in ENDING:
    end_under_shell_with(sig)
print("at the last key under dash, each of %s ended the game and left the terminal as before"
      % ", ".join(signal.Signals(sig).name for sig in ENDING))
for moves in (["fg"], ["bg", "fg"]):
    stop_at_pause_then(moves)
    print("SIGTSTP at the last key, then %s: terminal as before, and one key ends the game"
          % ", ".join(moves))
