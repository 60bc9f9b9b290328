"""What the Python tests share with every other test of the game: the
prompts they wait for, from prompts.txt, and the one way to start the game
with its clock fixed, with_fixed_clock.sh."""
import os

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


def game_command(clock_library, game):
    """The command that starts the game with its clock fixed."""
    return [os.path.join(HERE, "with_fixed_clock.sh"), clock_library, game]
