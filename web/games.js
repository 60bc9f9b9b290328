// Your games: every game finished, given up, left unfinished or that a new
// version could not continue, kept in the browser's local storage for good,
// one item a game, apart for each folder the site is served from. Each is
// kept as its saved game (gamefile.js): the listing, and the game packed as
// a link packs it, a few hundred characters for a long game. The games
// together take at most a bounded share of the site's storage; past it the
// oldest go, but never the best score. Nothing here touches the page: the
// storage is handed in.

import { checkListing, makeSavedGame, readSavedGame } from './gamefile.js';

// The share of the site's storage Your games may take, in characters of
// the keys and items (a browser gives a site some 5 million): about 1,000
// games of 100 turns played as the rules advise.
export const gamesBound = 1000000;

// The mode that has a score, as the game tells it.
const scoreMode = 1;

// local() gives the local storage, or null (a browser may deny it, or
// throw); folder is the site's folder; now() the time.
export function createGamesStore({ local, folder, bound = gamesBound, now = () => Date.now() }) {
  const prefix = `tarnhold-kept-${folder}|`;

  function storage() {
    try {
      return local();
    } catch {
      return null;
    }
  }

  // Every game kept, as { key, saved, size }, saved the saved game as
  // stored; damaged items are left out.
  function stored(store) {
    const found = [];
    if (store === null) {
      return found;
    }
    try {
      for (let at = 0; at < store.length; at += 1) {
        const key = store.key(at);
        if (key === null || !key.startsWith(prefix)) {
          continue;
        }
        const text = store.getItem(key);
        let saved = null;
        try {
          saved = JSON.parse(text);
        } catch {
          // Damaged: not listed.
        }
        const listing = checkListing(saved);
        if (listing !== null && typeof saved.game === 'string') {
          found.push({ key, saved, listing, size: key.length + text.length });
        }
      }
    } catch {
      // Denied on the way: what was read is listed.
    }
    return found;
  }

  // The key of the best score among the games, or null.
  function bestOf(games) {
    let best = null;
    for (const game of games) {
      const { result, how } = game.listing;
      if (how === 'finished' && result?.mode === scoreMode && (best === null || result.score > best.listing.result.score)) {
        best = game;
      }
    }
    return best?.key ?? null;
  }

  const newestFirst = (a, b) => b.listing.saved - a.listing.saved;

  // The oldest game but the best score goes. Returns whether one went.
  function dropOldest(store, games, best) {
    const oldest = games.filter((game) => game.key !== best).sort(newestFirst).pop();
    if (oldest === undefined) {
      return false;
    }
    store.removeItem(oldest.key);
    games.splice(games.indexOf(oldest), 1);
    return true;
  }

  // Makes room for size more characters within the bound, the oldest going
  // first; none goes for a game that would not fit all the same. Returns
  // whether there is room.
  function makeRoom(store, games, size, best) {
    const used = (some) => some.reduce((sum, game) => sum + game.size, 0);
    if (used(games.filter((game) => game.key === best)) + size > bound) {
      return false;
    }
    while (used(games) + size > bound) {
      if (!dropOldest(store, games, best)) {
        return false;
      }
    }
    return true;
  }

  function removeKey(key) {
    try {
      storage()?.removeItem(key);
    } catch {
      // Denied: nothing to remove either.
    }
  }

  return {
    bound,
    // Keeps a game: id, its name (a game kept again under its name takes
    // the place of the one before), how it stood, the turn it came to, its
    // result or null, and its record. The same game kept already stays as
    // it was. Resolves to whether it is kept; a game that does not fit in
    // the bound, or in the storage once the oldest have gone, is not.
    async keep({ id, how, turn, result, record }) {
      const saved = await makeSavedGame({ saved: now(), how, turn, result }, record);
      const store = storage();
      if (store === null) {
        return false;
      }
      const key = prefix + id;
      const text = JSON.stringify(saved);
      const games = stored(store).filter((game) => game.key !== key);
      if (games.some((game) => game.saved.game === saved.game)) {
        return true;
      }
      const size = key.length + text.length;
      const best = bestOf([...games, { key, listing: saved, size }]);
      try {
        if (!makeRoom(store, games, size, best)) {
          return false;
        }
        for (;;) {
          try {
            store.setItem(key, text);
            return true;
          } catch (error) {
            // The site's storage is full: the oldest go, while there are.
            if (!dropOldest(store, games, best)) {
              throw error;
            }
          }
        }
      } catch {
        return false;
      }
    },
    // The games kept, newest first: { key, listing, best }, best for the
    // best score.
    list() {
      const games = stored(storage()).sort(newestFirst);
      const best = bestOf(games);
      return games.map(({ key, listing }) => ({ key, listing, best: key === best }));
    },
    // The saved game kept under the key, read: as readSavedGame.
    async read(key) {
      const game = stored(storage()).find((kept) => kept.key === key);
      return game === undefined ? { refused: 'damaged' } : readSavedGame(game.saved);
    },
    // The saved game as it is kept, for its file, or null.
    saved(key) {
      return stored(storage()).find((kept) => kept.key === key)?.saved ?? null;
    },
    remove: removeKey,
    // Whether the stored item under the key is one of Your games.
    isGame: (key) => key !== null && key.startsWith(prefix),
  };
}

// How a game is listed, in words, part by part: its mode once known, how
// far it came and how it ended, and the settlement's name once it has one.
export function gameSummary({ how, turn, answers, result }) {
  const parts = [];
  if (result !== null) {
    parts.push(result.mode === scoreMode ? 'Score game' : 'Goal game');
    parts.push(`${result.turns.toLocaleString('en')} turns`);
  }
  if (how === 'finished' && result !== null) {
    const score = `score ${result.score.toLocaleString('en')}`;
    if (result.mode === scoreMode) {
      parts.push(result.people > 0 ? `final ${score}` : `the people were gone, ${score}`);
    } else {
      parts.push(`goal level ${result.goalLevel} reached`);
      if (result.people <= 0) {
        parts.push('the people were gone');
      }
    }
  } else if (how === 'gaveUp') {
    parts.push(`given up at turn ${turn}`);
  } else if (how === 'unfinished') {
    parts.push(`left unfinished at turn ${turn}`);
  } else if (how === 'cannotContinue') {
    parts.push(`this version could not continue it (${answers.toLocaleString('en')} answers)`);
  } else {
    parts.push(turn > 0 ? `in play at turn ${turn}` : 'in play');
  }
  if (result !== null && result.name !== '') {
    parts.push(result.name);
  }
  return parts.filter((part) => part !== '');
}

// Whether a game listed can be played on: it is not over, and this version
// could continue it.
export const canPlayOn = ({ how }) => how === 'gaveUp' || how === 'unfinished' || how === 'playing';

// A game given up, played on: a game ended by the end of its input goes on
// from where the input ended.
export const toPlayOn = (record) => ({ ...record, inputEnded: false, ended: false });
