"""What the Python tests share with every other test of the game: the
prompts they wait for, from prompts.txt, how long the game may take before
it is called hung, from hang_limits.txt, and the one way to start the game
with its clock fixed, with_fixed_clock.sh."""
import os
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def load_prompts():
    """Each prompt's text, as bytes, by its name in prompts.txt."""
    prompts = {}
    with open(os.path.join(HERE, "prompts.txt"), encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            name, _, quoted = line.partition(" ")
            if line.startswith("#") or len(quoted) < 2 or quoted[0] != '"' or quoted[-1] != '"':
                continue
            prompts[name] = quoted[1:-1].encode()
    return prompts


PROMPTS = load_prompts()


def hang_seconds():
    """The limit CTest gives this build's kind of run, or a native run's."""
    given = os.environ.get("TARNHOLD_HANG_SECONDS")
    if given:
        return float(given)
    with open(os.path.join(HERE, "hang_limits.txt"), encoding="utf-8") as limits:
        for line in limits:
            kind, _, seconds = line.partition(" ")
            if kind == "native":
                return float(seconds)
    raise AssertionError("hang_limits.txt has no limit for a native run")


# Only a hang takes this long, even on a busy machine or under the sanitizers.
LIMIT = hang_seconds()


def game_command(clock_library, game):
    """The command that starts the game with its clock fixed."""
    return [os.path.join(HERE, "with_fixed_clock.sh"), clock_library, game]


def process_state(pid):
    """The state letter of a process: R running, S sleeping, T stopped, Z
    ended but not yet waited for; Z too once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return "Z"


def wait_for_state(pid, wanted, what):
    """Waits until the process is in one of the states wanted."""
    deadline = time.monotonic() + LIMIT
    while process_state(pid) not in wanted:
        if time.monotonic() > deadline:
            raise AssertionError("the game was not %s within %d s" % (what, LIMIT))
        time.sleep(0.01)
