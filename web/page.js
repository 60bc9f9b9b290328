// The page's side of the console: the game's output goes to the transcript,
// each line the player submits is echoed there as a terminal echoes it and
// becomes the game's input, and the last key press may be any key or a tap.
// The game is kept in the browser's storage as it is played, and a reload
// replays it to where it was. The game itself, its rules and its texts, are
// all in tarnhold.wasm.
import { createTranscript } from './transcript.js';
import { claimGame, newGame } from './record.js';
import { setUpKeys, showAnswerKeys } from './keys.js';
import {
  followVisibleHeight,
  setUpLastTable,
  setUpOffline,
  setUpPaging,
  setUpSave,
  setUpTextSize,
} from './controls.js';

// This build of the game, set when the site is built: a record made by
// another build may not replay the same.
const build = '@TARNHOLD_BUILD@';

const transcriptElement = document.getElementById('transcript');
const answer = document.getElementById('answer');
const line = document.getElementById('line');
const again = document.getElementById('again');
const notice = document.getElementById('notice');
const header = document.querySelector('header');
const question = document.getElementById('question');

const transcript = createTranscript(transcriptElement);
const encoder = new TextEncoder();

// The game being played. Each start makes a new one; a game left behind
// (after Play again, or a replay that could not be used) hears no more.
let game = null;

// What the game is doing, on the body for the stylesheet and for tests:
// running, reading (waiting for a line), key (waiting for any key), ended.
// The service worker fetches the whole site to keep it offline: it starts
// once the game first waits for the player, not to compete with its start.
let offlineSetUp = false;

function setState(state) {
  document.body.dataset.state = state;
  if (state !== 'running' && !offlineSetUp) {
    offlineSetUp = true;
    setUpOffline();
  }
}

// A notice about the page, outside the transcript; it stays until the next
// line is submitted.
function say(text) {
  notice.textContent = text;
}

function addInput(bytes) {
  const joined = new Uint8Array(game.typed.length + bytes.length);
  joined.set(game.typed);
  joined.set(bytes, game.typed.length);
  game.typed = joined;
  if (game.wakeRead) {
    game.wakeRead();
  }
}

function takeInput(room) {
  const bytes = game.typed.subarray(0, room);
  game.typed = game.typed.subarray(bytes.length);
  return bytes;
}

function remember(text) {
  if (text !== '' && game.history[game.history.length - 1] !== text) {
    game.history.push(text);
  }
  game.recalled = game.history.length;
}

function submit() {
  const text = line.value;
  line.value = '';
  say('');
  remember(text);
  game.lines.push(text);
  game.echoes.push(game.written);
  if (!game.keeper.save(game.lines, game.echoes) && !game.unsavedSaid) {
    game.unsavedSaid = true;
    say('This browser does not let the page keep the game: it goes on, but a reload will start a new one.');
  }
  transcript.show(text + '\n');
  addInput(encoder.encode(text + '\n'));
}

function endInput() {
  game.inputEnded = true;
  if (game.wakeRead) {
    game.wakeRead();
  }
}

function recall(step) {
  const next = game.recalled + step;
  if (next < 0 || next > game.history.length) {
    return;
  }
  game.recalled = next;
  line.value = next === game.history.length ? '' : game.history[next];
  line.setSelectionRange(line.value.length, line.value.length);
}

answer.addEventListener('submit', (event) => {
  event.preventDefault();
  if (game && !game.inputEnded && game.replay === null) {
    submit();
  }
});

line.addEventListener('keydown', (event) => {
  if (!game || game.wakeKey) {
    return;
  }
  if (event.key === 'ArrowUp') {
    event.preventDefault();
    recall(-1);
  } else if (event.key === 'ArrowDown') {
    event.preventDefault();
    recall(1);
  } else if (event.ctrlKey && (event.key === 'd' || event.key === 'D')) {
    // As at a terminal, Ctrl-D on an empty line ends the input.
    event.preventDefault();
    if (line.value === '') {
      endInput();
    }
  }
});

// The last key press: a key that types a character, Enter or Escape, or a
// tap or click. A modifier alone, a shortcut, Tab and the like do not end
// the game, nor does a scroll, which never makes a click. The controls above
// the game keep working.
const endingKeys = new Set(['Enter', 'Escape', 'Unidentified', 'Process']);

function typesCharacter(event) {
  const shortcut = (event.ctrlKey || event.metaKey) && !event.getModifierState('AltGraph');
  return [...event.key].length === 1 && !shortcut;
}

function pressKey(event) {
  event.preventDefault();
  event.stopPropagation();
  const wake = game.wakeKey;
  game.wakeKey = null;
  wake();
}

document.addEventListener('keydown', (event) => {
  if (game && game.wakeKey && (typesCharacter(event) || endingKeys.has(event.key))) {
    pressKey(event);
  }
}, true);

document.addEventListener('click', (event) => {
  if (game && game.wakeKey && !header.contains(event.target) &&
      window.getSelection().isCollapsed) {
    pressKey(event);
  }
}, true);

// An on-screen keyboard may type without a key event that says what it
// typed: whatever comes into the input line is the last key.
line.addEventListener('input', () => {
  if (game && game.wakeKey) {
    line.value = '';
    const wake = game.wakeKey;
    game.wakeKey = null;
    wake();
  }
});

function gameEnded() {
  if (game.over) {
    return;
  }
  game.over = true;
  game.keeper.end();
  setState('ended');
  transcript.show(game.decoder.decode() + 'The game has ended.\n');
  answer.hidden = true;
  again.hidden = false;
  again.focus();
}

// The transcript as it was: the game's output with each line echoed where
// it was submitted. Null if the output is shorter than the record says.
function rebuiltTranscript(output, lines, echoes) {
  if (lines.length > 0 && echoes[echoes.length - 1] > output.length) {
    return null;
  }
  let text = '';
  let from = 0;
  lines.forEach((submitted, at) => {
    text += output.slice(from, echoes[at]) + submitted + '\n';
    from = echoes[at];
  });
  return text + output.slice(from);
}

// The replay has come to where the game waits for the player: the
// transcript is shown as it was, at once, and not read out again. Returns
// false when the record does not fit the game, which then starts afresh.
function finishReplay() {
  const shown = rebuiltTranscript(game.replay, game.lines, game.echoes);
  game.replay = null;
  if (shown === null) {
    game.keeper.end();
    startNewGame(true);
    return false;
  }
  game.lines.forEach(remember);
  transcriptElement.setAttribute('aria-live', 'off');
  transcript.show(shown);
  transcript.draw();
  setTimeout(() => transcriptElement.setAttribute('aria-live', 'polite'), 100);
  say('Your game was kept: it goes on where you left it.');
  return true;
}

// Starts a game; a record given is replayed first, its lines all typed
// ahead, and its output kept back until the replay is done.
function startGame(keeper, record) {
  transcript.clear();
  const current = {
    keeper,
    typed: new Uint8Array(0),
    inputEnded: false,
    wakeRead: null,
    wakeKey: null,
    over: false,
    asked: null, // what the game's next read asks for
    history: [],
    recalled: 0,
    lines: record ? record.lines.slice() : [],
    echoes: record ? record.echoes.slice() : [],
    written: 0, // characters of output, where the next echo goes
    replay: record ? '' : null,
    unsavedSaid: false,
    decoder: new TextDecoder(),
  };
  game = current;
  if (record) {
    addInput(encoder.encode(record.lines.map((text) => text + '\n').join('')));
  }
  transcript.show('');
  setState('running');
  again.hidden = true;
  answer.hidden = false;
  line.value = '';
  line.focus();
  // A game left behind waits for ever: none of its calls reach the page.
  const live = () => game === current;
  createTarnhold({
    tarnholdClock: () => current.keeper.clock,
    tarnholdWrite(bytes) {
      if (!live()) {
        return;
      }
      const text = current.decoder.decode(bytes, { stream: true });
      current.written += text.length;
      if (current.replay !== null) {
        current.replay += text;
      } else {
        transcript.show(text);
      }
    },
    tarnholdWaiting() {
      return current.typed.length > 0 || current.inputEnded;
    },
    tarnholdRead(room) {
      return new Promise((resolve) => {
        function read() {
          if (!live()) {
            return;
          }
          if (current.typed.length > 0 || current.inputEnded) {
            current.wakeRead = null;
            setState('running');
            resolve(takeInput(room));
          } else if (current.replay === null || finishReplay()) {
            current.wakeRead = read;
            setState('reading');
            showAnswerKeys(current.asked, transcript.openLine(), line, question);
          }
        }
        read();
      });
    },
    tarnholdKey() {
      return new Promise((resolve) => {
        if (!live() || (current.replay !== null && !finishReplay())) {
          return;
        }
        setState('key');
        showAnswerKeys(current.asked, transcript.openLine(), line, question);
        current.wakeKey = () => {
          setState('running');
          resolve();
        };
      });
    },
    tarnholdAsking(answer) {
      current.asked = answer;
    },
    tarnholdEnded() {
      if (live() && (current.replay === null || finishReplay())) {
        gameEnded();
      }
    },
    print() {},
    printErr(text) {
      console.error(text);
    },
  });
}

function startNewGame(recordDropped) {
  if (recordDropped) {
    say('The kept game could not be used, so a new game has started.');
  }
  startGame(newGame(build), null);
}

again.addEventListener('click', (event) => {
  event.stopPropagation();
  game.keeper.end();
  say('');
  startNewGame(false);
});

setUpTextSize(document.getElementById('smaller'), document.getElementById('larger'),
  transcriptElement);
setUpPaging(line, transcriptElement);
setUpSave(document.getElementById('save'), () => transcript.text());
setUpKeys(document.querySelector('.keys'), line);
setUpLastTable(document.getElementById('figures'), document.getElementById('last-overview'),
  transcriptElement);
followVisibleHeight(() => {
  transcriptElement.scrollTop = transcriptElement.scrollHeight;
});

const claim = await claimGame(build);
if (claim.damaged) {
  say('The kept game could not be used, so a new game has started.');
}
startGame(claim.game, claim.record);
