// A player's games outside the game: the code that packs a game for a link,
// the file Save game writes and Open game reads, and Your games, kept in
// storage handed in, within their bound.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gzipSync } from 'node:zlib';
import {
  codeRefusals, codeVersion, fromBase64url, packGame, toBase64url, unpackGame, watchLink, watchedCode, withWatched,
} from '../../gamecode.js';
import { fileRefusals, gameFileName, makeGameFile, readGameFile } from '../../gamefile.js';
import { canPlayOn, createGamesStore, gameSummary, toPlayOn } from '../../games.js';
import { checkRecord } from '../../record.js';
import { memoryStorage } from '../memory_storage.mjs';

// A record as the page keeps it, of a game of some turns: lines typed one
// by one, each at the question after the last.
function recordOf(count, { clock = 1e12, build = 'b1', ...rest } = {}) {
  const lines = [];
  for (let at = 0; at < count; at += 1) lines.push(['', 'm', '1', 'y', 'h 2 y', 'z'][at % 6]);
  return checkRecord(JSON.stringify({
    format: 3, build, clock, lines, asks: lines.map((line, at) => 1 + 2 * at), kinds: 'e'.repeat(count),
    proof: 'p.1', ...rest,
  }));
}

test('a game packs into a code that unpacks to the same record, whatever it holds', async () => {
  const records = [
    recordOf(1),
    recordOf(3000),
    recordOf(40, { pending: ['h 2 y', 'z'], inputEnded: true }),
    recordOf(6, { ended: true }),
    // A name in any script, and a line as long as the page takes.
    recordOf(2, { lines: ['Ærøskøbing-東京-🏰', 'x'.repeat(4096)] }),
    // A record of an older format, placed by where each line was echoed.
    checkRecord(JSON.stringify({ format: 2, build: 'old', clock: 5, lines: ['2', ''], echoes: [40, 90], proof: 'p' })),
  ];
  for (const record of records) {
    const code = await packGame(record);
    assert.match(code, /^[A-Za-z0-9_-]+$/, 'not base64url');
    assert.deepEqual(await unpackGame(code), { record }, JSON.stringify(record).slice(0, 60));
  }
  // A long game's code is small: its questions' counts go as steps.
  assert.ok((await packGame(recordOf(3000))).length < 1000);
});

test('a code changed, cut short or made otherwise gives no game, and says why', async () => {
  const code = await packGame(recordOf(300));
  const flipped = (at) => code.slice(0, at) + (code[at] === 'A' ? 'B' : 'A') + code.slice(at + 1);
  const packed = (text) => toBase64url(gzipSync(text));
  const good = JSON.stringify({ tarnhold: codeVersion, ...recordOf(3) });
  const cases = {
    'a character changed in the middle': [flipped(Math.floor(code.length / 2)), codeRefusals.damaged],
    'a character changed in the checksum': [flipped(code.length - 8), codeRefusals.damaged],
    'cut short by a character': [code.slice(0, -1), codeRefusals.damaged],
    'cut short by half': [code.slice(0, code.length / 2), codeRefusals.damaged],
    'empty': ['', codeRefusals.damaged],
    'not base64url': [`${code.slice(0, 10)}+/${code.slice(12)}`, codeRefusals.damaged],
    'not gzip': [toBase64url(new TextEncoder().encode(good)), codeRefusals.damaged],
    'not JSON': [packed('{"tarnhold":1,'), codeRefusals.damaged],
    'not a game': [packed('{"tarnhold":1,"score":99999}'), codeRefusals.damaged],
    'no version': [packed(JSON.stringify(recordOf(3))), codeRefusals.damaged],
    'a later version': [packed(good.replace(`"tarnhold":${codeVersion}`, `"tarnhold":${codeVersion + 1}`)),
      codeRefusals.unknown],
  };
  for (const [name, [given, refused]] of Object.entries(cases)) {
    assert.deepEqual(await unpackGame(given), { refused }, name);
  }
  assert.equal((await unpackGame(packed(good))).record.lines.length, 3, 'the made-up code itself is good');
});

test('base64url carries any bytes, and refuses what is not it', () => {
  const bytes = new Uint8Array(70000).map((_, at) => (at * 7919) % 256);
  assert.deepEqual(fromBase64url(toBase64url(bytes)), bytes);
  for (const length of [0, 1, 2, 3]) {
    const some = bytes.subarray(0, length);
    assert.deepEqual(fromBase64url(toBase64url(some)), some, `${length} bytes`);
  }
  for (const text of ['a=b', 'ab cd', 'abcde', null]) assert.equal(fromBase64url(text), null, String(text));
});

test('the game to watch is one part of the fragment, beside the page\'s others', () => {
  const cases = [
    ['', null],
    ['#watch=abc', 'abc'],
    ['#tarnhold-test=%7B%7D&watch=abc', 'abc'],
    ['#watch=abc&tarnhold-test=%7B%7D', 'abc'],
    ['#tarnhold-test=%7B%7D', null],
    ['#watched=abc', null],
  ];
  for (const [hash, code] of cases) assert.equal(watchedCode(hash), code, hash);
  assert.equal(withWatched('#tarnhold-test=x', 'abc'), '#tarnhold-test=x&watch=abc');
  assert.equal(withWatched('#watch=old&tarnhold-test=x', 'abc'), '#tarnhold-test=x&watch=abc');
  assert.equal(withWatched('#tarnhold-test=x&watch=abc', null), '#tarnhold-test=x');
  assert.equal(withWatched('#watch=abc', null), '');
  assert.equal(watchLink('https://example.org/games/?a=1#tarnhold-test=x', 'abc'),
    'https://example.org/games/?a=1#watch=abc');
});

const finished = { mode: 1, turns: 100, people: 103, score: 3036, goalLevel: 0, name: 'Bree' };

test('a saved game\'s file holds the marker, its format, its listing and the game, and is read back', async () => {
  const record = recordOf(1663, { ended: true });
  const text = await makeGameFile({ saved: 1.7e12, how: 'finished', turn: 100, result: finished }, record);
  const file = JSON.parse(text);
  assert.deepEqual(Object.keys(file), ['tarnhold', 'format', 'saved', 'how', 'turn', 'answers', 'result', 'game']);
  assert.equal(file.tarnhold, 'game');
  assert.equal(file.format, 1);
  assert.equal(file.answers, 1663);
  assert.ok(text.length < 2000, `${text.length} bytes`);
  assert.deepEqual(await readGameFile(text), {
    listing: { saved: 1.7e12, how: 'finished', turn: 100, answers: 1663, result: finished },
    record,
    code: file.game,
  });
  assert.equal(gameFileName(new Date(2025, 2, 9, 23, 59).getTime()), 'tarnhold-game-2025-03-09.json');
});

test('a file that is not a game, is damaged or of a later format is refused, each with its reason', async () => {
  const text = await makeGameFile({ saved: 1.7e12, how: 'playing', turn: 3, result: null }, recordOf(30));
  const file = JSON.parse(text);
  const changed = (changes) => JSON.stringify({ ...file, ...changes });
  const cases = {
    'a transcript': ['>>TARNHOLD\n\nWelcome!\n', 'notGame'],
    'a record kept by the page': [JSON.stringify(recordOf(3)), 'notGame'],
    'empty': ['', 'notGame'],
    'JSON of another program': ['{"tarnhold": "city"}', 'notGame'],
    'cut short': [text.slice(0, text.length / 2), 'damaged'],
    'its game changed': [changed({ game: `${file.game.slice(0, 50)}A${file.game.slice(51)}` }), 'damaged'],
    'its game cut short': [changed({ game: file.game.slice(0, -4) }), 'damaged'],
    'no game': [changed({ game: undefined }), 'damaged'],
    'a listing that cannot be': [changed({ turn: -1 }), 'damaged'],
    'a result that cannot be': [changed({ result: { score: 'high' } }), 'damaged'],
    'no format': [changed({ format: undefined }), 'damaged'],
    'a later format': [changed({ format: 2 }), 'unknown'],
  };
  for (const [name, [given, refused]] of Object.entries(cases)) {
    assert.deepEqual(await readGameFile(given), { refused }, name);
    assert.ok(fileRefusals[refused].endsWith('your game goes on.'));
  }
});

// Your games over a storage, with a clock that moves a second a call.
function gamesOver(local, options = {}) {
  let time = 1.7e12;
  return createGamesStore({ local: () => local, folder: '/site/', now: () => (time += 1000), ...options });
}

const scoreResult = (score) => ({ ...finished, score });

test('Your games lists each game kept, newest first, with the best score marked', async () => {
  const games = gamesOver(memoryStorage());
  assert.deepEqual(games.list(), []);
  const kept = [
    ['a', 'finished', 100, scoreResult(900), 600],
    ['b', 'gaveUp', 12, null, 200],
    ['c', 'finished', 100, scoreResult(3036), 1663],
    ['d', 'finished', 57, { mode: 0, turns: 57, people: 0, score: 0, goalLevel: 2, name: 'BREE' }, 900],
    ['e', 'cannotContinue', 30, null, 500],
  ];
  for (const [id, how, turn, result, answers] of kept) {
    assert.equal(await games.keep({ id, how, turn, result, record: recordOf(answers, { clock: answers }) }), true, id);
  }
  const listed = games.list();
  assert.deepEqual(listed.map(({ listing }) => listing.how),
    ['cannotContinue', 'finished', 'finished', 'gaveUp', 'finished']);
  assert.deepEqual(listed.map(({ best }) => best), [false, false, true, false, false]);
  assert.deepEqual(listed.map(({ listing }) => listing.answers), [500, 900, 1663, 200, 600]);
  // Each is read back whole, and its file is the saved game kept.
  const read = await games.read(listed[2].key);
  assert.deepEqual(read.record, recordOf(1663, { clock: 1663 }));
  assert.equal(games.saved(listed[2].key).game, read.code);
  games.remove(listed[2].key);
  assert.deepEqual(games.list().map(({ best }) => best), [false, false, false, true]);
});

test('a game kept again under its name takes its place; the same game kept twice is listed once', async () => {
  const local = memoryStorage();
  const games = gamesOver(local);
  await games.keep({ id: 'a', how: 'gaveUp', turn: 3, result: null, record: recordOf(30) });
  await games.keep({ id: 'a', how: 'gaveUp', turn: 4, result: null, record: recordOf(40) });
  assert.deepEqual(games.list().map(({ listing }) => listing.turn), [4]);
  // The same game under another name (opened from its file, say).
  await games.keep({ id: 'b', how: 'gaveUp', turn: 4, result: null, record: recordOf(40) });
  assert.equal(games.list().length, 1);
  // Another folder's games, and the records of games in play, are not
  // Your games; a damaged item is left out.
  local.setItem('tarnhold-kept-/site/x/|c', local.getItem(games.list()[0].key));
  local.setItem('tarnhold-game-/site/|d', JSON.stringify(recordOf(3)));
  local.setItem('tarnhold-kept-/site/|e', '{"tarnhold":"game"');
  assert.equal(games.list().length, 1);
  assert.equal(createGamesStore({ local: () => local, folder: '/site/x/' }).list().length, 1);
});

// The characters one game of Your games takes, as kept.
async function keptSize(game) {
  const local = memoryStorage();
  await gamesOver(local).keep(game);
  return [...local.items].reduce((sum, [key, value]) => sum + key.length + value.length, 0);
}

const oneOf = (at, result = scoreResult(10 + at)) =>
  ({ id: `g${at}`, how: 'finished', turn: 100, result, record: recordOf(60, { clock: at }) });

test('Your games stay within their bound: the oldest go first, the best score stays, a game too large is not kept', async () => {
  const used = (local) => [...local.items].filter(([key]) => key.startsWith('tarnhold-kept-'))
    .reduce((sum, [key, value]) => sum + key.length + value.length, 0);
  const local = memoryStorage();
  // Room for four games, not five.
  const bound = Math.floor((await keptSize(oneOf(0))) * 4.5);
  const games = gamesOver(local, { bound });
  assert.equal(games.bound, bound);
  // The second game is the best score; then more than the bound holds.
  for (let at = 0; at < 8; at += 1) {
    assert.equal(await games.keep(oneOf(at, at === 1 ? scoreResult(5000) : undefined)), true, `g${at}`);
    assert.ok(used(local) <= bound, `g${at}: ${used(local)} characters`);
  }
  assert.deepEqual(games.list().map(({ key }) => key.split('|')[1]), ['g7', 'g6', 'g5', 'g1']);
  assert.equal(games.list().find(({ best }) => best).listing.result.score, 5000);
  // Larger than the whole bound: not kept, and nothing goes for it.
  let seed = 1;
  const noise = () => String.fromCharCode(33 + ((seed = (seed * 48271) % 2147483647) % 90));
  const lines = Array.from({ length: 4 }, () => Array.from({ length: 4096 }, noise).join(''));
  assert.equal(await games.keep({ ...oneOf(9), record: recordOf(4, { lines }) }), false);
  assert.equal(games.list().length, 4);
});

test('a full storage makes the oldest of Your games go, and a game that still does not fit is not kept', async () => {
  const local = memoryStorage({ quota: Math.floor((await keptSize(oneOf(0))) * 3.5) });
  const games = gamesOver(local);
  for (let at = 0; at < 5; at += 1) assert.equal(await games.keep(oneOf(at)), true);
  assert.deepEqual(games.list().map(({ key }) => key.split('|')[1]), ['g4', 'g3', 'g2']);
  // The site's storage full of something else: nothing of Your games left
  // to give way, so the game is not kept.
  assert.equal(await gamesOver(memoryStorage({ quota: 10 })).keep(oneOf(0)), false);
  // No storage at all.
  assert.equal(await createGamesStore({ local: () => null, folder: '/' }).keep(oneOf(0)), false);
  assert.deepEqual(createGamesStore({ local: () => { throw new Error('denied'); }, folder: '/' }).list(), []);
});

test('each game is said as the player would: its mode, how far it came, how it ended, its name', () => {
  const cases = [
    [{ how: 'finished', result: finished }, ['Score game', '100 turns', 'final score 3,036', 'Bree']],
    [{ how: 'finished', result: { ...finished, turns: 31, people: 0, score: 150, name: '' } },
      ['Score game', '31 turns', 'the people were gone, score 150']],
    [{ how: 'finished', result: { mode: 0, turns: 57, people: 0, score: 0, goalLevel: 3, name: 'BREE' } },
      ['Goal game', '57 turns', 'goal level 3 reached', 'the people were gone', 'BREE']],
    [{ how: 'gaveUp', turn: 12, result: null }, ['given up at turn 12']],
    [{ how: 'unfinished', turn: 40, result: null }, ['left unfinished at turn 40']],
    [{ how: 'cannotContinue', answers: 1234, result: null }, ['this version could not continue it (1,234 answers)']],
    [{ how: 'playing', turn: 0, result: null }, ['in play']],
  ];
  for (const [listing, said] of cases) assert.deepEqual(gameSummary({ turn: 0, answers: 0, ...listing }), said);
  assert.deepEqual(['playing', 'finished', 'gaveUp', 'unfinished', 'cannotContinue'].filter((how) => canPlayOn({ how })),
    ['playing', 'gaveUp', 'unfinished']);
  const ended = recordOf(6, { inputEnded: true, ended: true });
  assert.deepEqual(toPlayOn(ended), { ...ended, inputEnded: false, ended: false });
});
