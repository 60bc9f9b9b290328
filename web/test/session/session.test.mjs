// The page's game session played under node, against the site's own game
// (tarnhold.js and tarnhold.wasm as the page loads them), with a view that
// only writes down what it is told and storage in memory. The clock the game
// seeds its draws from is the native tests' own, so that a game repeats.
// SITE_DIR names the built site.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { createRecordStore } from '../../record.js';
import { createSession, notices } from '../../session.js';
import { memoryStorage, pollUntil } from '../memory_storage.mjs';

const site = process.env.SITE_DIR;
const createTarnhold = createRequire(import.meta.url)(join(site, 'tarnhold.js'));
const gameCode = WebAssembly.compile(readFileSync(join(site, 'tarnhold.wasm')));
const clockSeconds = Number(/FIXED_CLOCK_DEFAULT (\d+)/
  .exec(readFileSync(new URL('../../../tests/fixed_clock.h', import.meta.url), 'utf8'))[1]);
const prompts = Object.fromEntries(readFileSync(new URL('../../../tests/prompts.txt', import.meta.url), 'utf8')
  .split('\n').map((line) => /^(\w+) "(.*)"$/.exec(line)).filter(Boolean).map(([, name, text]) => [name, text]));

// A browser's tab: its storage (the local storage may be another tab's
// too), and the page's session in it, with a view that writes down what it
// is told: the screen's text, what was said, and the kinds of answer asked.
function openTab({ local = memoryStorage(), build = 'b1', game = createTarnhold, clock = clockSeconds } = {}) {
  const view = {
    text: '',
    replayedText: '',
    played: '',
    said: [],
    asked: [],
    echoed: [],
    offered: null,
    phase: null,
    ended: false,
    failed: false,
    start() {
      this.text = '';
      this.replayedText = '';
      this.played = '';
      this.ended = false;
    },
    output(text) {
      this.text += text;
      this.played += text;
    },
    echo(line, kind) {
      this.text += `${line}\n`;
      this.echoed.push([line, kind]);
    },
    replayed(text) {
      this.replayedText += text;
    },
    shown({ text }) {
      this.text = text;
    },
    asked_(kind) {
      this.asked.push(kind);
    },
    say(text) {
      this.said.push(text);
    },
    offerGame(listing, record) {
      this.offered = record.lines;
    },
  };
  const session = createSession({
    view: {
      ...view,
      start: (record) => view.start(record),
      phase: (phase) => {
        view.phase = phase;
      },
      output: (text) => view.output(text),
      replayed: (text) => view.replayed(text),
      echo: (line, kind) => view.echo(line, kind),
      shown: (shown) => view.shown(shown),
      asked: (kind) => view.asked_(kind),
      ended: () => {
        view.ended = true;
      },
      failed: () => {
        view.failed = true;
      },
      say: (text) => view.say(text),
      offerGame: (listing, record) => view.offerGame(listing, record),
    },
    store: createRecordStore({ local: () => local, session: () => memoryStorage(), locks: null, folder: '/site/' }),
    build,
    createGame: game,
    gameCode,
  });
  const realNow = Date.now;
  return {
    view,
    session,
    local,
    async start() {
      Date.now = () => clock * 1000;
      try {
        await session.start();
      } finally {
        Date.now = realNow;
      }
      await this.settled();
    },
    // Until the game waits for the player, or is over or failed.
    settled() {
      return pollUntil(() => ['reading', 'key', 'ended', 'failed'].includes(view.phase));
    },
    async send(...lines) {
      assert.ok(session.send(lines), `${lines} not taken`);
      view.phase = 'sent';
      await this.settled();
    },
    record() {
      const key = [...local.items.keys()].find((name) => name.startsWith('tarnhold-game-'));
      return key === undefined ? null : JSON.parse(local.getItem(key));
    },
  };
}

test('a new game asks, takes each line as the game reads it, and keeps it', async () => {
  const tab = openTab();
  await tab.start();
  assert.ok(tab.view.text.startsWith('>>TARNHOLD\n') && tab.view.text.endsWith(prompts.mode));
  assert.deepEqual(tab.view.asked, ['number']);
  await tab.send('2');
  await tab.send('');
  await tab.send('', 'b 1 y');
  assert.ok(tab.view.text.endsWith(prompts.command));
  assert.ok(tab.view.text.includes(`${prompts.begin}\n`), 'the empty line is not echoed at its question');
  assert.ok(tab.view.text.includes(`${prompts.command}b 1 y\n`));
  assert.deepEqual(tab.view.asked, ['number', 'enter', 'enter', 'letter']);
  const record = tab.record();
  assert.deepEqual({ ...record, proof: typeof record.proof },
    { format: 3, build: 'b1', clock: clockSeconds * 1000, lines: ['2', '', '', 'b 1 y'], asks: [1, 3, 4, 5],
      kinds: 'neel', proof: 'string' });
});

test('a kept record comes back as it was, at the same question, and plays on as the same game', async () => {
  const lines = ['2', '', '', 'b', '1', 'y', 'h 2 y', 'z', '', 'v'];
  const first = openTab();
  await first.start();
  for (const line of lines) await first.send(line);
  const again = openTab({ local: first.local });
  await again.start();
  assert.equal(again.view.text, first.view.text);
  assert.deepEqual(again.view.said, [notices.replaying, notices.kept]);
  assert.deepEqual(again.view.asked, ['letter'], 'a replay asks the player only where it stands');
  assert.equal(again.view.replayedText, first.view.played, 'the replay\'s output is not told as the game wrote it');
  assert.equal(again.view.played, '', 'the replay\'s output is told as played');
  await first.send('m 1 y');
  await again.send('m 1 y');
  assert.equal(again.view.text, first.view.text);
  assert.deepEqual(again.record(), first.record());
});

test('lines sent at once go to the game one at a time, as if typed one by one', async () => {
  const lines = ['2', '', '', 'h', '2', 'y', 'v', 'v', 'z'];
  const typed = openTab();
  await typed.start();
  for (const line of lines) await typed.send(line);
  const pasted = openTab();
  await pasted.start();
  // Stored the moment they are sent, before the game has come to them.
  assert.ok(pasted.session.send(lines));
  assert.deepEqual(pasted.record().pending, lines);
  pasted.view.phase = 'sent';
  await pasted.settled();
  assert.equal(pasted.record().pending, undefined);
  assert.equal(pasted.view.text, typed.view.text);
  assert.deepEqual(pasted.record(), typed.record());
});

test('lines sent while a kept game loads never overwrite it, and go to the game once it is back', async () => {
  const first = openTab();
  await first.start();
  for (const line of ['2', '', '', 'v']) await first.send(line);
  const kept = first.record();
  const again = openTab({ local: first.local });
  await again.session.start();
  assert.equal(again.session.phase, 'starting');
  assert.ok(again.session.send(['b 1 y']));
  again.session.saveNow(); // as the page goes
  assert.deepEqual(again.record(), kept, 'the kept game overwritten');
  await pollUntil(() => again.record().lines.length === kept.lines.length + 1);
  await again.settled();
  assert.deepEqual(again.record().lines, [...kept.lines, 'b 1 y']);
  assert.equal(again.record().pending, undefined);
  assert.ok(again.view.text.includes(`${prompts.command}b 1 y\n`));
});

test('each line echoed says the kind of question it met, also among lines sent at once', async () => {
  const tab = openTab();
  await tab.start();
  await tab.send('2', '', '', 'b', '1', 'y', 'm 1 y');
  assert.deepEqual(tab.view.echoed, [['2', 'number'], ['', 'enter'], ['', 'enter'], ['b', 'letter'],
    ['1', 'number'], ['y', 'confirmation'], ['m 1 y', 'letter']]);
});

test('a record of another build comes back when its game asks the same, in its words; otherwise it goes', async () => {
  const first = openTab({ build: 'old' });
  await first.start();
  for (const line of ['2', '', '', 'v']) await first.send(line);
  // A version whose game words its first question otherwise.
  const reworded = (module) => {
    const write = module.tarnholdWrite;
    return createTarnhold({
      ...module,
      tarnholdWrite: (bytes) => write(new TextEncoder().encode(new TextDecoder().decode(bytes)
        .replace('Welcome to TARNHOLD!', 'Welcome, ruler!'))),
    });
  };
  const renewed = openTab({ local: first.local, game: reworded });
  await renewed.start();
  assert.equal(renewed.view.text, first.view.text.replace('Welcome to TARNHOLD!', 'Welcome, ruler!'));
  assert.deepEqual(renewed.view.said, [notices.replaying, notices.reworded]);
  assert.equal(renewed.record().build, 'b1', 'not stored anew');

  // The record of a game whose last line met a question of another kind.
  const record = first.record();
  first.local.setItem([...first.local.items.keys()][0], JSON.stringify({ ...record, kinds: 'neen' }));
  const other = openTab({ local: first.local, build: 'b2' });
  await other.start();
  assert.deepEqual(other.view.said, [notices.replaying, notices.newVersion]);
  assert.deepEqual(other.view.offered, ['2', '', '', 'v']);
  assert.ok(other.view.text.endsWith(prompts.mode), 'no new game');
  assert.equal(other.record(), null);
});

test('a failed save leaves the last record stored, is said once, and is said again after a success', async () => {
  const tab = openTab();
  await tab.start();
  await tab.send('2');
  const stored = tab.record();
  tab.local.full(true);
  await tab.send('');
  await tab.send('');
  assert.deepEqual(tab.record(), stored);
  assert.deepEqual(tab.view.said.filter((text) => text !== ''), [notices.full]);
  tab.local.full(false);
  await tab.send('v');
  tab.local.full(true);
  await tab.send('v');
  assert.deepEqual(tab.view.said.filter((text) => text !== ''), [notices.full, notices.full]);
  assert.deepEqual(tab.record().lines, ['2', '', '', 'v']);
});

test('the end: a line sent at the last key is that key, the finished game stays, and Play again starts anew', async () => {
  const tab = openTab();
  await tab.start();
  await tab.send('2', '');
  // Idle turns, each ended at once, until the people are gone.
  for (let turn = 0; tab.view.phase !== 'key'; turn += 1) {
    assert.ok(turn < 100, 'the game did not end');
    await tab.send('', 'z');
  }
  assert.ok(tab.view.text.endsWith(prompts.lastKey));
  // A line sent through the answer form with no key event.
  await tab.send('z');
  assert.equal(tab.view.phase, 'ended');
  assert.equal(tab.view.ended, true);
  const final = tab.view.text;
  const record = tab.record();
  assert.equal(record.ended, true);
  assert.equal(tab.session.send(['v']), false, 'a line taken past the end');

  const reloaded = openTab({ local: tab.local });
  await reloaded.start();
  assert.equal(reloaded.view.phase, 'ended');
  assert.equal(reloaded.view.text, final);
  assert.deepEqual(reloaded.view.said, [notices.replaying], 'a finished game said to go on');
  reloaded.session.playAgain();
  await reloaded.settled();
  assert.ok(reloaded.view.text.endsWith(prompts.mode));
  assert.equal(reloaded.record(), null, 'the finished game is still kept');
});

test('lines typed before the game asks, and the end of the input, are kept and come back', async () => {
  const tab = openTab();
  assert.equal(tab.session.takesLines(), false);
  const started = tab.session.start();
  await started;
  assert.ok(tab.session.send(['2', '', '']));
  tab.session.endInput();
  await pollUntil(() => tab.view.phase === 'ended');
  assert.ok(tab.view.text.includes('\nThe input has ended.\n'));
  const reloaded = openTab({ local: tab.local });
  await reloaded.start();
  assert.equal(reloaded.view.text, tab.view.text);
});
