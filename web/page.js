// The page's side of the console: the game's output goes to the transcript,
// each line the player submits is echoed there as a terminal echoes it and
// becomes the game's input, and the last key press may be any key or a tap.
// The game is kept in the browser's storage as it is played, and a reload
// replays it to where it was. The game itself, its rules and its texts, are
// all in tarnhold.wasm. This file wires the page's parts together.
import { createTranscript } from './transcript.js';
import { claimRecord, createOutputHash, rebuildTranscript, startRecord } from './record.js';
import { boundLine, createHistory, createTypedInput, longestLine, splitPaste } from './input.js';
import { setUpKeys, showAnswerKeys } from './keys.js';
import { keepAnswerFocus, setUpAnnouncer } from './announce.js';
import {
  followVisibleHeight,
  keepTypedLine,
  setUpEndOfInput,
  setUpLastTable,
  setUpOffline,
  setUpPaging,
  setUpSave,
  setUpTextSize,
  trackTypingPlace,
} from './controls.js';

// This build of the game, set when the site is built: a record made by
// another build is replayed all the same, and kept when it plays the same.
const build = '@TARNHOLD_BUILD@';

const transcriptElement = document.getElementById('transcript');
const answer = document.getElementById('answer');
const line = document.getElementById('line');
const again = document.getElementById('again');
const notice = document.getElementById('notice');
const retry = document.getElementById('retry');
const hint = document.getElementById('hint');

const transcript = createTranscript(transcriptElement);
const announcer = setUpAnnouncer({
  region: document.getElementById('announcer'),
  help: document.getElementById('listening'),
  line,
  description: document.getElementById('line-question'),
  figures: document.getElementById('figures'),
  transcriptElement,
});

// The game being played: one session a start, in one phase at a time.
//   starting   its code is loading; it has written nothing yet
//   replaying  a kept game's lines go to it as it comes to them, and its
//              transcript is rebuilt out of sight
//   running    it works out its reply
//   reading    it waits for a line
//   key        it waits for the last key press
//   ended      it is over, and the page offers Play again
//   failed     it could not start, or stopped on an error, and the page
//              offers Try again
// A session left behind (after Play again, or a replay that could not be
// used) hears no more from the game it ran.
let game = null;

// The phase as the body shows it, for the stylesheet and for tests: the
// three phases in which the game works are one, "running".
const shownPhase = {
  starting: 'running',
  replaying: 'running',
  running: 'running',
  reading: 'reading',
  key: 'key',
  ended: 'ended',
  failed: 'failed',
};

// The service worker fetches the whole site to keep it offline: it starts
// once the game's first question (or a finished game, kept) is on the
// screen, not to compete with the game's start or with drawing it.
let firstQuestionShown = null;
setUpOffline(new Promise((settle) => {
  firstQuestionShown = settle;
}));

// The one place a session changes phase, and the body with it.
function enter(session, phase) {
  session.phase = phase;
  if (session === game) {
    document.body.dataset.state = shownPhase[phase];
  }
  if ((phase === 'reading' || phase === 'key' || phase === 'ended') && firstQuestionShown !== null) {
    // Settled once the frame that shows the question (or a finished game,
    // kept) has gone to paint.
    const settle = firstQuestionShown;
    firstQuestionShown = null;
    requestAnimationFrame(() => setTimeout(settle));
  }
}

// Whether the game waits for the last key press.
function waitsForKey() {
  return game?.phase === 'key';
}

// A notice about the page, outside the transcript; it stays until the next
// line is submitted. A screen reader hears it from the announcer, with what
// the game says next, or at once when the game has stopped.
function say(text, now = false) {
  notice.textContent = text;
  announcer.notice(text, now);
}

const notices = {
  dropped: 'The kept game could not be used, so a new game has started.',
  newVersion: 'A new version of TARNHOLD could not continue your game, so a new game has started.',
  answers: 'Save your answers',
  kept: 'Your game was kept: it goes on where you left it.',
  unsaved: 'This browser does not let the page keep the game: it goes on, but a reload will start a new one.',
  refused: 'This browser no longer lets the page keep the game: it goes on, but a reload goes back to where it was last kept.',
  fullNew: 'The browser\'s storage for this site is full, so the game is not being kept: it goes on, but a reload will start a new one.',
  full: 'The browser\'s storage for this site is full, so the game is no longer being kept: it goes on, but a reload goes back to where it was last kept.',
  // Formatted when first said: the first number formatting of a page
  // costs more than the rest of its start.
  get cut() {
    return `A line is at most ${longestLine.toLocaleString('en')} characters: the rest was cut.`;
  },
  failed: 'The kept game could not be brought back, so a new game has started.',
  replaying: 'Bringing your game back…',
  stopped: 'The game stopped on an error. Try again to bring it back where it was.',
  unloaded: 'The game could not be loaded: a download failed or was cut short, or this browser cannot run it. Check that you are online, then try again.',
  renamed: 'This game was also open in another tab: this tab now keeps a copy of its own.',
};

// What to say when the game's record could not be stored, given why (the
// keeper tells each failure once, until a save succeeds again), or '' when
// there is nothing to say.
function unsavedNotice(failure) {
  if (failure === null) {
    return '';
  }
  const earlier = game.keeper.hasStored();
  if (failure === 'full') {
    return earlier ? notices.full : notices.fullNew;
  }
  return earlier ? notices.refused : notices.unsaved;
}

function sayIfUnsaved(failure) {
  const text = unsavedNotice(failure);
  if (text !== '') {
    say(text);
  }
}

// Lines the player submits at once: each is echoed, kept in the record and
// typed into the game, in order.
function submitLines(typed) {
  const bound = typed.map(boundLine);
  const lines = bound.map((taken) => taken.text);
  for (const text of lines) {
    game.history.remember(text);
  }
  const said = [unsavedNotice(game.keeper.add(lines, game.written, game.outputHash.value()))];
  if (bound.some((taken) => taken.cut)) {
    said.push(notices.cut);
  }
  say(said.filter((text) => text !== '').join(' '));
  transcript.show(lines.map((text) => text + '\n').join(''));
  game.input.addLines(lines);
}

// Whether the player's lines go to the game now: while a new game loads
// and while it is played, not while a kept game is brought back, nor once
// it is over or its input has ended.
const phasesTakingLines = new Set(['starting', 'running', 'reading', 'key']);

function takesLines() {
  return game !== null && game.replay === null && phasesTakingLines.has(game.phase) && !game.input.ended;
}

answer.addEventListener('submit', (event) => {
  event.preventDefault();
  if (takesLines()) {
    const text = line.value;
    line.value = '';
    submitLines([text]);
  }
});

// A paste that holds line ends submits each line it ends, as at a terminal;
// the part after the last line end stays in the input line.
line.addEventListener('paste', (event) => {
  const pasted = event.clipboardData?.getData('text/plain') ?? '';
  if (!/[\r\n]/.test(pasted) || !takesLines() || waitsForKey()) {
    return;
  }
  event.preventDefault();
  const after = line.value.slice(line.selectionEnd ?? line.value.length);
  const before = line.value.slice(0, line.selectionStart ?? line.value.length);
  const { lines, rest } = splitPaste(before + pasted + after);
  line.value = rest;
  const caret = rest.length - after.length;
  line.setSelectionRange(caret, caret);
  submitLines(lines);
});

function recall(step) {
  const recalled = game.history.recall(step);
  if (recalled !== null) {
    line.value = recalled;
    line.setSelectionRange(line.value.length, line.value.length);
  }
}

line.addEventListener('keydown', (event) => {
  if (game === null || waitsForKey()) {
    return;
  }
  if (event.key === 'ArrowUp') {
    event.preventDefault();
    recall(-1);
  } else if (event.key === 'ArrowDown') {
    event.preventDefault();
    recall(1);
  }
});

setUpEndOfInput(line, hint, () => takesLines() && !waitsForKey(), () => {
  sayIfUnsaved(game.keeper.endInput());
  game.input.end();
});

// The last key press: a key that types a character, Enter or Escape, or a
// tap or click. A modifier alone, a shortcut, Tab and the like do not end
// the game, nor does a scroll, which never makes a click. The page's
// controls (the header's, the key row, a link) do what they do and are not
// the last key, whether clicked or pressed with Enter or Space.
const endingKeys = new Set(['Enter', 'Escape', 'Unidentified', 'Process']);
const controls = 'header, .keys, a, button';

function onControl(event) {
  return event.target instanceof Element && event.target.closest(controls) !== null;
}

function typesCharacter(event) {
  const shortcut = (event.ctrlKey || event.metaKey) && !event.getModifierState('AltGraph');
  return [...event.key].length === 1 && !shortcut;
}

// The one way the last key reaches the game.
function pressLastKey(event) {
  event.preventDefault();
  event.stopPropagation();
  game.pressKey();
}

document.addEventListener('keydown', (event) => {
  const activatesControl = (event.key === 'Enter' || event.key === ' ') && onControl(event);
  if (waitsForKey() && (typesCharacter(event) || endingKeys.has(event.key)) && !activatesControl) {
    pressLastKey(event);
  }
}, true);

document.addEventListener('click', (event) => {
  if (waitsForKey() && !onControl(event) && window.getSelection().isCollapsed) {
    pressLastKey(event);
  }
}, true);

// An on-screen keyboard may type without a key event that says what it
// typed: whatever the player types into the input line is the last key
// (the key row types too, but it is a control).
line.addEventListener('input', (event) => {
  if (waitsForKey() && event.isTrusted) {
    line.value = '';
    pressLastKey(event);
  }
});

// The finished game stays, and its record with it, until the player
// chooses Play again: nothing typed ahead reaches another game, and Play
// again does not take the focus, so that no key pressed as the game ends
// can start another. The focus goes to the final transcript; Play again is
// the next stop for Tab.
function gameEnded() {
  if (game.phase === 'ended') {
    return;
  }
  enter(game, 'ended');
  game.input.clear();
  sayIfUnsaved(game.keeper.finish());
  // The notice goes from the screen; a screen reader, which has not heard
  // it yet when a finished game comes back, hears it with the final lines.
  if (notice.textContent === notices.kept) {
    notice.textContent = '';
  }
  const rest = game.decoder.decode();
  announcer.output(rest);
  announcer.ended(transcript.text() + rest);
  transcript.show(rest + 'The game has ended.\n');
  answer.hidden = true;
  again.hidden = false;
  transcriptElement.focus({ preventScroll: true });
}

// The replay has come to where the game waits for the player: the
// transcript is shown as it was, at once, and not read out again. Returns
// false when the record does not fit the game, which then starts afresh.
function finishReplay() {
  if (game.replay === null) {
    return true;
  }
  const shown = game.replay.finish();
  game.replay = null;
  enter(game, 'running');
  if (shown === null) {
    const record = game.record;
    dropRecord(record.build === build ? notices.dropped : notices.newVersion);
    if (record.build !== build && record.lines.length > 0) {
      offerAnswers(record.lines);
    }
    return false;
  }
  transcript.clear(shown.dropped);
  transcript.show(shown.text);
  transcript.draw();
  say(notices.kept);
  return true;
}

// A game that the new version could not continue is gone: its transcript
// was the old version's output, which no record holds, but the answers the
// player gave are offered as a file. The offer goes with the notice.
function offerAnswers(lines) {
  const file = new Blob([lines.map((text) => text + '\n').join('')], { type: 'text/plain;charset=utf-8' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(file);
  link.download = 'tarnhold-answers.txt';
  link.textContent = notices.answers;
  notice.append(' ', link);
}

// The record being played cannot be used: it goes, and a new game starts.
function dropRecord(noticeText) {
  game.keeper.drop();
  startGame(startRecord(build), null, noticeText);
}

// The game could not start, or stopped: the page says so, and offers to
// load it again. A kept game stays kept for that.
function offerRetry(text) {
  enter(game, 'failed');
  answer.hidden = true;
  again.hidden = true;
  say(text, true);
  retry.hidden = false;
}

// Try again loads the game's files anew from the site, past the browser's
// HTTP cache, which may keep a download cut short for as long as the site
// lets it: a whole file on the site wins. Then the page loads again.
async function loadAgain() {
  retry.disabled = true;
  const files = ['tarnhold.js', 'tarnhold.wasm', window.location.href];
  await Promise.allSettled(files.map((file) =>
    fetch(file, { cache: 'reload' }).then((response) => response.arrayBuffer())));
  window.location.reload();
}

retry.addEventListener('click', loadAgain);

// Anything that goes wrong in a game: before it starts, the page says it
// cannot; while its record is replayed, the record goes and a new game
// starts, so that no record can stick the page; in play, the record stays
// for a reload to replay.
function gameFailed(current, error) {
  if (game !== current || current.phase === 'failed') {
    return;
  }
  console.warn('TARNHOLD:', error);
  if (current.phase === 'starting') {
    offerRetry(notices.unloaded);
  } else if (current.phase === 'replaying') {
    dropRecord(notices.failed);
  } else {
    offerRetry(notices.stopped);
  }
}

// A replay gives the page a moment now and then, to draw and to answer.
const replayStep = 100; // milliseconds

// The module the game runs in, with the page's side of the bridge: the
// calls the game makes to its host, listed with their contracts atop
// src/console_web.cpp (tarnholdClock, tarnholdWrite, tarnholdWaiting,
// tarnholdAsking, tarnholdRead, tarnholdKey, tarnholdEnded). A game left
// behind (a new one has started, or it failed) is never answered again, and
// an error in any call fails the game.
function gameModule(current) {
  const live = () => game === current && current.phase !== 'failed';
  let lastStep = performance.now();
  function guarded(call) {
    return (...given) => {
      try {
        return live() ? call(...given) : undefined;
      } catch (error) {
        gameFailed(current, error);
        return undefined;
      }
    };
  }
  function read(room, resolve) {
    // In a replay, the lines submitted by the time the game came here.
    current.replay?.feed(current.input);
    if (current.input.ready()) {
      if (current.phase === 'reading') {
        enter(current, 'running');
      }
      resolve(current.input.take(room));
    } else if (finishReplay()) {
      current.input.whenReady(guarded(() => read(room, resolve)));
      enter(current, 'reading');
      showAnswerKeys(current.asked, line, hint);
      announcer.asked(transcript.question());
    }
  }
  return {
    tarnholdClock: () => current.keeper.clock,
    tarnholdWrite: guarded((bytes) => {
      if (current.phase === 'starting') {
        enter(current, current.replay === null ? 'running' : 'replaying');
      }
      const text = current.decoder.decode(bytes, { stream: true });
      current.written += text.length;
      current.outputHash.add(text);
      if (current.phase === 'replaying') {
        current.replay.addOutput(text);
      } else {
        transcript.show(text);
        announcer.output(text);
      }
    }),
    tarnholdWaiting: () => current.input.ready(),
    tarnholdAsking: (asked) => {
      current.asked = asked;
    },
    tarnholdRead: (room) => new Promise((resolve) => {
      if (current.phase === 'replaying' && performance.now() - lastStep > replayStep) {
        setTimeout(guarded(() => {
          lastStep = performance.now();
          read(room, resolve);
        }));
      } else {
        guarded(read)(room, resolve);
      }
    }),
    tarnholdKey: () => new Promise((resolve) => {
      guarded(() => {
        if (!finishReplay()) {
          return;
        }
        if (current.record?.ended) {
          resolve(); // a finished game, replayed
          return;
        }
        current.pressKey = () => {
          current.pressKey = null;
          enter(current, 'running');
          resolve();
        };
        enter(current, 'key');
        showAnswerKeys(current.asked, line, hint);
        announcer.asked(transcript.question());
      })();
    }),
    tarnholdEnded: guarded(() => {
      if (finishReplay()) {
        gameEnded();
      }
    }),
    // The game's code, compiled once for every game the page starts.
    instantiateWasm(imports, instantiated) {
      gameCode
        .then((code) => WebAssembly.instantiate(code, imports)
          .then(guarded((instance) => instantiated(instance, code))))
        .catch((error) => gameFailed(current, error));
      return {};
    },
    onAbort: (what) => gameFailed(current, what),
    print() {},
    printErr(text) {
      console.error(text);
    },
  };
}

// Starts a game: a record given is replayed first, its lines all typed
// ahead, and its transcript rebuilt out of sight until the replay is done.
function startGame(keeper, record, noticeText) {
  transcript.clear();
  announcer.start();
  say(record ? notices.replaying : noticeText);
  const current = {
    phase: null,
    keeper,
    input: createTypedInput(),
    history: createHistory(),
    asked: null, // what the game's next read asks for
    written: 0, // characters of output, where the next echo goes
    record,
    replay: record ? rebuildTranscript(record) : null,
    outputHash: createOutputHash(), // of all the output so far
    pressKey: null, // while the game waits for the last key press
    decoder: new TextDecoder(),
  };
  game = current;
  enter(current, 'starting');
  // The record's lines go to the game as the replay comes to them.
  record?.lines.forEach(current.history.remember);
  again.hidden = true;
  answer.hidden = false;
  line.value = '';
  line.focus();
  if (typeof createTarnhold !== 'function') {
    gameFailed(current, 'tarnhold.js was not loaded');
    return;
  }
  createTarnhold(gameModule(current)).catch((error) => gameFailed(current, error));
}

// Another tab has written this game's record (a duplicated tab, where
// there are no locks to keep it out): this tab goes on with a copy.
window.addEventListener('storage', (event) => {
  if (game !== null && event.storageArea === window.localStorage && game.keeper.isMine(event.key)) {
    say(notices.renamed);
    sayIfUnsaved(game.keeper.rename());
  }
});

again.addEventListener('click', (event) => {
  event.stopPropagation();
  game.keeper.drop();
  startGame(startRecord(build), null, '');
});

// The game's code is fetched and compiled while the page sets itself up
// and finds a kept game, as the bytes come; a host that does not say that
// it is WebAssembly gets it compiled once it has come whole.
function compileGame() {
  const code = () => fetch('tarnhold.wasm', { credentials: 'same-origin' });
  return WebAssembly.compileStreaming(code()).catch(async () => {
    const response = await code();
    if (!response.ok) {
      throw new Error(`tarnhold.wasm: status ${response.status}`);
    }
    return WebAssembly.compile(await response.arrayBuffer());
  });
}
const gameCode = compileGame();
gameCode.catch(() => {
  // Said by the game that waits for it.
});

const backToTyping = trackTypingPlace(line, transcriptElement);
setUpTextSize(document.getElementById('smaller'), document.getElementById('larger'),
  transcriptElement, backToTyping);
setUpPaging(line, transcriptElement);
setUpSave(document.getElementById('save'), () => transcript.text(), backToTyping);
setUpKeys(document.querySelector('.keys'), line, (event) => {
  if (waitsForKey()) {
    pressLastKey(event);
  }
});
const restoreTypedLine = keepTypedLine(line);
setUpLastTable(document.getElementById('figures'), document.getElementById('last-overview'),
  transcriptElement);
keepAnswerFocus(line);
followVisibleHeight(() => {
  transcriptElement.scrollTop = transcriptElement.scrollHeight;
});

const claim = await claimRecord(build);
startGame(claim.keeper, claim.record, claim.dropped ? notices.dropped : '');
restoreTypedLine();
