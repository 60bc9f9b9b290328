// The page's side of the console: the game's output goes to the transcript,
// each line the player sends is echoed there as a terminal echoes it and
// goes to the game, and the last key press may be any key or a tap. This
// file wires the page's elements to the game's session (session.js), which
// runs the game and keeps it; the game itself, its rules and its texts, are
// all in tarnhold.wasm.
import { copyWhole, createTranscript } from './transcript.js';
import { createRecordStore } from './record.js';
import { createSession } from './session.js';
import { createAnswerLine } from './answer.js';
import { setUpKeys, showAnswerKeys } from './keys.js';
import { doubleTapMs, guardTaps } from './taps.js';
import { keepAnswerFocus, setUpAnnouncer } from './announce.js';
import { loadAgain } from './reload.js';
import { createGamesStore } from './games.js';
import { askingToKeep, setUpGames } from './games_panel.js';
import { watchedCode } from './gamecode.js';
import { makeGameFile, gameFileName } from './gamefile.js';
import { reloadOnWatchChange, startWatching } from './watch_view.js';
import {
  followVisibleHeight,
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

// The last key press: a key that types a character, Enter or Escape, or a
// tap or click. A modifier alone, a shortcut, Tab and the like do not end
// the game, nor does a scroll, which never makes a click. The page's
// controls (the header's, the key row, a link) do what they do and are not
// the last key, whether clicked or pressed with Enter or Space.
const endingKeys = new Set(['Enter', 'Escape', 'Unidentified', 'Process']);
const controls = 'header, .keys, a, button, dialog';

function onControl(event) {
  return event.target instanceof Element && event.target.closest(controls) !== null;
}

function typesCharacter(event) {
  const shortcut = (event.ctrlKey || event.metaKey) && !event.getModifierState('AltGraph');
  return [...event.key].length === 1 && !shortcut;
}

// The game's code is fetched and compiled while the page sets itself up
// and finds a kept game, as the bytes come; a host that does not say that
// it is WebAssembly gets it compiled once it has come whole.
function compileGame() {
  const code = () => fetch('tarnhold.wasm', { credentials: 'same-origin' });
  const compiled = WebAssembly.compileStreaming(code()).catch(async () => {
    const response = await code();
    if (!response.ok) {
      throw new Error(`tarnhold.wasm: status ${response.status}`);
    }
    return WebAssembly.compile(await response.arrayBuffer());
  });
  compiled.catch(() => {
    // Said by the game that waits for it.
  });
  return compiled;
}

// A file offered for download, by a link that goes with a notice.
function fileLink(text, name, label, type = 'text/plain;charset=utf-8') {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  link.textContent = label;
  return link;
}

// The caret at the end of the last line of the element's text, before its
// line end: past it, a screen reader finds the caret at the start of
// whatever follows, reads the page out from there, and takes the first key
// pressed meanwhile back to where it reads.
function caretOnLastLine(element) {
  let last = element;
  while (last.lastChild !== null) {
    last = last.lastChild;
  }
  const texts = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  texts.currentNode = last;
  let text = last.nodeType === Node.TEXT_NODE ? last : texts.previousNode();
  while (text !== null && text.data.replace(/\n$/, '') === '') {
    text = texts.previousNode();
  }
  if (text !== null) {
    window.getSelection().collapse(text, text.data.replace(/\n$/, '').length);
  }
}

// Wires the page and starts its game, or, when its address holds a game
// to watch, watches that.
export function startPage() {
  const watched = watchedCode(window.location.hash);
  if (watched !== null) {
    startWatching({
      code: watched,
      createGame: typeof createTarnhold === 'function' ? createTarnhold : null,
      gameCode: compileGame(),
      build,
    });
    return;
  }
  reloadOnWatchChange(null);
  const byId = (id) => document.getElementById(id);
  const transcriptElement = byId('transcript');
  const form = byId('answer');
  const again = byId('again');
  const notice = byId('notice');
  const retry = byId('retry');
  const hint = byId('hint');
  const folder = new URL('./', window.location.href).pathname;

  const transcript = createTranscript(transcriptElement);
  copyWhole(transcriptElement);
  const answer = createAnswerLine({
    line: byId('line'),
    description: byId('line-question'),
    store: () => window.sessionStorage,
    folder,
  });
  let session = null;
  const announcer = setUpAnnouncer({
    region: byId('announcer'),
    help: byId('listening'),
    answer,
    figures: byId('figures'),
    transcriptElement,
    turn: () => session?.turn ?? 0,
  });

  // The service worker fetches the whole site to keep it offline: it
  // starts once the game's first question (or a finished game, kept) is on
  // the screen, not to compete with the game's start or with drawing it.
  let firstQuestionShown = null;
  setUpOffline(new Promise((settle) => {
    firstQuestionShown = settle;
  }));

  // A notice about the page, outside the transcript; what is said between
  // two lines sent stands together, until the next line is sent. A screen
  // reader hears it from the announcer, with what the game says next, or at
  // once when the game will say nothing more.
  let noticeParts = [];
  function clearNotice() {
    noticeParts = [];
    notice.textContent = '';
    announcer.notice('');
  }
  function say(text, now = false) {
    if (text !== '') {
      noticeParts.push(text);
    }
    notice.textContent = noticeParts.join(' ');
    announcer.notice(notice.textContent, now);
  }

  const view = {
    start(record) {
      clearNotice();
      transcript.clear();
      announcer.start();
      retry.hidden = true;
      answer.playing(session.gameId);
      keyRow.start(record);
      if (record !== null) {
        answer.remember([...record.lines, ...record.pending]);
      }
      form.hidden = false;
      // The answer line takes the focus from Play again, which hides a
      // frame later: a screen reader that learns of the focused button gone
      // before it learns of the new focus moves to the line without
      // noticing, and stays in browse mode, where the keys are its own
      // commands.
      answer.focus();
      requestAnimationFrame(() => setTimeout(() => {
        again.hidden = session.phase !== 'ended';
      }));
    },
    phase(phase) {
      document.body.dataset.state = shownPhase[phase];
      if ((phase === 'reading' || phase === 'key' || phase === 'ended') && firstQuestionShown !== null) {
        // Settled once the frame that shows the question (or a finished
        // game, kept) has gone to paint.
        const settle = firstQuestionShown;
        firstQuestionShown = null;
        requestAnimationFrame(() => setTimeout(settle));
      }
    },
    output(text) {
      transcript.show(text);
      announcer.output(text);
    },
    echo(line, kind) {
      transcript.show(line + '\n');
      announcer.answered();
      keyRow.given(line, kind);
    },
    replayed(text) {
      announcer.replayed(text);
    },
    // The replay has come to where the game waits: the transcript is shown
    // as it was, at once, and not read out again.
    shown({ text, dropped }) {
      clearNotice();
      transcript.clear(dropped);
      transcript.show(text);
      transcript.draw();
      announcer.broughtBack();
    },
    asked(kind) {
      showAnswerKeys(kind, answer, hint);
      keyRow.asked(kind);
      announcer.asked(transcript.question());
    },
    // The finished game stays, and its record with it, until the player
    // chooses Play again: nothing typed ahead reaches another game, and
    // Play again does not take the focus, so that no key pressed as the
    // game ends can start another. The focus goes to the final transcript,
    // with the caret on the game's own last line, where a screen reader
    // reviews it from, and from where Play again is the next stop for Tab.
    // The page's line below it, that the game has ended, is said with the
    // end: a reader that reads the line at the caret as it takes the focus
    // would say it twice.
    ended() {
      announcer.ended(transcript.text());
      transcript.draw();
      form.hidden = true;
      again.hidden = false;
      transcriptElement.focus({ preventScroll: true });
      caretOnLastLine(transcriptElement);
      transcript.show('The game has ended.\n');
    },
    // The game could not start, or stopped: the page offers to load it
    // again. A kept game stays kept for that.
    failed() {
      form.hidden = true;
      again.hidden = true;
      retry.hidden = false;
    },
    say,
    // A game Your games could not keep is offered as a file, whole.
    async offerGame(listing, record) {
      const saved = Date.now();
      const text = await makeGameFile({ saved, ...listing }, record);
      notice.append(' ', fileLink(text, gameFileName(saved), 'Save your game', 'application/json'));
    },
  };

  const gameCode = compileGame();
  const games = createGamesStore({ local: () => window.localStorage, folder });
  session = createSession({
    view,
    store: createRecordStore({
      local: () => window.localStorage,
      session: () => window.sessionStorage,
      locks: navigator.locks ?? null,
      folder,
    }),
    games: askingToKeep(games),
    build,
    createGame: typeof createTarnhold === 'function' ? createTarnhold : null,
    gameCode,
  });

  // Lines the player sends, from the answer line or a paste.
  function send(lines) {
    clearNotice();
    return session.send(lines);
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (session.takesLines()) {
      send([answer.take()]);
    }
  });

  // A paste that holds line ends sends each line it ends, as at a
  // terminal; the part after the last line end stays in the answer line.
  answer.element.addEventListener('paste', (event) => {
    const pasted = event.clipboardData?.getData('text/plain') ?? '';
    if (!/[\r\n]/.test(pasted) || !session.takesLines() || session.waitsForKey()) {
      return;
    }
    event.preventDefault();
    send(answer.paste(pasted));
  });

  answer.element.addEventListener('keydown', (event) => {
    if (session.waitsForKey()) {
      return;
    }
    if (event.key === 'ArrowUp') {
      event.preventDefault();
      answer.recall(-1);
    } else if (event.key === 'ArrowDown') {
      event.preventDefault();
      answer.recall(1);
    }
  });

  setUpEndOfInput(answer, hint, () => session.takesLines() && !session.waitsForKey(), () => {
    clearNotice();
    session.endInput();
  });

  // The one way the last key reaches the game.
  function pressLastKey(event) {
    event.preventDefault();
    event.stopPropagation();
    session.pressKey();
  }

  document.addEventListener('keydown', (event) => {
    const activatesControl = (event.key === 'Enter' || event.key === ' ') && onControl(event);
    if (session.waitsForKey() && (typesCharacter(event) || endingKeys.has(event.key)) && !activatesControl) {
      pressLastKey(event);
    }
  }, true);

  document.addEventListener('click', (event) => {
    if (session.waitsForKey() && !onControl(event) && window.getSelection().isCollapsed) {
      pressLastKey(event);
    }
  }, true);

  // An on-screen keyboard may type without a key event that says what it
  // typed: whatever the player types into the answer line is the last key
  // (the key row types too, but it is a control).
  answer.element.addEventListener('input', (event) => {
    if (session.waitsForKey() && event.isTrusted) {
      answer.clear();
      pressLastKey(event);
    }
  });

  // Try again loads every file of the page anew, past the browser's cache.
  retry.addEventListener('click', () => {
    retry.disabled = true;
    loadAgain();
  });

  again.addEventListener('click', (event) => {
    event.stopPropagation();
    if (session.phase === 'ended') {
      session.playAgain();
    }
  });

  // Another tab has written this game's record (a duplicated tab, where
  // there are no locks to keep it out): this tab goes on with a copy.
  window.addEventListener('storage', (event) => {
    if (event.storageArea === window.localStorage) {
      session.storedElsewhere(event.key);
    }
  });
  // What a burst of lines changed is stored at once when the page goes.
  window.addEventListener('pagehide', () => session.saveNow());

  const backToTyping = trackTypingPlace(answer, transcriptElement);
  setUpTextSize(byId('smaller'), byId('larger'), transcriptElement, backToTyping);
  setUpPaging(answer.element, transcriptElement);
  setUpSave(byId('save'), () => transcript.text(), backToTyping);
  const keys = document.querySelector('.keys');
  const keyRow = setUpKeys(keys, answer, {
    send: () => form.requestSubmit(),
    waits: () => session.phase === 'reading',
    pressLastKey: (event) => {
      if (session.waitsForKey()) {
        pressLastKey(event);
      }
    },
  });
  // A thumb's second tap does not land on the keys its first one brought,
  // nor on Play again, which waits a moment more: the game's end is read
  // before another starts.
  guardTaps([
    { selector: '.keys button', moment: doubleTapMs },
    { selector: '#again', moment: 1000 },
  ], [form, again]);
  setUpLastTable(byId('figures'), byId('last-overview'), transcriptElement);
  setUpGames({
    opener: byId('games-button'),
    dialog: byId('games'),
    session,
    games,
    say: (text) => say(text, true),
    backToTyping,
    createGame: typeof createTarnhold === 'function' ? createTarnhold : null,
    gameCode,
  });
  keepAnswerFocus(answer);
  followVisibleHeight(() => {
    transcriptElement.scrollTop = transcriptElement.scrollHeight;
  });

  // The line has the focus before the page has loaded, and the game starts,
  // or a kept one comes back (a finished one gives the focus to its
  // transcript), once it has: a screen reader that finds the focus on no
  // element, or on an element already gone, as it takes up a page that has
  // loaded reads the whole page out from its top, and takes the first key
  // pressed meanwhile back to where it read.
  answer.focus();
  // The page is set up: the message of a page that never started goes
  // (start.js).
  view.phase('starting');
  if (document.readyState === 'complete') {
    session.start();
  } else {
    window.addEventListener('load', () => session.start(), { once: true });
  }
}
