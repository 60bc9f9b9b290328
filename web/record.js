// The record of a game, which brings it back: the clock reading the game
// started with, and each line the player gave it, with where in the game it
// was given: how many questions the game had asked by then, and the kind of
// the question it was asking (a number, a letter, Enter...). Replayed from
// the start with that clock, the game draws the same numbers and asks the
// same questions; each line is given again at the question it was given at,
// so the game plays as it was played. No state of the game is kept in any
// other form.
//
// What proves that a replay is the same game is the game's questions: each
// line meets a question of the same kind, at the same count, and the game
// waits for the player only where the player gave a line. That holds under
// any version of the game that keeps its rules, whatever its words: a
// reworded text, a new page, a rebuilt compiler. A hash of the game's output
// up to the last line tells more: that this version also writes the game
// word for word as it was played (the replay is exact).
//
// The records of the game in progress are kept in the browser's local
// storage, one a game, apart for each folder the site is served from; a tab
// holds a lock on the game it plays, so that two tabs never write one
// record. Nothing here touches the page: the storage is handed in.

import { createScrollbackText } from './transcript.js';
import { longestLine } from './input.js';

// The format of the records this page writes. The first two placed each
// line by where it was echoed in the game's output, which only the same
// version of the game could follow; they are still taken up, and written
// anew in this format.
export const recordFormat = 3;

// The kinds of question the game asks (src/console_web.cpp names them), a
// letter each in a record.
const kindLetters = {
  number: 'n', letter: 'l', confirmation: 'y', name: 'w', enter: 'e', key: 'k',
};
export const kindLetter = (kind) => kindLetters[kind] ?? '?';
// The kind a letter stands for, or null.
export const kindOfLetter = (letter) =>
  Object.keys(kindLetters).find((kind) => kindLetters[kind] === letter) ?? null;
const knownLetters = new Set(Object.values(kindLetters));

// A hash of the game's output, as it comes: value() is the hash of all of
// it so far, a short text. Not a secret, only a check that two outputs are
// the same.
export function createOutputHash() {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  return {
    // The game's whole output goes through here: the loop keeps its state
    // in locals, and its factors as the 32-bit integers imul takes them.
    add(text) {
      let a = h1;
      let b = h2;
      for (let at = 0; at < text.length; at += 1) {
        const code = text.charCodeAt(at);
        a = Math.imul(a ^ code, -1640531535); // 2654435761
        b = Math.imul(b ^ code, 1597334677);
      }
      h1 = a;
      h2 = b;
    },
    // The hash as it stands, cheap to keep: its text is made by proofOf()
    // only where it is stored or compared.
    state: () => [h1, h2],
    value: () => proofOf([h1, h2]),
  };
}

// The text of a hash's state: the proof a record holds.
export function proofOf([h1, h2]) {
  const a = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  const b = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return ((b >>> 0).toString(36)) + '.' + ((a >>> 0).toString(36));
}

// The hash of no output at all: the proof of a record with no line yet.
export const emptyProof = createOutputHash().value();

const isLine = (line) => typeof line === 'string' && !line.includes('\n') && line.length <= longestLine;

// Whether each of the numbers is a whole number, at least from, and none
// less than the one before.
function rising(numbers, from) {
  let last = from;
  for (const number of numbers) {
    if (!Number.isSafeInteger(number) || number < last) {
      return false;
    }
    last = number;
  }
  return true;
}

// Where each line was given, as the record's format says it: { asks, kinds }
// in this format, { echoes } in the first two; null when it does not hold.
function placesOf(record) {
  const count = record.lines.length;
  if (record.format === recordFormat) {
    const { asks, kinds } = record;
    const fits = Array.isArray(asks) && asks.length === count && rising(asks, 1) &&
      typeof kinds === 'string' && kinds.length === count && [...kinds].every((kind) => knownLetters.has(kind)) &&
      typeof record.proof === 'string';
    return fits ? { asks, kinds, echoes: null } : null;
  }
  if (record.format === 2 && typeof record.proof !== 'string') {
    return null;
  }
  const { echoes } = record;
  const fits = (record.format === 1 || record.format === 2) && Array.isArray(echoes) &&
    echoes.length === count && rising(echoes, 0);
  return fits ? { asks: null, kinds: null, echoes } : null;
}

// The record as stored, checked: { format, clock, lines, asks, kinds,
// echoes, pending, inputEnded, ended, proof, build }, or null when it is not
// a record this page can replay. asks and kinds place each line (this
// format), echoes (the first two; the others are null). pending are the lines
// the player had sent that the game had not come to yet; inputEnded tells
// that the player ended the input after the lines, ended that the game is
// over: its last key was pressed. proof is the hash of the output up to the
// last line given (null in a record of the first format), build the build of
// the page that stored it.
export function checkRecord(stored) {
  let record;
  try {
    record = JSON.parse(stored);
  } catch {
    return null;
  }
  if (record === null || typeof record !== 'object' || typeof record.build !== 'string' ||
      !Number.isFinite(record.clock) || !Array.isArray(record.lines) || !record.lines.every(isLine)) {
    return null;
  }
  const places = placesOf(record);
  const pending = record.pending ?? [];
  if (places === null || !Array.isArray(pending) || !pending.every(isLine) ||
      (record.lines.length === 0 && pending.length === 0 && record.inputEnded !== true)) {
    return null;
  }
  return {
    format: record.format,
    clock: record.clock,
    lines: record.lines,
    ...places,
    pending,
    inputEnded: record.inputEnded === true,
    ended: record.ended === true,
    proof: typeof record.proof === 'string' ? record.proof : null,
    build: record.build,
  };
}

// A record of an older format: its lines are given as the game's output
// comes to where each was echoed, and echoed there; its proof is the hash of
// the output up to the last echo.
function createEchoPlaces({ lines, echoes, proof }) {
  const hash = createOutputHash();
  const proven = echoes.length > 0 ? echoes[echoes.length - 1] : 0;
  let shownProof = proven === 0 ? hash.value() : null;
  let written = 0;
  let echoed = 0;
  return {
    // The output, with each line echoed where it was, into the text kept.
    output(text, kept) {
      if (written < proven) {
        hash.add(text.slice(0, proven - written));
        if (written + text.length >= proven) {
          shownProof = hash.value();
        }
      }
      let from = 0;
      while (echoed < lines.length && echoes[echoed] <= written + text.length) {
        const at = echoes[echoed] - written;
        kept.add(text.slice(from, at) + lines[echoed] + '\n');
        from = at;
        echoed += 1;
      }
      kept.add(text.slice(from));
      written += text.length;
    },
    // The first line not due yet, of those from next on.
    dueUntil(next) {
      let end = next;
      while (end < lines.length && echoes[end] <= written) {
        end += 1;
      }
      return end;
    },
    echo() {
      // Echoed by output(), where the output came to the echo.
    },
    exact: () => proof === null || proof === shownProof,
    finish(kept) {
      this.output('', kept);
      return echoed === lines.length;
    },
  };
}

// A record of this format: each line is due when the game asks the
// question it was given at, and is echoed where the output stands then.
function createAskPlaces({ lines, asks, kinds, proof }) {
  let lastProof = lines.length === 0 ? createOutputHash().state() : null;
  return {
    output(text, kept) {
      kept.add(text);
    },
    // The first line not due at this question, of those from next on, or
    // -1 when the next line was given at another question, or at one of
    // another kind: the game is not the one recorded.
    dueUntil(next, ask, kind) {
      if (next < lines.length && (asks[next] !== ask || kinds[next] !== kindLetter(kind))) {
        return -1;
      }
      let end = next;
      while (end < lines.length && asks[end] === ask) {
        end += 1;
      }
      return end;
    },
    echo(given, proofNow, kept, last) {
      for (const line of given) {
        kept.add(line + '\n');
      }
      if (last) {
        lastProof = proofNow;
      }
    },
    exact: () => lastProof !== null && proof === proofOf(lastProof),
    finish: () => true,
  };
}

// Replays a record: the game's output comes in by output(); at each read
// of the game that finds nothing typed, due(ask, kind, proof) gives the
// lines to type now (ask the count of questions asked, kind the question's,
// proof the hash's state() for the output so far), [] once all are given,
// or null when the game waits where the player gave no line (it is not the
// game recorded). The transcript is rebuilt out of sight, keeping only what the
// screen keeps. finish() gives { text, dropped, exact }: the transcript and
// the count of lines before it, and whether this version wrote the game
// word for word as it was played; or null when not every line found its
// place. pastEnd() tells that the game has come to its last key, already
// pressed: lines left then were sent past the end (an older page kept
// them), and are not the game's.
export function createReplay(record) {
  const kept = createScrollbackText();
  const places = record.echoes ? createEchoPlaces(record) : createAskPlaces(record);
  const { lines } = record;
  let next = 0;
  let ended = false;
  return {
    output(text) {
      places.output(text, kept);
    },
    due(ask, kind, proofNow) {
      if (next === lines.length) {
        return [];
      }
      const end = places.dueUntil(next, ask, kind);
      if (end <= next) {
        return null;
      }
      const given = lines.slice(next, end);
      next = end;
      places.echo(given, proofNow, kept, next === lines.length);
      return given;
    },
    pastEnd() {
      ended = true;
    },
    finish() {
      const placed = places.finish(kept);
      if (!ended && (next !== lines.length || !placed)) {
        return null;
      }
      return { text: kept.text(), dropped: kept.dropped(), exact: places.exact() };
    },
  };
}

// Where the records are kept: the local storage (records), the tab's own
// session storage (which game the tab plays), the browser's locks (which
// games are taken), and the folder the site is served from. local() and
// session() give the storage or null (a browser may deny it, or throw);
// locks is navigator.locks or null.
export function createRecordStore({ local, session, locks, folder }) {
  function localStore() {
    try {
      return local();
    } catch {
      return null;
    }
  }
  function sessionGet(key) {
    try {
      return session()?.getItem(key) ?? null;
    } catch {
      return null;
    }
  }
  function sessionSet(key, value) {
    try {
      session()?.setItem(key, value);
    } catch {
      // Without session storage a reload finds the game as a new tab would.
    }
  }
  function removeStored(key) {
    try {
      localStore()?.removeItem(key);
    } catch {
      // Denied: there is nothing stored either.
    }
  }

  // Records are kept apart by the folder the site is served from, as its
  // service worker's caches are: two sites on one host never see each
  // other's games. A folder's path ends with '/', and a game's name holds
  // neither '/' nor '|', so that a key tells its folder whatever characters
  // the folder's name holds (a folder 'a|b/' in 'a/' included).
  const recordPrefix = `tarnhold-game-${folder}|`;
  const recordKey = (id) => recordPrefix + id;
  const gameName = /^[0-9A-Za-z-]+$/;
  const tabKey = `tarnhold-tab-game ${folder}`;

  // The name of this folder's game the key keeps, or null.
  function gameOfKey(key) {
    if (key === null || !key.startsWith(recordPrefix)) {
      return null;
    }
    const id = key.slice(recordPrefix.length);
    return gameName.test(id) ? id : null;
  }

  function newGameId() {
    if (globalThis.crypto && typeof globalThis.crypto.randomUUID === 'function') {
      return globalThis.crypto.randomUUID();
    }
    return Math.random().toString(36).slice(2) + Math.random().toString(36).slice(2);
  }

  // Holds the named lock until release() is called or the page goes away.
  // Resolves to release(), or to null when the lock is not had in time.
  function takeLock(name, waitMs) {
    return new Promise((resolve) => {
      const options = waitMs > 0 ? { signal: AbortSignal.timeout(waitMs) } : { ifAvailable: true };
      locks
        .request(`tarnhold ${name}`, options, (lock) => {
          if (lock === null) {
            resolve(null);
            return undefined;
          }
          return new Promise((release) => resolve(release));
        })
        .catch(() => resolve(null));
    });
  }

  // A new name for a game, held by this tab: the tab's session storage
  // remembers it, and its lock (where there are locks) tells other tabs that
  // it is taken. The game starts without waiting for the lock: nobody else
  // knows its name, and it has no record to take before its first line,
  // long after the lock is held. Returns { id, release }.
  function newName() {
    const id = newGameId();
    const held = locks ? takeLock(id, 0) : Promise.resolve(null);
    sessionSet(tabKey, id);
    return { id, release: () => held.then((release) => release?.()) };
  }

  // The games to try, this tab's own first, then the latest started. A tab
  // that has a game of its own with no record yet (a new game before its
  // first line, after Play again mostly) tries none: its game is the new
  // one.
  function candidateIds(store) {
    const mine = sessionGet(tabKey);
    if (mine !== null && store.getItem(recordKey(mine)) === null) {
      return { ids: [], mine };
    }
    const others = [];
    for (let at = 0; at < store.length; at += 1) {
      const id = gameOfKey(store.key(at));
      if (id !== null && id !== mine) {
        let clock = 0;
        try {
          clock = Number(JSON.parse(store.getItem(recordKey(id))).clock) || 0;
        } catch {
          // Damaged: tried last, and dropped when tried.
        }
        others.push({ id, clock });
      }
    }
    others.sort((a, b) => b.clock - a.clock);
    const ids = others.map((other) => other.id);
    if (mine !== null) {
      ids.unshift(mine);
    }
    return { ids, mine };
  }

  // Why a record could not be stored: the storage is full (its quota is
  // spent), or the browser refuses the page any storage.
  function failureOf(error) {
    return error?.name === 'QuotaExceededError' || error?.name === 'NS_ERROR_DOM_QUOTA_REACHED'
      ? 'full'
      : 'refused';
  }

  // Keeps one game's record: the lines given to the game, each with where
  // it was given, the lines sent that the game has not come to, and how it
  // ended. save() stores it as it stands; the game is kept when it is over,
  // so that the finished game stays until the player starts another, and
  // drop() removes it then. A record that cannot be stored leaves the one
  // stored before as it was: a reload goes back to it, which is better than
  // a new game. save() returns the cause ('full' or 'refused') of the first
  // failure after a success (or since the game started), so that the page
  // says it once, and null otherwise. A record taken up starts with no line:
  // its replay gives them again, and its save writes them in this format.
  function keepRecord(build, clock, record = null, name = newName(), isStored = record !== null) {
    let { id, release } = name;
    const kept = {
      format: recordFormat,
      build,
      clock,
      lines: [],
      asks: [],
      kinds: '',
      proof: emptyProof,
    };
    let pending = [];
    // The hash's state at the last line; its text goes in the record.
    let proofState = null;
    function whole() {
      if (proofState !== null) {
        kept.proof = proofOf(proofState);
      }
      return pending.length > 0 ? { ...kept, pending } : kept;
    }
    // Whether a record of this game is stored (one taken up is), and
    // whether the last save failed.
    let stored = isStored;
    let failing = false;
    return {
      clock,
      // The game's name, for what the page keeps beside its record.
      get id() {
        return id;
      },
      // Whether a reload would find an earlier state of this game.
      hasStored: () => stored,
      // Whether a change to the stored item under this key, seen in another
      // tab's storage event, is a change to this record.
      isMine: (key) => key === recordKey(id),
      // Lines given to the game at the ask-th question, of the kind given,
      // with the state of the output's hash up to there.
      gave(lines, ask, kind, hashState) {
        for (const line of lines) {
          kept.lines.push(line);
          kept.asks.push(ask);
          kept.kinds += kindLetter(kind);
        }
        proofState = hashState;
      },
      // The lines the player has sent that the game has not come to yet.
      waiting(lines) {
        pending = lines;
      },
      endInput() {
        kept.inputEnded = true;
      },
      finish() {
        kept.ended = true;
        pending = [];
      },
      // The record as save() stores it, whether or not it is stored.
      record: () => ({ ...whole(), lines: [...kept.lines], asks: [...kept.asks] }),
      save() {
        try {
          const store = localStore();
          if (store === null) {
            throw new Error('no storage');
          }
          store.setItem(recordKey(id), JSON.stringify(whole()));
          stored = true;
          failing = false;
          return null;
        } catch (error) {
          const said = failing;
          failing = true;
          return said ? null : failureOf(error);
        }
      },
      // The game goes on under a new name, its record kept apart from now
      // on: another tab has written the record under the old name.
      rename() {
        release();
        ({ id, release } = newName());
        stored = false;
        return this.save();
      },
      // Drops the record and lets another tab have the lock.
      drop() {
        removeStored(recordKey(id));
        release();
      },
    };
  }

  return {
    // Finds the game this tab should play. Resolves to { keeper, record,
    // dropped }: the keeper of the game's record, the record to replay or
    // null for a new game, and whether a record was found and dropped.
    async claim(build) {
      const store = localStore();
      let dropped = false;
      if (store !== null) {
        const { ids, mine } = candidateIds(store);
        for (const id of ids) {
          // A reload may start before the page it replaces lets go of its
          // lock.
          let release = () => {};
          if (locks) {
            release = await takeLock(id, id === mine ? 3000 : 0);
            if (release === null) {
              continue;
            }
          }
          // Without locks, a game another tab left is taken up all the
          // same, so that the games of closed tabs do not pile up until the
          // storage is full; should that tab still be open, the first of the
          // two to save makes the other go on under a name of its own.
          const record = checkRecord(store.getItem(recordKey(id)));
          if (record !== null) {
            sessionSet(tabKey, id);
            return { keeper: keepRecord(build, record.clock, record, { id, release }), record, dropped };
          }
          dropped = store.getItem(recordKey(id)) !== null;
          removeStored(recordKey(id));
          release();
          break;
        }
      }
      return { keeper: this.newKeeper(build), record: null, dropped };
    },
    // The keeper of a new game's record, with a clock reading of its own
    // to start from.
    newKeeper: (build) => keepRecord(build, Date.now()),
    // The keeper of a game brought from elsewhere (a saved game, one of
    // Your games) as this tab's, its record stored at once under a new
    // name: a reload finds it before its first new line.
    adopt(build, record) {
      const name = newName();
      let stored = false;
      try {
        localStore()?.setItem(recordKey(name.id), JSON.stringify(record));
        stored = localStore() !== null;
      } catch {
        // Played all the same; the page says so at its first save.
      }
      return keepRecord(build, record.clock, record, name, stored);
    },
    folder,
  };
}
