// The Games panel, a dialog the header's Games button opens: New game (which
// asks first), Save game, Open game and Share game for the game being
// played, and Your games, each to watch, to play on, to save, to share or
// to remove, with whether the browser keeps them for good. The games
// themselves are games.js's, their files gamefile.js's, their links
// gamecode.js's.

import { gameFileName, gameFileText, fileRefusals, makeGameFile, readGameFile } from './gamefile.js';
import { packGame, watchLink, withWatched } from './gamecode.js';
import { canPlayOn, gameSummary, gamesBound, toPlayOn } from './games.js';
import { replayToWatch } from './watch.js';
import { downloadText } from './controls.js';

export const gamesTexts = {
  keptForGood: 'This browser keeps your games for good.',
  mayClear: 'This browser may clear your games if it runs short of room, or after some weeks without a visit: ' +
    'Save game keeps a copy of a game as a file, yours to open anywhere.',
  get bound() {
    return `Your games take at most ${gamesBound.toLocaleString('en')} characters of the browser's storage, ` +
      'room for about a thousand long games; past that the oldest go first, but never your best score.';
  },
  none: 'No game here yet: every game you finish or give up is kept here.',
  nothingYet: 'Nothing to save or share yet: the game has had no answer.',
  saved: (name) => `Saved as ${name}.`,
  opening: 'Opening the game…',
  otherwise: 'This version of TARNHOLD plays that game otherwise, so it was not opened: your game goes on.',
  tooLarge: 'That file is far larger than any saved game, so it was not opened: your game goes on.',
  copied: 'Copied: anyone with this link can watch the game, in any browser.',
  copyIt: 'Select the link and copy it: anyone with it can watch the game, in any browser.',
  removeAsk: 'Remove this game for good?',
  best: 'Best score',
};

// No saved game comes near this; a larger file is not read.
const largestFile = 16 * 1024 * 1024;

// The browser is asked, once a visit, to keep the site's storage for good,
// at moments a player sees why: the first game kept in Your games, the
// Games panel opened, a game saved. Resolves to whether it does.
let askedToKeep = null;
export function keepForGood() {
  const storage = globalThis.navigator?.storage;
  if (typeof storage?.persist !== 'function') {
    return Promise.resolve(false);
  }
  askedToKeep ??= storage.persisted()
    .then((kept) => kept || storage.persist())
    .catch(() => false);
  return askedToKeep;
}

function isKeptForGood() {
  const storage = globalThis.navigator?.storage;
  return typeof storage?.persisted === 'function' ? storage.persisted().catch(() => false) : Promise.resolve(false);
}

// Your games, asking the browser to keep them for good once one is kept.
export function askingToKeep(games) {
  return {
    ...games,
    keep: (game) => games.keep(game).then((kept) => {
      if (kept) {
        keepForGood();
      }
      return kept;
    }),
  };
}

// A link to watch a game, shown in its field and copied; where the
// browser does not let the page copy, the link is selected for the player
// to copy. Returns show(link).
export function setUpLink({ box, field, copy, said }) {
  async function copyLink() {
    try {
      await navigator.clipboard.writeText(field.value);
      said.textContent = gamesTexts.copied;
    } catch {
      field.focus();
      field.select();
      said.textContent = gamesTexts.copyIt;
    }
  }
  copy.addEventListener('click', copyLink);
  field.addEventListener('focus', () => field.select());
  return (link) => {
    box.hidden = false;
    field.value = link;
    said.textContent = '';
    return copyLink();
  };
}

// The day and time a game was kept, as the player's browser writes them.
function whenKept(saved) {
  return new Date(saved).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
}

// Sets up the panel. Given the button that opens it and the dialog; the
// game's session; Your games; say(text), the page's notice; backToTyping(),
// which gives the focus back where the player types; and the game's loader
// and code, to try a game before it replaces the one played.
export function setUpGames({ opener, dialog, session, games, say, backToTyping, createGame, gameCode }) {
  const inDialog = (id) => dialog.querySelector(`#${id}`);
  const said = inDialog('games-said');
  const givingUp = inDialog('giving-up');
  const fileInput = inDialog('game-file');
  const list = inDialog('your-games');
  const kept = inDialog('games-kept');
  const showLink = setUpLink({
    box: inDialog('game-link'), field: inDialog('game-link-text'), copy: inDialog('game-link-copy'),
    said: inDialog('game-link-said'),
  });

  function close() {
    if (dialog.open) {
      dialog.close();
    }
  }

  async function showKept() {
    const forGood = await isKeptForGood();
    kept.textContent = `${forGood ? gamesTexts.keptForGood : gamesTexts.mayClear} ${gamesTexts.bound}`;
  }

  // A game is tried with the game itself before it takes the place of the
  // one played, which stays when it does not play here.
  async function playOn(record) {
    said.textContent = gamesTexts.opening;
    const replayed = await replayToWatch({ record, createGame, gameCode }).catch(() => ({ fits: false }));
    said.textContent = '';
    if (!replayed.fits) {
      close();
      say(gamesTexts.otherwise);
      return false;
    }
    close();
    await session.open(record);
    return true;
  }

  // The game being played, or nothing when it has had no answer yet.
  function gamePlayed() {
    const played = session.game();
    if (played === null || played.record.lines.length === 0) {
      said.textContent = gamesTexts.nothingYet;
      return null;
    }
    return played;
  }

  function gameButton(label, described, act) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.setAttribute('aria-describedby', described);
    button.addEventListener('click', act);
    return button;
  }

  // Removing a game asks first, in its place in the list.
  function askToRemove(actions, key, described) {
    const question = document.createElement('span');
    question.textContent = gamesTexts.removeAsk;
    const remove = gameButton('Remove for good', described, () => {
      games.remove(key);
      showGames();
      inDialog('your-games-title').focus();
    });
    const keep = gameButton('Keep it', described, () => showGames(key));
    actions.replaceChildren(question, remove, keep);
    remove.focus();
  }

  function gameItem({ key, listing, best }, at) {
    const item = document.createElement('li');
    const words = document.createElement('p');
    words.id = `your-game-${at}`;
    words.textContent = `${whenKept(listing.saved)}: ${gameSummary(listing).join(', ')}`;
    if (best) {
      item.className = 'best';
      const mark = document.createElement('strong');
      mark.textContent = `${gamesTexts.best}: `;
      words.prepend(mark);
    }
    const actions = document.createElement('div');
    actions.className = 'game-actions';
    const saved = () => games.saved(key);
    if (listing.how !== 'cannotContinue') {
      actions.append(gameButton('Watch', words.id, () => {
        const game = saved();
        if (game !== null) {
          window.location.hash = withWatched(window.location.hash, game.game);
        }
      }));
    }
    if (canPlayOn(listing)) {
      actions.append(gameButton('Play on', words.id, async () => {
        const read = await games.read(key);
        if (read.record && await playOn(toPlayOn(read.record))) {
          games.remove(key);
        }
      }));
    }
    actions.append(
      gameButton('Save game', words.id, () => {
        const game = saved();
        if (game !== null) {
          downloadText(gameFileText(game), gameFileName(game.saved), 'application/json');
        }
      }),
      gameButton('Share game', words.id, () => {
        const game = saved();
        if (game !== null) {
          showLink(watchLink(window.location.href, game.game));
        }
      }),
      gameButton('Remove', words.id, () => askToRemove(actions, key, words.id)),
    );
    item.append(words, actions);
    item.dataset.key = key;
    return item;
  }

  // Lists Your games anew; the focus goes back to the game named by key.
  function showGames(key = null) {
    const listed = games.list();
    list.replaceChildren(...listed.map(gameItem));
    if (listed.length === 0) {
      const none = document.createElement('li');
      none.className = 'none';
      none.textContent = gamesTexts.none;
      list.append(none);
    }
    if (key !== null) {
      [...list.children].find((item) => item.dataset.key === key)?.querySelector('button')?.focus();
    }
  }

  opener.addEventListener('click', () => {
    givingUp.hidden = true;
    inDialog('game-link').hidden = true;
    said.textContent = '';
    showGames();
    showKept();
    dialog.showModal();
    keepForGood().then(showKept);
  });
  inDialog('games-close').addEventListener('click', close);
  dialog.addEventListener('close', backToTyping);

  // New game asks first, but for a game that is over; there is nothing to
  // give up before the page has found its game.
  inDialog('game-new').addEventListener('click', () => {
    if (session.phase === null) {
      return;
    }
    if (session.phase === 'ended') {
      close();
      session.newGame();
      return;
    }
    givingUp.hidden = false;
    inDialog('give-up').focus();
  });
  inDialog('give-up').addEventListener('click', () => {
    close();
    session.newGame();
  });
  inDialog('keep-playing').addEventListener('click', () => {
    givingUp.hidden = true;
    inDialog('game-new').focus();
  });

  inDialog('game-save').addEventListener('click', async () => {
    keepForGood();
    const played = gamePlayed();
    if (played !== null) {
      const saved = Date.now();
      downloadText(await makeGameFile({ saved, ...played.listing }, played.record), gameFileName(saved),
        'application/json');
      said.textContent = gamesTexts.saved(gameFileName(saved));
    }
  });

  inDialog('game-share').addEventListener('click', async () => {
    const played = gamePlayed();
    if (played !== null) {
      await showLink(watchLink(window.location.href, await packGame(played.record)));
    }
  });

  inDialog('game-open').addEventListener('click', () => {
    if (session.phase !== null) {
      fileInput.click();
    }
  });
  fileInput.addEventListener('change', async () => {
    const [file] = fileInput.files;
    fileInput.value = '';
    if (!file) {
      return;
    }
    if (file.size > largestFile) {
      close();
      say(gamesTexts.tooLarge);
      return;
    }
    const read = await readGameFile(await file.text());
    if (read.refused) {
      close();
      say(fileRefusals[read.refused]);
      return;
    }
    await playOn(read.record);
  });
}
