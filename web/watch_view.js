// The page watching a game, not playing one: the page's address holds the
// game (#watch=CODE, gamecode.js), from a link shared or from Your games.
// The game is played again by TARNHOLD itself (watch.js), and the watcher
// steps through it, an answer or a turn at a time, or lets it play at a
// speed. The page says whether the game came out word for word as it was
// played, so that its figures and score are the game's own; a link
// changed or cut short shows nothing. Nothing of the watcher's own game is
// touched: no record is read or written.

import { unpackGame, codeRefusals, watchLink, withWatched, watchedCode } from './gamecode.js';
import { gameFileName, makeGameFile } from './gamefile.js';
import { gameSummary } from './games.js';
import { createWatchedGame, replayToWatch } from './watch.js';
import { createTranscript, dropLines, droppedLines } from './transcript.js';
import { sayInRegion, stepSaid } from './announce.js';
import { downloadText, setUpOffline, setUpSave, setUpTextSize } from './controls.js';
import { setUpLink } from './games_panel.js';

export const watchTexts = {
  replaying: 'Playing the game again with TARNHOLD itself…',
  exact: 'Watching, not playing: TARNHOLD played this game again from its answers, word for word as it was ' +
    'played, so every figure and the score are the game\'s own.',
  reworded: 'Watching, not playing: TARNHOLD played this game again from its answers, the same game in the words ' +
    'of this version of TARNHOLD.',
  damaged: 'This link has been changed or cut short, so it holds no game to show.',
  unknown: 'This link was made by a newer version of TARNHOLD, which this page does not know, so it cannot show the game.',
  otherwise: 'This version of TARNHOLD does not play the game in this link as it was played, so it shows nothing of it.',
  failed: 'The game could not be played again here: a download failed, or this browser cannot run it. ' +
    'Check that you are online, then reload.',
  ended: (summary) => `How it ended: ${summary}.`,
};

// The page follows its address: when the game to watch in the fragment
// changes (a link pasted into this tab, Back, Watch in Your games), the
// page loads anew, to watch it or to play.
export function reloadOnWatchChange(code) {
  window.addEventListener('hashchange', () => {
    if (watchedCode(window.location.hash) !== code) {
      window.location.reload();
    }
  });
}

// A move other than a step forward draws the game anew, up to this many of
// its last lines: drawing is what a move costs, and the lines before are
// seldom read while watching. Stepping forward adds to them.
const linesDrawnAnew = 2000;

const lineCount = (text) => text.split('\n').length - 1;

// The game shown at a place, as the screen of a game played keeps it: for
// Save transcript.
function keptText(watched, place) {
  const shown = watched.shown(place);
  return dropLines(shown, droppedLines(lineCount(shown)));
}

function placeText(watched, place) {
  const turn = watched.turnAt(place);
  const turns = turn === 0 ? '' : `, turn ${turn} of ${watched.turnNumbers.at(-1)}`;
  return `Answer ${place.toLocaleString('en')} of ${watched.last.toLocaleString('en')}${turns}`;
}

// Watches the game of the code, with the game's loader and compiled code
// and the page's build.
export async function startWatching({ code, createGame, gameCode, build }) {
  const byId = (id) => document.getElementById(id);
  const body = document.body;
  const notice = byId('notice');
  const transcriptElement = byId('transcript');
  const controls = byId('watch');
  const announcer = byId('announcer');
  body.dataset.state = 'watching';
  body.dataset.watch = 'loading';
  byId('answer').hidden = true;
  byId('games-button').hidden = true;
  byId('watch-leave').href = `./${withWatched(window.location.hash, null)}`;
  notice.textContent = watchTexts.replaying;
  reloadOnWatchChange(code);

  const transcript = createTranscript(transcriptElement);
  const stay = () => {};
  setUpTextSize(byId('smaller'), byId('larger'), transcriptElement, stay);
  let savedText = () => transcript.text();
  setUpSave(byId('save'), () => savedText(), stay);

  let ready = null;
  setUpOffline(new Promise((settle) => {
    ready = settle;
  }));
  function refuse(text) {
    notice.textContent = text;
    body.dataset.watch = 'refused';
    controls.hidden = false;
    for (const part of controls.children) {
      part.hidden = !part.classList.contains('watch-actions');
    }
    byId('watch-save').hidden = true;
    byId('watch-share').hidden = true;
    sayInRegion(announcer, text);
    byId('watch-leave').focus({ preventScroll: true });
    ready();
  }

  const unpacked = await unpackGame(code);
  if (unpacked.refused) {
    refuse(unpacked.refused === codeRefusals.unknown ? watchTexts.unknown : watchTexts.damaged);
    return;
  }
  const { record } = unpacked;
  let replayed;
  try {
    if (typeof createGame !== 'function') {
      throw new Error('tarnhold.js was not loaded');
    }
    replayed = await replayToWatch({ record, createGame, gameCode });
  } catch (error) {
    console.warn('TARNHOLD:', error);
    refuse(watchTexts.failed);
    return;
  }
  // A game of this very version that does not come out word for word was
  // changed; another version's may be reworded, or be played otherwise.
  if (record.build === build && !(replayed.fits && replayed.exact)) {
    refuse(watchTexts.damaged);
    return;
  }
  if (!replayed.fits) {
    refuse(watchTexts.otherwise);
    return;
  }

  const watched = createWatchedGame(replayed);
  savedText = () => keptText(watched, Math.max(at, 0));
  const ending = replayed.result === null
    ? ''
    : ` ${watchTexts.ended(gameSummary({ how: 'finished', turn: 0, answers: 0, result: replayed.result }).join(', '))}`;
  notice.textContent = (replayed.exact ? watchTexts.exact : watchTexts.reworded) + ending;
  const place = byId('watch-place');
  const turnChoice = byId('watch-turn');
  turnChoice.replaceChildren(...watched.turnNumbers.map((turn) => new Option(`Turn ${turn}`, String(turn))));
  turnChoice.disabled = watched.turnCount === 0;
  const stepButtons = {
    start: byId('watch-start'), back: byId('watch-back'), turnBack: byId('watch-turn-back'),
    forward: byId('watch-forward'), turnOn: byId('watch-turn-on'), end: byId('watch-end'),
  };

  let at = -1;
  // Shows the game at a place: a step forward adds its answer and reply,
  // any other move draws the place anew, keeping what the screen keeps.
  function go(to, { speak = true } = {}) {
    const next = Math.min(Math.max(to, 0), watched.last);
    if (next === at) {
      return;
    }
    const forward = at >= 0 && next === at + 1;
    if (forward) {
      transcript.show(watched.step(next).added);
    } else {
      const shown = watched.shown(next);
      const lines = lineCount(shown);
      const dropped = Math.max(droppedLines(lines), lines - linesDrawnAnew);
      transcript.clear(dropped);
      transcript.show(dropLines(shown, dropped));
    }
    at = next;
    place.textContent = placeText(watched, at);
    const turn = watched.turnAt(at);
    if (turn !== 0) {
      turnChoice.value = String(turn);
    }
    for (const button of [stepButtons.start, stepButtons.back, stepButtons.turnBack]) {
      button.setAttribute('aria-disabled', String(at === 0));
    }
    for (const button of [stepButtons.forward, stepButtons.turnOn, stepButtons.end]) {
      button.setAttribute('aria-disabled', String(at === watched.last));
    }
    if (speak && forward) {
      const { line, reply } = watched.step(at);
      sayInRegion(announcer, stepSaid(line, reply));
    } else if (speak) {
      sayInRegion(announcer, `${place.textContent}. ${transcript.question().trim()}`);
    }
  }

  // Plays on by itself, an answer at a time, at the speed chosen.
  const play = byId('watch-play');
  const speed = byId('watch-speed');
  let playing = null;
  function pause() {
    if (playing !== null) {
      clearInterval(playing);
      playing = null;
      play.textContent = 'Play';
      play.setAttribute('aria-pressed', 'false');
      sayInRegion(announcer, `Paused. ${place.textContent}.`);
    }
  }
  function resume() {
    if (at === watched.last) {
      go(0, { speak: false });
    }
    play.textContent = 'Pause';
    play.setAttribute('aria-pressed', 'true');
    playing = setInterval(() => {
      go(at + 1, { speak: false });
      if (at === watched.last) {
        pause();
      }
    }, 1000 / Number(speed.value));
  }
  play.addEventListener('click', () => (playing === null ? resume() : pause()));
  speed.addEventListener('change', () => {
    if (playing !== null) {
      clearInterval(playing);
      resume();
    }
  });

  const moves = {
    start: () => 0,
    back: () => at - 1,
    turnBack: () => watched.turnBack(at),
    forward: () => at + 1,
    turnOn: () => watched.turnOn(at),
    end: () => watched.last,
  };
  function move(name) {
    pause();
    go(moves[name]());
  }
  for (const [name, button] of Object.entries(stepButtons)) {
    button.addEventListener('click', () => move(name));
  }
  turnChoice.addEventListener('change', () => {
    pause();
    go(watched.placeOfTurn(Number(turnChoice.value)) ?? at);
  });

  // The keys: Left and Right an answer, Page Up and Page Down a turn, Home
  // and End; not while choosing from a list, nor, for the keys that
  // scroll, in the transcript.
  const keyMoves = { ArrowLeft: 'back', ArrowRight: 'forward', PageUp: 'turnBack', PageDown: 'turnOn', Home: 'start', End: 'end' };
  document.addEventListener('keydown', (event) => {
    const name = keyMoves[event.key];
    const target = event.target;
    const choosing = target instanceof Element && target.closest('select, input, textarea') !== null;
    const scrolling = target === transcriptElement && !event.key.startsWith('Arrow');
    if (name === undefined || choosing || scrolling || event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    event.preventDefault();
    move(name);
  });

  // Save game and Share game, for the game watched.
  const showLink = setUpLink({
    box: byId('watch-link'), field: byId('watch-link-text'), copy: byId('watch-link-copy'), said: byId('watch-link-said'),
  });
  const listing = { how: replayed.over ? 'finished' : 'playing', turn: watched.turnAt(watched.last), result: replayed.result };
  if (replayed.result === null && replayed.over) {
    listing.how = 'gaveUp';
  }
  byId('watch-save').addEventListener('click', async () => {
    const saved = Date.now();
    downloadText(await makeGameFile({ saved, ...listing }, record), gameFileName(saved), 'application/json');
  });
  byId('watch-share').addEventListener('click', () => showLink(watchLink(window.location.href, code)));

  controls.hidden = false;
  go(0, { speak: false });
  body.dataset.watch = 'ready';
  sayInRegion(announcer, `${notice.textContent} ${place.textContent}.`);
  byId('watch-forward').focus({ preventScroll: true });
  ready();
}
