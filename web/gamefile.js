// A saved game: the file Save game gives and Open game takes, which is also
// how the browser keeps each of Your games (games.js). It is JSON text:
//
//   { "tarnhold": "game", "format": 1, "saved": 1735732800000,
//     "how": "finished", "turn": 100, "answers": 1663,
//     "result": { "mode": 1, "turns": 100, "people": 103, "score": 3036,
//                 "goalLevel": 0, "name": "Bree" },
//     "game": "H4sIAAAAAAAA..." }
//
// "tarnhold": "game" says what it is, format the version of this layout;
// saved is when it was saved (milliseconds since 1970); how, turn, answers
// and result say what the page lists: how the game stood (see hows), the
// turn it had come to, the answers given, and the game's result once it is
// over (as the game tells it: mode 0 goal-based or 1 score, the turns
// played, the people left, the score, the goal level, the settlement's
// name), or null. game is the game itself: its record as gamecode.js packs
// it, with the clock it started at and every answer, which brings it back
// by playing it again. The listing is only for listing: a game opened is
// replayed, and the game says where it stands. docs/games.md describes it.
//
// Nothing here touches the page.

import { codeRefusals, packGame, unpackGame } from './gamecode.js';

export const fileMarker = 'game';
export const fileFormat = 1;

// How a game stood when it was saved or listed: in play; over (its result
// told); given up, by New game or by ending the input; left unfinished when
// another game took its place; or a game this version could not continue.
export const hows = ['playing', 'finished', 'gaveUp', 'unfinished', 'cannotContinue'];

// What the page says of a file it will not open, by why; the game on screen
// goes on.
export const fileRefusals = {
  notGame: 'That file is not a saved TARNHOLD game, so it was not opened: your game goes on.',
  damaged: 'That saved game is damaged (changed or cut short), so it was not opened: your game goes on.',
  unknown: 'That saved game was made by a newer version of TARNHOLD, which this page does not know, ' +
    'so it was not opened: your game goes on.',
};

const resultNumbers = ['mode', 'turns', 'people', 'score', 'goalLevel'];

function isResult(result) {
  return result === null || (typeof result === 'object' && typeof result.name === 'string' &&
    resultNumbers.every((name) => Number.isSafeInteger(result[name])));
}

function isCount(number) {
  return Number.isSafeInteger(number) && number >= 0;
}

// The listing, as the file or the browser keeps it, checked: the fields
// above but game, or null.
export function checkListing(listing) {
  if (listing === null || typeof listing !== 'object' || !hows.includes(listing.how) ||
      !Number.isFinite(listing.saved) || !isCount(listing.turn) || !isCount(listing.answers) ||
      !isResult(listing.result ?? null)) {
    return null;
  }
  const { saved, how, turn, answers } = listing;
  return { saved, how, turn, answers, result: listing.result ?? null };
}

// The saved game as an object: the listing given ({ saved, how, turn,
// result }) and the record. answers are the record's lines.
export async function makeSavedGame({ saved, how, turn, result }, record) {
  return {
    tarnhold: fileMarker,
    format: fileFormat,
    saved,
    how,
    turn,
    answers: record.lines.length,
    result: result ?? null,
    game: await packGame(record),
  };
}

// The file's text of a saved game: a field a line.
export function gameFileText(saved) {
  return `{\n${Object.entries(saved).map(([name, value]) => `  ${JSON.stringify(name)}: ${JSON.stringify(value)}`)
    .join(',\n')}\n}\n`;
}

// The file's text of a game, from its listing and its record.
export async function makeGameFile(listing, record) {
  return gameFileText(await makeSavedGame(listing, record));
}

// The name a saved game's file is offered under, by the day it was saved.
export function gameFileName(saved) {
  const day = new Date(saved);
  const two = (number) => String(number).padStart(2, '0');
  return `tarnhold-game-${day.getFullYear()}-${two(day.getMonth() + 1)}-${two(day.getDate())}.json`;
}

// A saved game read from its object: { listing, record, code }, or
// { refused } with a key of fileRefusals.
export async function readSavedGame(saved) {
  if (saved === null || typeof saved !== 'object' || saved.tarnhold !== fileMarker) {
    return { refused: 'notGame' };
  }
  if (!Number.isSafeInteger(saved.format) || saved.format < 1) {
    return { refused: 'damaged' };
  }
  if (saved.format > fileFormat) {
    return { refused: 'unknown' };
  }
  const listing = checkListing(saved);
  if (listing === null || typeof saved.game !== 'string') {
    return { refused: 'damaged' };
  }
  const unpacked = await unpackGame(saved.game);
  if (unpacked.refused) {
    return { refused: unpacked.refused === codeRefusals.unknown ? 'unknown' : 'damaged' };
  }
  return { listing, record: unpacked.record, code: saved.game };
}

// A file's text read: as readSavedGame. A text that does not parse is a
// saved game cut short when it begins as one, and no saved game otherwise.
export async function readGameFile(text) {
  let saved;
  try {
    saved = JSON.parse(text);
  } catch {
    const begins = /^\s*\{\s*"tarnhold"\s*:\s*"game"/.test(text);
    return { refused: begins ? 'damaged' : 'notGame' };
  }
  return readSavedGame(saved);
}
