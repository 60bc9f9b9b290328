// A player's games, in the engine named by ENGINE (chromium, firefox or
// webkit), through engine.mjs: a game saved in one browser and opened in a
// fresh one, files that are no game refused, a game finished and found in
// Your games after Play again and a reload, a game given up with New game,
// a link to watch a game opened in a fresh browser and stepped through, a
// link changed or cut refused, and a game continued by a rebuilt site or
// kept whole when it cannot be. Every page fails its test on an error or a
// Content-Security-Policy violation.
//
// Environment: as browser_test.mjs's.
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchEngine, serveSite } from './engine.mjs';
import {
  clockSeconds, endedText, focused, keptRecord, notice, prompts, recordKeys, state, submitAndWait, submitEach,
  toLastKey, transcript, until, waitFor,
} from './game.mjs';
import {
  announced, clickGameButton, newVersion, openFile, openPanel, savedFile, shows, watchPlace, watching, yourGames,
} from './games.mjs';
import { packGame, unpackGame } from '../gamecode.js';
import { readGameFile } from '../gamefile.js';
import { checkRecord } from '../record.js';

const engineName = process.env.ENGINE || 'chromium';
let engine;
let site;

before(async () => {
  site = await serveSite(process.env.SITE_DIR);
  engine = await launchEngine(engineName);
  console.log(`# ${engineName} ${engine.version}`);
});

after(async () => {
  await engine?.close();
  await site?.close();
});

// The contexts a test opened: one that fails leaves them open, and WebKit
// opens no other while one is.
const opened = new Set();

afterEach(async () => {
  for (const context of opened) await context.close();
  opened.clear();
});

// A fresh browser profile, with storage of its own, and a tab in it at the
// address given (with the test hook's options), once the page is ready.
async function freshTab(url = site.url, options = {}, ready = 'reading') {
  const context = await engine.newContext();
  opened.add(context);
  const tab = await context.newTab();
  await tab.goto(url, options);
  if (ready !== null) await waitFor(tab, ready);
  return {
    tab,
    async close() {
      assert.deepEqual(await tab.errors(), []);
      opened.delete(context);
      await context.close();
    },
  };
}

// The items of the site's storage that hold games: the records of games in
// play and Your games.
const gameItems = (tab) => tab.evaluate(() => Object.keys(localStorage)
  .filter((key) => key.startsWith('tarnhold-game-') || key.startsWith('tarnhold-kept-')));

const mode = prompts.mode;

test('a game saved in one browser is opened in a fresh one at the same question, and plays on the same', async () => {
  const lines = ['2', '', '', 'h', '2', 'y', 'v'];
  const first = await freshTab(site.url, { clock: clockSeconds });
  await submitEach(first.tab, lines);
  const shown = await transcript(first.tab);
  await openPanel(first.tab);
  const file = await savedFile(first.tab, () => first.tab.click('#game-save'));
  assert.match(file.name, /^tarnhold-game-\d{4}-\d\d-\d\d\.json$/);
  assert.ok(file.text.length < 64 * 1024, `${file.text.length} bytes`);
  assert.equal(JSON.parse(file.text).tarnhold, 'game');
  assert.equal(await first.tab.evaluate(() => document.getElementById('games-said').textContent),
    `Saved as ${file.name}.`);
  await first.tab.click('#games-close');
  await submitAndWait(first.tab, 'b 1 y');
  const playedOn = await transcript(first.tab);
  await first.close();

  // Another browser, with a game of its own in play, and its own clock.
  const second = await freshTab();
  await submitEach(second.tab, ['1', '']);
  const own = await keptRecord(second.tab);
  await openFile(second.tab, file.name, file.text);
  await shows(second.tab, shown, 'not back at the same question');
  await waitFor(second.tab, 'reading');
  assert.equal(await notice(second.tab), 'The game you opened goes on where it was saved. ' +
    'The game you were playing is kept in Your games, under Games, to play on later.');
  assert.equal(await focused(second.tab), 'line');
  await submitAndWait(second.tab, 'b 1 y');
  assert.equal(await transcript(second.tab), playedOn, 'the game opened played on otherwise');
  // The opened game is this tab's own now, and the one it replaced is in
  // Your games, unfinished.
  await second.tab.reload();
  await waitFor(second.tab, 'reading');
  assert.equal(await transcript(second.tab), playedOn);
  await openPanel(second.tab);
  const [left] = await yourGames(second.tab);
  assert.match(left.text, /: left unfinished at turn 1$/);
  assert.deepEqual(left.buttons, ['Watch', 'Play on', 'Save game', 'Share game', 'Remove']);
  const kept = await savedFile(second.tab, () => clickGameButton(second.tab, 0, 'Save game'));
  assert.deepEqual((await readGameFile(kept.text)).record.lines, own.record.lines);
  await second.close();
});

test('a file that is no game, is damaged or of a later format is refused with its reason; the game goes on untouched', async () => {
  const { tab, close } = await freshTab();
  await submitEach(tab, ['2', '', '']);
  await openPanel(tab);
  const file = JSON.parse((await savedFile(tab, () => tab.click('#game-save'))).text);
  await tab.click('#games-close');
  const files = [
    ['a transcript', 'Press enter to begin the game.\n', /^That file is not a saved TARNHOLD game/],
    ['cut short', JSON.stringify(file).slice(0, 200), /^That saved game is damaged \(changed or cut short\)/],
    ['its game changed', JSON.stringify({ ...file, game: file.game.replace(/^(.{40})./, (kept) => `${kept.slice(0, 40)}${kept[40] === 'A' ? 'B' : 'A'}`) }),
      /^That saved game is damaged/],
    ['a later format', JSON.stringify({ ...file, format: 2 }), /^That saved game was made by a newer version of TARNHOLD/],
  ];
  for (const [name, text, said] of files) {
    const shown = await transcript(tab);
    const { record } = await keptRecord(tab);
    await openFile(tab, 'game.json', text);
    await until(tab, () => document.getElementById('notice').textContent !== '');
    assert.match(await notice(tab), said, name);
    assert.match(await notice(tab), /your game goes on\.$/, name);
    assert.equal(await transcript(tab), shown, name);
    assert.equal(await state(tab), 'reading', name);
    assert.deepEqual((await keptRecord(tab)).record, record, name);
    // The next answer plays, and takes the notice away.
    await submitAndWait(tab, 'v');
    assert.equal(await notice(tab), '', name);
  }
  await close();
});

test('a game finished is in Your games after Play again and a reload, and is watched whole from there', async () => {
  const { tab, close } = await freshTab(site.url, { clock: clockSeconds });
  await toLastKey(tab);
  await tab.press('x');
  await waitFor(tab, 'ended');
  const final = await transcript(tab);
  // Play again at once: the game over is kept all the same.
  await tab.click('#again');
  await waitFor(tab, 'reading');
  await tab.reload();
  await waitFor(tab, 'reading');
  assert.ok((await transcript(tab)).endsWith(mode));
  await openPanel(tab);
  const [game] = await yourGames(tab);
  assert.match(game.text, /^Best score: .*: Score game, \d+ turns, the people were gone, score \d+$/);
  assert.equal(game.best, true);
  assert.deepEqual(game.buttons, ['Watch', 'Save game', 'Share game', 'Remove']);
  assert.match(await tab.evaluate(() => document.getElementById('games-kept').textContent),
    /^This browser (keeps your games for good|may clear your games .* Save game keeps a copy).* 1,000,000 characters/);

  // Watched: played again by the game, and shown to its end.
  await clickGameButton(tab, 0, 'Watch');
  assert.equal(await watching(tab), 'ready');
  assert.match(await notice(tab), /word for word as it was played/);
  await tab.click('#watch-end');
  const watchedWhole = final.slice(0, -endedText.length + prompts.lastKey.length + 1);
  await shows(tab, watchedWhole, 'not the game finished');
  assert.equal((await savedFile(tab, () => tab.click('#save'))).text, watchedWhole, 'Save transcript');
  assert.equal(await gameItems(tab).then((items) => items.filter((key) => key.startsWith('tarnhold-kept-')).length), 1);
  // Back to the game in play, as it was, on a page loaded anew.
  await tab.click('#watch-leave');
  await until(tab, () => document.body.dataset.state === 'reading' && document.body.dataset.watch === undefined);
  await waitFor(tab, 'reading');
  assert.ok((await transcript(tab)).endsWith(mode));
  await close();
});

test('New game asks first, then gives the game up into Your games and starts anew; the game plays on from there', async () => {
  const { tab, close } = await freshTab();
  await submitEach(tab, ['2', '', '', 'v']);
  const played = await transcript(tab);
  await openPanel(tab);
  await tab.click('#game-new');
  assert.equal(await focused(tab), 'give-up');
  await tab.click('#keep-playing');
  assert.equal(await focused(tab), 'game-new');
  assert.equal(await transcript(tab), played);
  // By keyboard: Enter on New game, then on the button that gives up.
  await tab.press('Enter');
  assert.equal(await focused(tab), 'give-up');
  await tab.press('Enter');
  await until(tab, (before) => document.getElementById('transcript').textContent !== before, [played]);
  await waitFor(tab, 'reading');
  assert.ok((await transcript(tab)).endsWith(mode), 'no new game');
  assert.equal(await notice(tab), 'The game you gave up is kept in Your games, under Games.');
  assert.equal(await focused(tab), 'line');
  assert.deepEqual(await recordKeys(tab), []);
  await openPanel(tab);
  const [given] = await yourGames(tab);
  assert.match(given.text, /: given up at turn 1$/);
  await clickGameButton(tab, 0, 'Play on');
  await shows(tab, played, 'the game given up did not come back');
  await waitFor(tab, 'reading');
  await openPanel(tab);
  assert.deepEqual(await yourGames(tab), [], 'the game played on is still listed');
  await close();
});

// A short game of two turns and more, played in a browser, and its link.
async function sharedGame() {
  const first = await freshTab(site.url, { clock: clockSeconds });
  await submitEach(first.tab, ['2', '', '', 'h', '2', 'y', 'z', '', 'b 1 y', 'z', '', 'v']);
  const whole = await transcript(first.tab);
  await openPanel(first.tab);
  await first.tab.click('#game-share');
  await until(first.tab, () => document.getElementById('game-link-said').textContent !== '');
  const link = await first.tab.evaluate(() => document.getElementById('game-link-text').value);
  assert.ok(link.startsWith(`${site.url}#watch=`), link);
  // Where the page may not copy, the link is selected for the player to.
  await first.tab.evaluate(() => {
    navigator.clipboard.writeText = () => Promise.reject(new Error('not allowed'));
  });
  await first.tab.click('#game-link-copy');
  await until(first.tab, () => document.getElementById('game-link-said').textContent.startsWith('Select the link'));
  assert.deepEqual(await first.tab.evaluate(() => {
    const field = document.getElementById('game-link-text');
    return [document.activeElement === field, field.selectionStart, field.selectionEnd === field.value.length];
  }), [true, 0, true]);
  await first.close();
  return { link, whole };
}

test('a link to watch a game opens in a fresh browser: forward, back, by turn, to the end, and played at a speed', async () => {
  const { link, whole } = await sharedGame();
  assert.ok(link.length < 2000, `${link.length} characters`);
  const { tab, close } = await freshTab(link, {}, null);
  assert.equal(await watching(tab), 'ready');
  assert.match(await notice(tab), /^Watching, not playing: TARNHOLD played this game again from its answers, word for word as it was played/);
  assert.equal(await watchPlace(tab), 'Answer 0 of 12');
  const upTo = (text) => whole.slice(0, whole.indexOf(text) + text.length);
  await shows(tab, upTo(mode), 'the start');
  // Forward: the answer and the reply, said once.
  await tab.press('ArrowRight');
  assert.equal(await watchPlace(tab), 'Answer 1 of 12');
  await shows(tab, upTo(prompts.begin), 'a step forward');
  assert.match(await announced(tab), /^Answer: 2\n[\s\S]*Press enter to begin the game\.$/);
  await tab.click('#watch-forward');
  await tab.click('#watch-forward');
  assert.equal(await watchPlace(tab), 'Answer 3 of 12, turn 1 of 3');
  await tab.click('#watch-back');
  assert.equal(await watchPlace(tab), 'Answer 2 of 12, turn 1 of 3');
  await shows(tab, upTo(prompts.menu), 'a step back');
  // By turn: to the next turn's first question, and back.
  await tab.press('PageDown');
  assert.equal(await watchPlace(tab), 'Answer 7 of 12, turn 2 of 3');
  await shows(tab, whole.slice(0, whole.indexOf(prompts.menu, whole.indexOf('>>TURN 2')) + prompts.menu.length), 'turn 2');
  await tab.click('#watch-turn-back');
  assert.equal(await watchPlace(tab), 'Answer 2 of 12, turn 1 of 3');
  await tab.evaluate(() => {
    const choice = document.getElementById('watch-turn');
    choice.value = '3';
    choice.dispatchEvent(new Event('change'));
  });
  assert.equal(await watchPlace(tab), 'Answer 10 of 12, turn 3 of 3');
  await tab.press('End');
  assert.equal(await watchPlace(tab), 'Answer 12 of 12, turn 3 of 3');
  await shows(tab, whole, 'the end');
  await tab.press('Home');
  await shows(tab, upTo(mode), 'the start again');
  // Played at a speed, to the end.
  await tab.evaluate(() => {
    document.getElementById('watch-speed').value = '20';
  });
  await tab.click('#watch-play');
  await until(tab, () => document.getElementById('watch-play').getAttribute('aria-pressed') === 'false' &&
    document.getElementById('watch-place').textContent.startsWith('Answer 12 '));
  await shows(tab, whole, 'played to the end');
  // Nothing of the watcher's own: no game kept, no game claimed.
  assert.deepEqual(await gameItems(tab), []);
  assert.deepEqual(await tab.evaluate(() => Object.keys(sessionStorage)), []);
  await close();
});

test('a link changed or cut short says so plainly and shows nothing', async () => {
  const { link } = await sharedGame();
  const code = link.slice(link.indexOf('#watch=') + 7);
  const flip = (at) => code.slice(0, at) + (code[at] === 'A' ? 'B' : 'A') + code.slice(at + 1);
  // A game changed and packed anew, its checksum whole: a hunt made a mine.
  const { record } = await unpackGame(code);
  const links = {
    'a game changed, its checksum made anew': await packGame({ ...record, lines: record.lines.with(3, 'm') }),
    'cut short': code.slice(0, -12),
    'cut to a third': code.slice(0, code.length / 3),
    'a character changed': flip(Math.floor(code.length / 2)),
    'nothing': '',
    'not a code': 'hello-there',
  };
  for (const [name, changed] of Object.entries(links)) {
    const { tab, close } = await freshTab(`${site.url}#watch=${changed}`, {}, null);
    assert.equal(await watching(tab), 'refused', name);
    assert.equal(await notice(tab), 'This link has been changed or cut short, so it holds no game to show.', name);
    assert.equal(await transcript(tab), '', name);
    assert.deepEqual(await tab.evaluate(() => ['watch-place', 'watch-forward', 'watch-save']
      .map((id) => document.getElementById(id).offsetHeight)), [0, 0, 0], name);
    assert.deepEqual(await gameItems(tab), [], name);
    await close();
  }
});

test('a game goes on in a rebuilt site\'s words; one a version cannot continue is kept whole in Your games', async () => {
  // The site served with a service worker that keeps nothing, so that each
  // load is of the files as served now.
  const folders = await serveSite(process.env.SITE_DIR);
  const keepsNothing = Buffer.from("'use strict';\n");
  const withoutWorker = (alter) => (path, bytes) => (path.endsWith('/sw.js') ? keepsNothing : alter(path, bytes));
  folders.alter = withoutWorker((path, bytes) => bytes);
  const { tab, close } = await freshTab(folders.url);
  await submitEach(tab, ['2', '', '', 'v']);
  const shown = await transcript(tab);

  folders.alter = withoutWorker(newVersion('reworded', true));
  await tab.reload();
  await waitFor(tab, 'reading');
  assert.equal(await transcript(tab), shown.replace('Press enter to begin', 'Press ENTER to begin'));
  assert.match(await notice(tab), /^Your game was kept: it goes on where you left it, in the words of this new version/);
  await submitAndWait(tab, 'h 1 y');

  // A version that asks otherwise: the record's last line was given at a
  // question of another kind.
  const { key, record } = await keptRecord(tab);
  const otherwise = { ...record, build: 'older', kinds: `${record.kinds.slice(0, -1)}n` };
  await tab.evaluate((where, text) => localStorage.setItem(where, text), key, JSON.stringify(otherwise));
  await tab.reload();
  await waitFor(tab, 'reading');
  assert.match(await notice(tab), /^A new version of TARNHOLD could not continue your game, so a new game has started\. Your game is kept whole in Your games, under Games/);
  assert.ok((await transcript(tab)).endsWith(mode), 'no new game');
  await openPanel(tab);
  const [kept] = await yourGames(tab);
  assert.match(kept.text, /: this version could not continue it \(5 answers\)$/);
  const file = await savedFile(tab, () => clickGameButton(tab, 0, 'Save game'));
  assert.deepEqual((await readGameFile(file.text)).record, checkRecord(JSON.stringify(otherwise)));
  await close();
  await folders.close();
});
