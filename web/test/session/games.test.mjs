// A player's games beyond the tab, with the page's session played under
// node against the site's own game: a game over kept in Your games, a game
// given up, a game another version cannot continue, a game opened from
// elsewhere and played on, and a game replayed to be watched, an answer or
// a turn at a time. SITE_DIR names the built site.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { packGame } from '../../gamecode.js';
import { makeGameFile, readGameFile } from '../../gamefile.js';
import { createGamesStore, toPlayOn } from '../../games.js';
import { checkRecord, createRecordStore } from '../../record.js';
import { createSession, notices } from '../../session.js';
import { createWatchedGame, replayToWatch } from '../../watch.js';
import { memoryStorage, pollUntil } from '../memory_storage.mjs';
import { playAdvisedUnderNode } from './advised.mjs';

const site = process.env.SITE_DIR;
const createTarnhold = createRequire(import.meta.url)(join(site, 'tarnhold.js'));
const gameCode = WebAssembly.compile(readFileSync(join(site, 'tarnhold.wasm')));
const clock = 1e12;

// A tab of a browser whose local storage is given: the session, with Your
// games, and a view that writes down the screen's text, what was said, the
// phase, and a game offered as a file.
function openTab({ local = memoryStorage(), build = 'b1', game = createTarnhold } = {}) {
  const view = { text: '', said: [], phase: null, offered: null };
  const games = createGamesStore({ local: () => local, folder: '/site/' });
  const session = createSession({
    view: {
      start: () => {
        view.text = '';
      },
      phase: (phase) => {
        view.phase = phase;
      },
      output: (text) => {
        view.text += text;
      },
      echo: (line) => {
        view.text += `${line}\n`;
      },
      replayed: () => {},
      shown: ({ text }) => {
        view.text = text;
      },
      asked: () => {},
      ended: () => {},
      failed: () => {},
      say: (text) => view.said.push(text),
      offerGame: (listing, record) => {
        view.offered = { listing, record };
      },
    },
    store: createRecordStore({ local: () => local, session: () => memoryStorage(), locks: null, folder: '/site/' }),
    games,
    build,
    createGame: game,
    gameCode,
  });
  const settled = () => pollUntil(() => ['reading', 'key', 'ended', 'failed'].includes(view.phase));
  return {
    view,
    session,
    games,
    local,
    async start() {
      const realNow = Date.now;
      Date.now = () => clock;
      try {
        await session.start();
      } finally {
        Date.now = realNow;
      }
      await settled();
    },
    settled,
    async send(...lines) {
      assert.ok(session.send(lines), `${lines} not taken`);
      view.phase = 'sent';
      await settled();
    },
    // Until Your games hold this many.
    listed: (count) => pollUntil(() => games.list().length === count),
  };
}

// Score mode, every turn ended at once, until the people are gone and the
// game waits for its last key.
async function toLastKey(tab) {
  await tab.send('2', '');
  for (let turn = 0; tab.view.phase !== 'key'; turn += 1) {
    assert.ok(turn < 100, 'the game did not end');
    await tab.send('', 'z');
  }
}

test('a game over is kept in Your games as it ended, once, through a reload and Play again', async () => {
  const tab = openTab();
  await tab.start();
  await toLastKey(tab);
  assert.deepEqual(tab.games.list(), [], 'listed before its end');
  await tab.send('x');
  await tab.listed(1);
  const [{ key, listing }] = tab.games.list();
  const { result } = tab.session;
  assert.equal(result.mode, 1);
  const { record } = tab.session.game();
  assert.deepEqual({ ...listing, saved: 0 },
    { saved: 0, how: 'finished', turn: tab.session.turn, answers: record.lines.length, result });
  const kept = await tab.games.read(key);
  assert.deepEqual(kept.record, checkRecord(JSON.stringify(record)));
  assert.equal(kept.record.ended, true);

  const reloaded = openTab({ local: tab.local });
  await reloaded.start();
  assert.equal(reloaded.view.phase, 'ended');
  reloaded.session.playAgain();
  await reloaded.settled();
  assert.deepEqual(reloaded.games.list().map((game) => game.key), [key]);
  // The input ended by the player is a game given up.
  await reloaded.send('2', '', '', 'v');
  reloaded.session.endInput();
  await pollUntil(() => reloaded.view.phase === 'ended');
  await reloaded.listed(2);
  assert.deepEqual(reloaded.games.list()[0].listing.how, 'gaveUp');
});

test('New game gives the game up, kept in Your games, from which it plays on as the same game', async () => {
  const lines = ['2', '', '', 'h', '2', 'y', 'z', '', 'm 1 y'];
  const tab = openTab();
  await tab.start();
  for (const line of lines) await tab.send(line);
  const before = tab.view.text;
  await tab.session.newGame();
  await tab.settled();
  assert.ok(tab.view.text.startsWith('>>TARNHOLD') && !tab.view.text.includes('MINE'), 'no new game');
  assert.deepEqual(tab.view.said.slice(-1), [notices.gaveUp]);
  const [{ key, listing }] = tab.games.list();
  assert.deepEqual({ how: listing.how, turn: listing.turn, answers: listing.answers },
    { how: 'gaveUp', turn: 2, answers: lines.length });
  // The new game at its mode prompt, given up: nothing to keep.
  await tab.session.newGame();
  await tab.settled();
  assert.equal(tab.games.list().length, 1);

  // Played on: the game comes back where it was given up, and goes on as
  // the same game would have.
  const { record } = await tab.games.read(key);
  await tab.session.open(toPlayOn(record));
  await tab.settled();
  assert.equal(tab.view.text, before);
  assert.deepEqual(tab.view.said.slice(-1), [notices.opened]);
  await tab.send('v');
  const same = openTab();
  await same.start();
  for (const line of [...lines, 'v']) await same.send(line);
  assert.equal(tab.view.text, same.view.text);
  // Kept as this tab's game: a reload finds it.
  const reloaded = openTab({ local: tab.local });
  await reloaded.start();
  assert.equal(reloaded.view.text, same.view.text);
});

test('a game opened in place of one in play: the one in play is kept unfinished, the other plays on', async () => {
  const source = openTab();
  await source.start();
  for (const line of ['2', '', '', 'b 1 y', 'v']) await source.send(line);
  const file = await makeGameFile({ saved: 1, ...source.session.game().listing }, source.session.game().record);

  const tab = openTab({ build: 'another' });
  await tab.start();
  for (const line of ['1', '', '']) await tab.send(line);
  const { record } = await readGameFile(file);
  await tab.session.open(record);
  await tab.settled();
  assert.equal(tab.view.text, source.view.text);
  assert.deepEqual(tab.view.said.slice(-2), [notices.opened, notices.leftUnfinished]);
  const [left] = tab.games.list();
  assert.equal(left.listing.how, 'unfinished');
  assert.deepEqual((await tab.games.read(left.key)).record.lines, ['1', '', '']);
  await Promise.all([tab.send('h 2 y'), source.send('h 2 y')]);
  assert.equal(tab.view.text, source.view.text);
});

test('a record another version cannot continue is kept whole in Your games; without them it is offered', async () => {
  const first = openTab({ build: 'old' });
  await first.start();
  for (const line of ['2', '', '', 'v']) await first.send(line);
  // The record of a game whose last line met a question of another kind.
  const key = [...first.local.items.keys()].find((name) => name.startsWith('tarnhold-game-'));
  const stored = { ...JSON.parse(first.local.getItem(key)), kinds: 'neen' };
  first.local.setItem(key, JSON.stringify(stored));
  const other = openTab({ local: first.local, build: 'new' });
  await other.start();
  await other.listed(1);
  assert.deepEqual(other.view.said.slice(-1), [notices.inYourGames]);
  assert.ok(other.view.text.endsWith("number of the mode you'd like to play: "), 'no new game');
  const [{ key: listed, listing }] = other.games.list();
  assert.equal(listing.how, 'cannotContinue');
  assert.deepEqual((await other.games.read(listed)).record, checkRecord(JSON.stringify(stored)));
  assert.equal(other.local.getItem(key), null, 'the record is still the tab\'s');

  // Your games that cannot keep it: the game is offered as a file.
  const full = memoryStorage();
  full.setItem(key, JSON.stringify(stored));
  const refusing = openTab({ local: full, build: 'new' });
  refusing.games.keep = async () => false;
  await refusing.start();
  await pollUntil(() => refusing.view.offered !== null);
  assert.deepEqual(refusing.view.said.slice(-1), [notices.newVersion]);
  assert.deepEqual(refusing.view.offered.record, checkRecord(JSON.stringify(stored)));
});

test('a game Your games cannot keep, given up or replaced, is offered as a file once the next game is shown', async () => {
  const lines = ['2', '', '', 'v'];
  const replacing = {
    'New game': (tab) => tab.session.newGame(),
    'a game opened': async (tab) => {
      const { record } = tab.session.game();
      await tab.session.open(checkRecord(JSON.stringify({ ...record, lines: record.lines.slice(0, 2),
        asks: record.asks.slice(0, 2), kinds: record.kinds.slice(0, 2) })));
    },
  };
  for (const [name, replace] of Object.entries(replacing)) {
    const tab = openTab();
    tab.games.keep = async () => false;
    await tab.start();
    for (const line of lines) await tab.send(line);
    const { record } = tab.session.game();
    await replace(tab);
    await tab.settled();
    await pollUntil(() => tab.view.offered !== null);
    assert.deepEqual(tab.view.said.slice(-1), [notices.notListed], name);
    assert.deepEqual(tab.view.offered.record, record, name);
    assert.equal(tab.view.offered.listing.how, name === 'New game' ? 'gaveUp' : 'unfinished', name);
  }
});

// The game a tab plays, its record and its screen, as it stands.
async function playedGame(lines, { end = false } = {}) {
  const tab = openTab();
  await tab.start();
  for (const line of lines) await tab.send(line);
  if (end) await toLastKey(tab);
  return { tab, record: tab.session.game().record };
}

const watch = (record, game = createTarnhold) => replayToWatch({ record, createGame: game, gameCode });

test('a game replayed to watch shows each answer and its reply, and each turn, as it was played', async () => {
  const lines = ['2', '', '', 'h', '2', 'y', 'z', '', 'b 1 y', 'z', ''];
  const { tab, record } = await playedGame(lines);
  const replayed = await watch(record);
  assert.equal(replayed.fits, true);
  assert.equal(replayed.exact, true);
  assert.equal(replayed.over, false);
  assert.equal(replayed.text, tab.view.text);
  assert.deepEqual(replayed.steps.map((step) => step.line), lines);
  assert.deepEqual(replayed.turns.map((begun) => begun.turn), [1, 2, 3]);
  for (const { turn, at } of replayed.turns) assert.ok(replayed.text.startsWith(`\n>>TURN ${turn} `, at), `turn ${turn}`);

  const watched = createWatchedGame(replayed);
  assert.equal(watched.last, lines.length);
  assert.ok(watched.shown(0).endsWith("number of the mode you'd like to play: "));
  assert.equal(watched.shown(watched.last), tab.view.text);
  // Each step adds the answer, echoed, and the reply up to the next
  // question; the steps make the whole.
  let built = watched.shown(0);
  for (let place = 1; place <= watched.last; place += 1) {
    const { line, added, reply } = watched.step(place);
    assert.equal(line, lines[place - 1]);
    assert.equal(added, `${line}\n${reply}`);
    built += added;
    assert.equal(built, watched.shown(place));
  }
  assert.ok(watched.step(5).reply.startsWith('Commit 2 workers'), watched.step(5).reply);
  // By turn: each turn's beginning is in view where it is placed, and back
  // and on go from turn to turn.
  const turnPlaces = [1, 2, 3].map((turn) => watched.placeOfTurn(turn));
  assert.deepEqual(turnPlaces, [2, 7, 10]);
  for (const [index, place] of turnPlaces.entries()) {
    assert.ok(watched.shown(place).includes(`>>TURN ${index + 1} `));
    assert.ok(!watched.shown(place - 1).includes(`>>TURN ${index + 1} `));
    assert.equal(watched.turnAt(place), index + 1);
  }
  assert.equal(watched.placeOfTurn(4), null);
  const cases = [
    // place, turn back, turn on
    [0, 0, 2], [1, 0, 2], [2, 0, 7], [5, 2, 7], [7, 2, 10], [8, 7, 10], [10, 7, 11], [11, 10, 11],
  ];
  for (const [place, back, on] of cases) {
    assert.deepEqual([watched.turnBack(place), watched.turnOn(place)], [back, on], `at ${place}`);
  }
});

test('a finished game replays to its end and its result; one in another version\'s words is not exact; one that plays otherwise shows nothing', async () => {
  const { tab } = await playedGame([]);
  await toLastKey(tab);
  await tab.send('x');
  const { record } = tab.session.game();
  const replayed = await watch(record);
  assert.deepEqual({ fits: replayed.fits, exact: replayed.exact, over: replayed.over },
    { fits: true, exact: true, over: true });
  assert.deepEqual(replayed.result, tab.session.result);
  assert.equal(replayed.text, tab.view.text);

  const reworded = (module) => {
    const write = module.tarnholdWrite;
    return createTarnhold({
      ...module,
      tarnholdWrite: (bytes) => write(new TextEncoder().encode(new TextDecoder().decode(bytes)
        .replace('Welcome to TARNHOLD!', 'Welcome, ruler!'))),
    });
  };
  const inOtherWords = await watch(record, reworded);
  assert.deepEqual({ fits: inOtherWords.fits, exact: inOtherWords.exact }, { fits: true, exact: false });
  assert.equal(inOtherWords.text, replayed.text.replace('Welcome to TARNHOLD!', 'Welcome, ruler!'));

  const otherwise = [
    { ...record, kinds: `n${record.kinds.slice(1)}`.replace(/^n(.)/, 'nl') },
    { ...record, asks: record.asks.map((ask, at) => (at === 3 ? ask + 1 : ask)) },
    { ...record, lines: [...record.lines, 'z'], asks: [...record.asks, record.asks.at(-1) + 1], kinds: `${record.kinds}l`, ended: false },
  ];
  for (const [at, changed] of otherwise.entries()) {
    assert.deepEqual(await watch(changed), { fits: false }, `change ${at}`);
  }
});

test('a whole game of 100 turns played as the rules advise packs into a link of a few hundred characters', async () => {
  const { record, listing, text } = await playAdvisedUnderNode(site);
  assert.equal(listing.result.turns, 100);
  assert.ok(record.lines.length > 1000, `${record.lines.length} answers`);
  const code = await packGame(record);
  const file = await makeGameFile({ saved: Date.now(), ...listing }, record);
  console.log(`# ${record.lines.length} answers: a link's code of ${code.length} characters, a file of ${file.length} bytes`);
  assert.ok(code.length < 8000 - 100, `a code of ${code.length} characters`);
  assert.ok(file.length < 64 * 1024 / 4, `a file of ${file.length} bytes`);
  const replayed = await watch((await readGameFile(file)).record);
  assert.equal(replayed.text, text);
  assert.deepEqual(replayed.turns.map((begun) => begun.turn), Array.from({ length: 100 }, (_, at) => at + 1));
});
