# Starts Orca with its debug log written a line at a time, so that a test
# reads what Orca spoke while it speaks (Orca's own log is block buffered).
# Usage: python3 orca_logged.py LOG [ORCA OPTIONS...]
import builtins
import runpy
import sys

log = sys.argv[1]
opened = builtins.open


def line_buffered(name, mode="r", *rest, **named):
    if name == log:
        return opened(name, mode, 1)
    return opened(name, mode, *rest, **named)


builtins.open = line_buffered
sys.argv = ["orca", "--debug-file=" + log] + sys.argv[2:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
