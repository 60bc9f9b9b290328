// The record of the game being played, kept in the browser's local storage
// so that a reload, a tab closed and opened again, or a tab the browser
// discarded comes back to the same game. A record holds the clock reading
// the game started with, each line the player submitted, and where in the
// game's output each line was echoed: replayed from the start with that
// clock, the game writes the same output and draws the same numbers, and the
// echoes put back in their places make the same transcript. No state of the
// game is kept in any other form.
//
// A record also holds a proof of its game: a hash of the game's output up to
// the last line echoed. Another version of the game (any change to it, or to
// the compiler that built it) takes the record up, replays it, and goes on
// with it when its output up to there is the same: the player's game is the
// same game. Only a game that plays otherwise is dropped.
//
// Each game has a record of its own, and a tab holds a lock on the game it
// plays, so that two tabs never write one record. A tab remembers its game
// in its session storage, which survives a reload and a discard; a new tab
// takes up a record that no open tab holds. Where there are no locks (a
// page that is not secure), a new tab takes up the latest record all the
// same, and a tab that sees another write its record (a duplicated tab
// shares the session storage) goes on under a new name.

import { createScrollbackText } from './transcript.js';
import { longestLine } from './input.js';

// Records are kept apart by the folder the site is served from, as its
// service worker's caches are: two sites on one host never see each other's
// games. A folder's path ends with '/', and a game's name holds neither '/'
// nor '|', so that a key tells its folder whatever characters the folder's
// name holds (a folder 'a|b/' in 'a/' included).
function siteFolder() {
  return new URL('./', window.location.href).pathname;
}
const recordPrefix = () => `tarnhold-game-${siteFolder()}|`;
const recordKey = (id) => recordPrefix() + id;
const gameName = /^[0-9A-Za-z-]+$/;

// The name of this folder's game the key keeps, or null.
function gameOfKey(key) {
  if (key === null || !key.startsWith(recordPrefix())) {
    return null;
  }
  const id = key.slice(recordPrefix().length);
  return gameName.test(id) ? id : null;
}
const tabKey = () => `tarnhold-tab-game ${siteFolder()}`;
// Records of the first format hold no proof, only the build that made
// them: another build takes one up when each line lies where the game
// waited for it in the replay, as it did when it was played.
const recordFormat = 2;

function localStore() {
  try {
    return window.localStorage;
  } catch {
    return null; // storage denied
  }
}

function sessionGet(key) {
  try {
    return window.sessionStorage.getItem(key);
  } catch {
    return null;
  }
}

function sessionSet(key, value) {
  try {
    window.sessionStorage.setItem(key, value);
  } catch {
    // Without session storage a reload finds the game as a new tab would.
  }
}

function newGameId() {
  if (window.crypto && typeof window.crypto.randomUUID === 'function') {
    return window.crypto.randomUUID();
  }
  return Math.random().toString(36).slice(2) + Math.random().toString(36).slice(2);
}

// A hash of the game's output, as it comes: value() is the hash of all of
// it so far, a short text. Not a secret, only a check that two outputs are
// the same.
export function createOutputHash() {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  return {
    add(text) {
      for (let at = 0; at < text.length; at += 1) {
        const code = text.charCodeAt(at);
        h1 = Math.imul(h1 ^ code, 2654435761);
        h2 = Math.imul(h2 ^ code, 1597334677);
      }
    },
    value() {
      const a = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
      const b = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
      return ((b >>> 0).toString(36)) + '.' + ((a >>> 0).toString(36));
    },
  };
}

// The record as stored, checked: { clock, lines, echoes, inputEnded, ended,
// proof, build }, or null when it is not a record this page can replay.
// inputEnded tells that the player ended the input after the last line,
// ended that the game is over: its last key was pressed. proof is the hash
// of the output up to the last echo (null in a record of the first format);
// build the build that stored it.
export function checkRecord(stored) {
  let record;
  try {
    record = JSON.parse(stored);
  } catch {
    return null;
  }
  if (record === null || typeof record !== 'object' ||
      !(record.format === recordFormat ? typeof record.proof === 'string' : record.format === 1) ||
      typeof record.build !== 'string' || !Number.isFinite(record.clock) ||
      !Array.isArray(record.lines) || !Array.isArray(record.echoes) ||
      record.lines.length !== record.echoes.length ||
      (record.lines.length === 0 && record.inputEnded !== true)) {
    return null;
  }
  let last = 0;
  for (let at = 0; at < record.lines.length; at += 1) {
    const line = record.lines[at];
    const echo = record.echoes[at];
    if (typeof line !== 'string' || line.includes('\n') || line.length > longestLine ||
        !Number.isSafeInteger(echo) || echo < last) {
      return null;
    }
    last = echo;
  }
  return {
    clock: record.clock,
    lines: record.lines,
    echoes: record.echoes,
    inputEnded: record.inputEnded === true,
    ended: record.ended === true,
    proof: record.format === recordFormat ? record.proof : null,
    build: record.build,
  };
}

// Rebuilds the transcript of a replayed game from its output, given as it
// comes: each recorded line is echoed where it was submitted, and only what
// the transcript keeps on screen is kept. The lines go to the game as they
// went when it was played: feed(input), called at each read of the game,
// gives it the lines submitted by then (those echoed where the output
// stands, or before), and ends the input after the last line if it was
// ended. finish() gives { text, dropped }, dropped the count
// of lines before the text, or null when the replay did not play as the
// record says: the game waited where no line was submitted, or its output
// up to the last echo is not the one the proof was made of.
export function rebuildTranscript({ lines, echoes, proof, inputEnded }) {
  const kept = createScrollbackText();
  const hash = createOutputHash();
  const proven = echoes.length > 0 ? echoes[echoes.length - 1] : 0;
  let shownProof = proven === 0 ? hash.value() : null;
  let output = 0; // characters of output so far
  let next = 0; // the next line to echo
  let given = 0; // the lines given to the game
  function addOutput(text) {
    if (output < proven) {
      hash.add(text.slice(0, proven - output));
      if (output + text.length >= proven) {
        shownProof = hash.value();
      }
    }
    let from = 0;
    while (next < lines.length && echoes[next] <= output + text.length) {
      const at = echoes[next] - output;
      kept.add(text.slice(from, at) + lines[next] + '\n');
      from = at;
      next += 1;
    }
    kept.add(text.slice(from));
    output += text.length;
  }
  return {
    addOutput,
    feed(input) {
      const due = [];
      while (given < lines.length && echoes[given] <= output) {
        due.push(lines[given]);
        given += 1;
      }
      if (due.length > 0) {
        input.addLines(due);
      }
      if (given === lines.length && inputEnded && !input.ended) {
        input.end();
      }
    },
    finish() {
      addOutput('');
      const plays = given === lines.length && next === lines.length &&
        (proof === null || proof === shownProof);
      return plays ? { text: kept.text(), dropped: kept.dropped() } : null;
    },
  };
}

// Holds the named lock until release() is called or the page goes away.
// Resolves to release(), or to null when the lock is not had in time.
function takeLock(name, waitMs) {
  return new Promise((resolve) => {
    const options = waitMs > 0 ? { signal: AbortSignal.timeout(waitMs) } : { ifAvailable: true };
    navigator.locks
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

// The games to try, this tab's own first, then the latest started. A tab
// that has a game of its own with no record yet (a new game before its
// first line, after Play again mostly) tries none: its game is the new one.
function candidateIds(store) {
  const mine = sessionGet(tabKey());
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

// Finds the game this tab should play. Resolves to { keeper, record,
// dropped }: the keeper of the game's record, the record to replay or null
// for a new game, and whether a record was found and dropped.
export async function claimRecord(build) {
  const store = localStore();
  const haveLocks = Boolean(navigator.locks);
  let dropped = false;
  if (store !== null) {
    const { ids, mine } = candidateIds(store);
    for (const id of ids) {
      // A reload may start before the page it replaces lets go of its lock.
      let release = () => {};
      if (haveLocks) {
        release = await takeLock(id, id === mine ? 3000 : 0);
        if (release === null) {
          continue;
        }
      }
      // Without locks, a game another tab left is taken up all the same, so
      // that the games of closed tabs do not pile up until the storage is
      // full; should that tab still be open, the first of the two to save
      // makes the other go on under a name of its own.
      const record = checkRecord(store.getItem(recordKey(id)));
      if (record !== null) {
        sessionSet(tabKey(), id);
        return { keeper: keepRecord(build, record.clock, record, { id, release }), record, dropped };
      }
      dropped = store.getItem(recordKey(id)) !== null;
      removeStored(recordKey(id));
      release();
      break;
    }
  }
  return { keeper: startRecord(build), record: null, dropped };
}

// The keeper of a new game's record, with a clock reading of its own to
// start from.
export function startRecord(build) {
  return keepRecord(build, Date.now());
}

// A new name for a game, held by this tab: the tab's session storage
// remembers it, and its lock (where the browser has Web Locks) tells other
// tabs that it is taken. The game starts without waiting for the lock:
// nobody else knows its name, and it has no record to take before its first
// line, long after the lock is held. Returns { id, release }.
function newName() {
  const id = newGameId();
  const held = navigator.locks ? takeLock(id, 0) : Promise.resolve(null);
  sessionSet(tabKey(), id);
  return { id, release: () => held.then((release) => release?.()) };
}

function removeStored(key) {
  try {
    localStore()?.removeItem(key);
  } catch {
    // Denied: there is nothing stored either.
  }
}

// Why a record could not be stored: the storage is full (its quota is
// spent), or the browser refuses the page any storage.
function failureOf(error) {
  return error?.name === 'QuotaExceededError' || error?.name === 'NS_ERROR_DOM_QUOTA_REACHED'
    ? 'full'
    : 'refused';
}

// Keeps one game's record: the lines submitted, each with where it was
// echoed, and how it ended. It is saved after each change, and kept when
// the game is over, so that the finished game stays until the player starts
// another; drop() removes it then. A record that cannot be stored leaves the
// one stored before as it was: a reload goes back to it, which is better
// than a new game. Each save is tried anew; a change returns the cause
// ('full' or 'refused') of the first failure after a success (or since the
// game started), so that the page says it once, and null otherwise.
// Without a name given, the game gets a new one.
function keepRecord(build, clock, record = { lines: [], echoes: [] }, name = newName()) {
  let { id, release } = name;
  const kept = {
    format: recordFormat,
    build,
    clock,
    lines: record.lines.slice(),
    echoes: record.echoes.slice(),
    // A record of the first format taken up has none until its next line.
    proof: record.proof ?? (record.lines.length === 0 ? createOutputHash().value() : null),
    ...(record.inputEnded && { inputEnded: true }),
    ...(record.ended && { ended: true }),
  };
  // Whether a record of this game is stored (one taken up is), and whether
  // the last save failed.
  let stored = record.lines.length > 0 || record.inputEnded === true;
  let failing = false;
  function save() {
    try {
      const store = localStore();
      if (store === null) {
        throw new Error('no storage');
      }
      kept.format = kept.proof === null ? 1 : recordFormat;
      store.setItem(recordKey(id), JSON.stringify(kept));
      stored = true;
      failing = false;
      return null;
    } catch (error) {
      const said = failing;
      failing = true;
      return said ? null : failureOf(error);
    }
  }
  return {
    clock,
    // Whether a reload would find an earlier state of this game.
    hasStored: () => stored,
    // Whether a change to the stored item under this key, seen in another
    // tab's storage event, is a change to this record.
    isMine: (key) => key === recordKey(id),
    // The game goes on under a new name, its record kept apart from now on:
    // another tab has written the record under the old name.
    rename() {
      release();
      ({ id, release } = newName());
      stored = false;
      return save();
    },
    // The lines submitted at once, all echoed where the output stands,
    // with the hash of the output up to there.
    add(lines, echo, proof) {
      for (const line of lines) {
        kept.lines.push(line);
        kept.echoes.push(echo);
      }
      kept.proof = proof;
      return save();
    },
    endInput() {
      kept.inputEnded = true;
      return save();
    },
    finish() {
      kept.ended = true;
      return save();
    },
    // Drops the record and lets another tab have the lock.
    drop() {
      removeStored(recordKey(id));
      release();
    },
  };
}
