// The page on a phone: Debian's Chromium, through engine.mjs and the
// puppeteer page beneath its tab, with touch viewports, against the site
// served on 127.0.0.1; the page's errors and CSP violations fail a test. A whole turn must
// be playable by tapping the answer keys, a letter in one tap, and a whole
// game in few taps a turn; a tap must do one thing, however hurried the
// thumb; the resource overview must be whole on a narrow screen, and every
// control big enough for a finger.
//
// Environment: SITE_DIR (the built site, which the tests serve themselves),
// CHROMIUM, NATIVE_GAME (the game built natively), NODE_GAME (the game
// under node, which finds the lines to the end of a game);
// SCREENSHOT_PHONE_TURN, if set, is where a picture of the page in mid-turn
// is saved at 360 pixels wide (docs/web-phone.png).
//
// Every game opens in a browser context of its own, with storage of its own.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { download, launchEngine, serveSite } from './engine.mjs';
import {
  answered, asked, clockSeconds, endInput, endedText, inputHandled, keptRecord, prompts, state, submitAndWait,
  toCommandPrompt, toLastKey, transcript, until, waitFor,
} from './game.mjs';
import { spoken } from '../announce.js';
import { kindLetter } from '../record.js';
import { doubleTapMs } from '../taps.js';
import { advisedOrders, lastOverview, season } from './advised.mjs';

const here = dirname(fileURLToPath(import.meta.url));
let site;
const portrait = { width: 360, height: 740, isMobile: true, hasTouch: true };
const landscape = { width: 740, height: 360, isMobile: true, hasTouch: true, isLandscape: true };
const desktop = { width: 900, height: 700 };

let engine;

before(async () => {
  // The page's own modules too, from their sources, for what a game is too
  // short to ask.
  site = await serveSite({ '/site/': process.env.SITE_DIR, '/source/': join(here, '..') });
  engine = await launchEngine('chromium');
});

after(async () => {
  await engine?.close();
  await site?.close();
});

// The page's clock for the time between taps (performance.now, by which
// taps.js judges a tap): a thumb's pause moves it on at once instead of the
// test's waiting for it (a game by taps would take the moments of a
// thousand taps otherwise), and a double tap holds it still, so that its
// two taps are as close as a thumb's however busy the machine is.
function thumbClock() {
  const real = performance.now.bind(performance);
  let ahead = 0;
  let held = null;
  Object.defineProperty(performance, 'now', { value: () => held ?? real() + ahead });
  window.tarnholdTestThumb = {
    pause(ms) {
      if (held === null) ahead += ms;
      else held += ms;
    },
    hold() {
      held = real() + ahead;
    },
    release() {
      ahead = held - real();
      held = null;
    },
  };
}
const thumb = (page, what, ...args) =>
  page.evaluate((called, given) => window.tarnholdTestThumb[called](...given), what, args);

// A fresh game, in a browser context of its own, with the clock standing
// still so that its draws repeat, waiting for its first answer. The tab is
// engine.mjs's, which gathers the page's errors; its puppeteer page does
// what only Chromium can (touch, viewports).
async function openGame(viewport = portrait) {
  const context = await engine.newContext();
  const tab = await context.newTab();
  const page = tab.native;
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(thumbClock);
  await tab.goto(site.url, { clock: clockSeconds });
  await waitFor(tab, 'reading');
  return { tab, page, context, close: () => context.close() };
}

// Answers typed on the hardware keyboard, key by key.
const keyByKey = { typed: true };

// The answer keys that can be seen, by what they type; Again and the
// number key, in brackets, by what they show.
async function shownKeys(page) {
  return page.$$eval('.keys button', (buttons) => buttons
    .filter((button) => button.offsetHeight > 0 && getComputedStyle(button).visibility === 'visible')
    .map((button) => {
      if ('repeat' in button.dataset || button.matches('.last-number')) {
        return `[${button.innerText.replace(/\s+/g, ' ').trim()}]`;
      }
      return button.dataset.key ??
        (button.type === 'submit' ? 'Enter' : 'lastKey' in button.dataset ? 'Key' : 'Delete');
    })
    .join(' '));
}

// A thumb taps the keys a question brought only once they have stood
// still for the moment a tap needs (taps.js), as a player reads them
// first: the thumb's clock moves on by that moment. Keys that stay, as the
// digits do while a number is typed, need no pause.
const standStill = (page, moment = doubleTapMs) => thumb(page, 'pause', moment);

// Taps the answer on the keys, and counts the taps: where a letter is the
// answer, its key alone; otherwise the keys that type it, then Enter.
async function tapAnswer(tab, text) {
  const page = tab.native;
  await standStill(page);
  if (['letter', 'confirmation'].includes(await asked(tab))) {
    assert.equal(text.length, 1, `"${text}" is not one letter`);
    await answered(tab, () => page.tap(`.keys button[data-key="${text}"]`));
    return 1;
  }
  for (const character of text) {
    await page.tap(`.keys button[data-key="${character}"]`);
  }
  await answered(tab, () => page.tap('.keys .enter'));
  return text.length + 1;
}

// Where the answer line stands on the screen.
const linePlace = (page) => page.$eval('#line', (line) => {
  const { top, bottom } = line.getBoundingClientRect();
  return { top, bottom };
});

const letterKeys = 'b c e h m p s t v z';
const numberKeys = '1 2 3 4 5 6 7 8 9 0 Delete Enter';

test('the keys shown fit each kind of answer the game asks for, and the answer line stays put', async () => {
  const { tab, page, close } = await openGame();
  const place = await linePlace(page);
  // Answers that lead through each kind of read, the kind the page says and
  // the keys it shows: once an order is confirmed, Again gives it anew at a
  // command, and a number question of a command offers the number last
  // given there.
  const table = [
    [null, 'number', numberKeys],
    ['2', 'enter', 'Enter'],
    ['', 'enter', 'Enter'],
    ['', 'letter', letterKeys],
    ['b', 'number', numberKeys],
    ['1', 'confirmation', 'y n'],
    ['n', 'letter', letterKeys],
    ['b', 'number', `${numberKeys} [1 ⏎ Enter]`],
    ['1', 'confirmation', 'y n'],
    ['y', 'letter', `${letterKeys} [Again B 1 Y]`],
    ['h', 'number', numberKeys],
  ];
  for (const [answer, kind, keys] of table) {
    if (answer !== null) await submitAndWait(tab, answer, keyByKey);
    assert.equal(await asked(tab), kind, `after ${answer}`);
    assert.equal(await shownKeys(page), keys, `after ${answer}`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'line');
    assert.deepEqual(await linePlace(page), place, `the answer line moved for ${kind}`);
  }
  assert.ok((await transcript(tab)).includes(`${prompts.confirm}n\nThe building order has been canceled.`),
    'N did not cancel');
  await submitAndWait(tab, '0', keyByKey);
  // The last key press shows one key; a name (a village's, far into a
  // game) shows no keys, as the device's keyboard types it, and says beside
  // the answer line that a name is one word. Each is told to the page as
  // the game tells it, by the name of the kind of answer; a name the page
  // does not know shows the letters.
  const told = [
    ['key', 'key', 'Key', 'text', ''],
    ['name', 'name', '', 'text', 'one word'],
    ['number', 'number', numberKeys, 'numeric', ''],
    ['something new', 'letter', `${letterKeys} [Again B 1 Y]`, 'text', ''],
  ];
  for (const [answer, kind, keys, inputMode, hint] of told) {
    await page.evaluate(async (told) => {
      const { showAnswerKeys } = await import('/source/keys.js');
      const { createAnswerLine } = await import('/source/answer.js');
      const line = createAnswerLine({
        line: document.getElementById('line'),
        description: document.getElementById('line-question'),
        store: () => null,
        folder: '/site/',
      });
      showAnswerKeys(told, line, document.getElementById('hint'));
    }, answer);
    assert.equal(await asked(tab), kind);
    assert.equal(await shownKeys(page), keys, kind);
    assert.equal(await page.$eval('#line', (line) => line.inputMode), inputMode);
    const said = await page.$eval('#hint', (shown) => (shown.offsetHeight > 0 ? shown.textContent : ''));
    assert.ok(hint === '' ? said === '' : said.includes(hint), `${kind}: the hint says "${said}"`);
    assert.deepEqual(await linePlace(page), place, `the answer line moved for ${kind}`);
  }
  assert.deepEqual(await tab.errors(), []);
  await close();
});

test('at "Press any key" one large key ends the game, and the page\'s controls do not', async () => {
  const { tab, page, close } = await openGame();
  await toLastKey(tab);
  assert.equal(await shownKeys(page), 'Key');
  const key = await page.$eval('.keys .last-key', (shown) => {
    const { width, height } = shown.getBoundingClientRect();
    return { width, height, row: shown.parentElement.getBoundingClientRect().width };
  });
  assert.ok(key.width >= key.row - 1 && key.height >= 88, `the key is ${key.width} x ${key.height}`);
  for (const control of ['#larger', '#smaller', '#figures']) {
    await page.tap(control);
  }
  assert.equal(await state(tab), 'key');
  await page.tap('.keys .last-key');
  await waitFor(tab, 'ended');
  assert.ok((await transcript(tab)).endsWith(endedText));
  assert.deepEqual(await tab.errors(), []);
  await close();
});

// A typical turn: view, build one house, hunt (with the one worker the
// house leaves), end the turn, and Enter for the next turn's command menu;
// one answer a prompt.
const turnAnswers = ['v', 'b', '1', 'y', 'h', '1', 'y', 'z', ''];

test('a whole turn played by tapping the keys, a letter in one tap, writes what the same answers typed write', async () => {
  const typed = await openGame();
  await toCommandPrompt(typed.tab);
  for (const answer of turnAnswers) {
    await submitAndWait(typed.tab, answer, keyByKey);
  }
  const tapped = await openGame();
  await toCommandPrompt(tapped.tab);
  let taps = 0;
  for (const answer of turnAnswers) {
    taps += await tapAnswer(tapped.tab, answer);
    assert.equal(await tapped.page.evaluate(() => document.activeElement.id), 'line');
    if (answer === 'b' && process.env.SCREENSHOT_PHONE_TURN) {
      // The picture of the README: the overview and the digits for the
      // number of houses, in the light theme, at twice the pixels.
      await tapped.page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
      await tapped.page.setViewport({ ...portrait, deviceScaleFactor: 2 });
      await tapped.page.screenshot({ path: process.env.SCREENSHOT_PHONE_TURN });
      await tapped.page.setViewport(portrait);
    }
  }
  const text = await transcript(tapped.tab);
  assert.equal(text, await transcript(typed.tab));
  assert.ok(text.includes('>>TURN 2 '), 'the turn did not end');
  for (const done of ['Building complete.', 'The hunt resulted in']) {
    assert.ok(text.includes(done), `not done: ${done}`);
  }
  console.log(`# a turn by the keys alone: ${taps} taps`);
  assert.ok(taps <= 12, `a typical turn takes ${taps} taps`);
  assert.deepEqual([...await typed.tab.errors(), ...await tapped.tab.errors()], []);
  await typed.close();
  await tapped.close();
});

// A point of the key, inset from one of its corners, or its centre.
async function pointOf(page, selector, corner) {
  const box = await page.$eval(selector, (key) => {
    const { left, top, right, bottom } = key.getBoundingClientRect();
    return { left, top, right, bottom };
  });
  const inset = 4;
  const x = corner.endsWith('left') ? box.left + inset : corner.endsWith('right') ? box.right - inset
    : (box.left + box.right) / 2;
  const y = corner.startsWith('top') ? box.top + inset : corner.startsWith('bottom') ? box.bottom - inset
    : (box.top + box.bottom) / 2;
  return { x, y };
}

// What stands at a point of the screen: a key or control by what it types
// or says, or null.
const controlAt = (page, { x, y }) => page.evaluate((at) => {
  const control = document.elementFromPoint(at.x, at.y)?.closest('button');
  return control ? control.dataset.key || control.id || control.textContent.trim() : null;
}, { x, y });

// Double taps as a hurried thumb makes them, real touches at a key's
// corner, the second at once (the thumb's clock held still): where the
// first brings another key under the finger, the second does nothing;
// where the key stays, the second counts. Each starts from the lines
// typed on the keyboard; a deliberate tap after the pause a player takes
// shows what the double tap left (the lines given, in the record).
test('a double tap does one thing where the keys change under the thumb, and two on a key that stays', async () => {
  const kept = ['2', '', '', 'h', '1', 'y'];
  const cases = [
    // where, lines before, key, corner, what comes under it, then the
    // deliberate taps, and the lines the game was given after those before
    ['Enter at a turn\'s start', [...kept, 'z'], '.keys .enter', 'bottom-right', 'Again H 1 Y', ['v'], ['', 'v']],
    ['Enter at the first turn\'s start', ['2', ''], '.keys .enter', 'bottom-left', 'p', ['v'], ['', 'v']],
    ['N at a confirmation', [...kept, 'b', '1'], '.keys [data-key="n"]', 'top-right', 'Again H 1 Y', ['v'],
      ['n', 'v']],
    ['N at a confirmation', [...kept, 'b', '1'], '.keys [data-key="n"]', 'bottom-left', 'v', ['v'], ['n', 'v']],
    ['a command letter', ['2', '', ''], '.keys [data-key="m"]', 'bottom-right', 'Enter', ['2', 'Enter'], ['m', '2']],
    ['a digit', ['2', '', '', 'b'], '.keys [data-key="1"]', 'top-left', null, ['Enter'], ['11']],
  ];
  for (const [where, before, key, corner, under, deliberate, given] of cases) {
    const { tab, page, close } = await openGame();
    for (const line of before) await submitAndWait(tab, line, keyByKey);
    const first = await standing(tab);
    await standStill(page);
    const point = await pointOf(page, key, corner);
    await thumb(page, 'hold');
    const answers = first.asked === 'number' ? null : answered(tab, () => page.touchscreen.tap(point.x, point.y));
    if (answers === null) await page.touchscreen.tap(point.x, point.y);
    await answers;
    assert.equal(await controlAt(page, point), under ?? key.match(/"(.)"/)[1], `${where}: what is under the thumb`);
    await page.touchscreen.tap(point.x, point.y);
    await thumb(page, 'release');
    await standStill(page);
    for (const tapped of deliberate) {
      const selector = tapped === 'Enter' ? '.keys .enter' : `.keys [data-key="${tapped}"]`;
      if (tapped === 'Enter' || ['letter', 'confirmation'].includes(await asked(tab))) {
        await answered(tab, () => page.tap(selector));
      } else {
        await page.tap(selector);
      }
    }
    const { record } = await keptRecord(tab);
    assert.deepEqual(record.lines.slice(before.length), given, `${where}, ${corner}`);
    assert.deepEqual(await tab.errors(), []);
    await close();
  }
});

// A tap on a key that has just come with the next question, the answer
// typed on the keyboard, does nothing; once it has stood a moment, it
// types.
test('a tap on a key that has just appeared under the finger does nothing', async () => {
  const { tab, page, close } = await openGame();
  await toCommandPrompt(tab);
  await thumb(page, 'hold');
  await submitAndWait(tab, 'b', keyByKey);
  await page.tap('.keys [data-key="4"]');
  await thumb(page, 'release');
  await standStill(page);
  await page.tap('.keys [data-key="1"]');
  await inputHandled(tab);
  assert.equal(await page.$eval('#line', (line) => line.value), '1');
  assert.deepEqual(await tab.errors(), []);
  await close();
});

// The end of a game is not lost to a tap: Play again comes where Continue
// was, and takes a tap only once it has stood a moment longer than a
// double tap's.
test('a double tap on Continue leaves the finished game; Play again takes a tap after a moment', async () => {
  for (const viewport of [portrait, landscape]) {
    const { tab, page, close } = await openGame(viewport);
    await toLastKey(tab);
    await standStill(page);
    const point = await pointOf(page, '.keys .last-key', 'bottom-left');
    await thumb(page, 'hold');
    await page.touchscreen.tap(point.x, point.y);
    await waitFor(tab, 'ended');
    assert.equal(await controlAt(page, point), 'again');
    await page.touchscreen.tap(point.x, point.y);
    await thumb(page, 'release');
    // A tap after a double tap's time is still too soon.
    await standStill(page);
    await page.touchscreen.tap(point.x, point.y);
    await inputHandled(tab);
    assert.equal(await state(tab), 'ended');
    assert.ok((await transcript(tab)).endsWith(endedText));
    await standStill(page, 1000);
    await page.touchscreen.tap(point.x, point.y);
    await waitFor(tab, 'reading');
    assert.ok((await transcript(tab)).endsWith(prompts.mode));
    assert.equal(await page.$eval('#line', (line) => line.value), '');
    assert.deepEqual(await tab.errors(), []);
    await close();
  }
});

// The boxes of the last table's cells, row by row, and what the screen
// shows of them.
async function tableCells(page) {
  return page.evaluate(() => {
    const tables = document.querySelectorAll('#transcript .table');
    const rows = [[]];
    for (const node of tables[tables.length - 1].childNodes) {
      if (node.nodeType === Node.TEXT_NODE) {
        rows.push([]);
      } else {
        const box = node.getBoundingClientRect();
        rows[rows.length - 1].push({
          text: node.textContent, left: box.left, right: box.right, top: box.top,
          bottom: box.bottom, fontSize: parseFloat(getComputedStyle(node).fontSize),
        });
      }
    }
    return {
      rows: rows.filter((row) => row.length > 0),
      width: window.innerWidth,
      height: window.innerHeight,
      panned: document.getElementById('transcript').scrollLeft,
    };
  });
}

// Whether the table's cells are all on the screen (or, where it is taller
// than the screen, within its width), readable, in columns that line up
// across the rows, each row broken at the same cells.
function checkTable({ rows, width, height, panned }, size, { wholeHeight = true } = {}) {
  assert.equal(rows.length, 3, size);
  assert.equal(panned, 0, size);
  for (const row of rows) {
    assert.equal(row.length, 5, size);
    for (const cell of row) {
      assert.ok(cell.left >= 0 && cell.right <= width, `${size}: "${cell.text}" is off the screen`);
      assert.ok(!wholeHeight || (cell.top >= 0 && cell.bottom <= height),
        `${size}: "${cell.text}" is off the screen`);
      assert.ok(cell.fontSize >= 12, `${size}: "${cell.text}" at ${cell.fontSize} px`);
    }
    // Each cell on its own line or beside the one before it, and the first
    // two side by side: a row in columns, not a cell a line.
    row.forEach((cell, at) => {
      assert.ok(at === 0 || cell.top >= row[at - 1].bottom - 1 || cell.left >= row[at - 1].right - 1);
    });
    assert.ok(row[1].top === row[0].top && row[1].left >= row[0].right - 1,
      `${size}: "${row[1].text}" is not beside "${row[0].text}"`);
  }
  for (let at = 0; at < 5; at += 1) {
    const [first, ...others] = rows.map((row) => row[at]);
    const lineOf = (row, cell) => Math.round((cell.top - row[0].top) / (cell.bottom - cell.top));
    for (const [other, row] of others.map((cell, index) => [cell, rows[index + 1]])) {
      assert.ok(Math.abs(other.left - first.left) < 0.5, `${size}: column ${at} does not line up`);
      assert.ok(Math.abs(other.right - first.right) < 0.5, `${size}: column ${at} does not line up`);
      assert.equal(lineOf(row, other), lineOf(rows[0], first), `${size}: rows break apart`);
    }
  }
}

test('the whole overview is on a 360 px screen, in columns, and its text is the game\'s', async () => {
  const { tab, page, context, close } = await openGame();
  await toCommandPrompt(tab);
  await submitAndWait(tab, 'v', keyByKey);
  checkTable(await tableCells(page), 'default size');
  // Every text size, from the smallest to the largest: the larger may need
  // the table scrolled through, but never sideways.
  for (let press = 0; press < 10; press += 1) {
    if (await page.$eval('#smaller', (button) => button.ariaDisabled === 'true')) break;
    await page.tap('#smaller');
  }
  for (let size = 0; size < 10; size += 1) {
    await page.$eval('#transcript', (element) => {
      element.scrollTop = element.scrollHeight;
    });
    checkTable(await tableCells(page), `size ${size} from the smallest`, { wholeHeight: size <= 2 });
    if (await page.$eval('#larger', (button) => button.ariaDisabled === 'true')) break;
    await page.tap('#larger');
  }
  assert.equal(await page.$eval('#larger', (button) => button.ariaDisabled), 'true');
  for (let press = 0; press < 5; press += 1) {
    await page.tap('#smaller'); // back to the default size
  }

  // The text, a copy of it and the saved file hold the game's own lines.
  const native = spawnSync(process.env.NATIVE_GAME, { input: '2\n\n\nv\n' }).stdout.toString();
  const overview = native.slice(native.indexOf('LAND    :'));
  const lines = overview.slice(0, overview.indexOf('\n\n') + 1);
  assert.equal(lines.split('\n').length, 4);
  const text = await transcript(tab);
  assert.ok(text.endsWith(`v\n\nRESOURCE OVERVIEW\n\n${lines}\n>ENTER COMMAND`) ||
    text.includes(`\n${lines}\n>ENTER COMMAND`), 'the overview is not the game\'s');
  const copied = await page.evaluate(() => {
    const selection = window.getSelection();
    selection.selectAllChildren(document.getElementById('transcript'));
    const copy = selection.toString();
    selection.removeAllRanges();
    return copy;
  });
  assert.equal(copied, text);
  const saved = await download(context, () => page.tap('#save'));
  assert.equal(saved.toString('utf8'), text);

  // On a desktop the rows are each on one line, as at a terminal; the page
  // is loaded again for it, and the game replayed.
  await page.setViewport(desktop);
  await until(tab, () => document.querySelector('#transcript .table') !== null);
  await waitFor(tab, ['reading', 'key']);
  const wide = await tableCells(page);
  for (const row of wide.rows) {
    assert.ok(row.every((cell) => cell.top === row[0].top), 'a row wraps on a desktop');
  }
  assert.equal(await page.$eval('.keys', (keys) => keys.offsetHeight), 0, 'a key row on a desktop');
  assert.deepEqual(await tab.errors(), []);
  await close();
});

// The figures panel: shown, whole or scrolled, and its text.
const figures = (page) => page.$eval('#last-overview', (panel) => ({
  shown: panel.offsetHeight > 0 && panel.getBoundingClientRect().bottom <= window.innerHeight,
  caption: panel.querySelector('.caption')?.textContent ?? '',
  table: panel.querySelector('.table')?.textContent ?? '',
}));
const lastTable = (page) => page.$$eval('#transcript .table', (all) => all[all.length - 1].textContent);
const figuresOffered = (page) => page.$eval('#figures', (button) => button.offsetHeight > 0);

test('at the command prompt one tap shows the last overview\'s figures above the answer line', async () => {
  const { tab, page, close } = await openGame();
  // Before any overview (the first comes as the first turn begins) there
  // are no figures to offer.
  assert.equal(await page.$$eval('#transcript .table', (all) => all.length), 0);
  assert.equal(await figuresOffered(page), false);
  await toCommandPrompt(tab);
  assert.equal(await page.$$eval('#transcript .table', (all) => all.length), 1);
  assert.equal(await figuresOffered(page), true);
  // Commands scroll the overview out of sight.
  for (const answer of ['b', '1', 'y', 'e', 'n']) {
    await submitAndWait(tab, answer, keyByKey);
  }
  assert.equal((await figures(page)).shown, false);
  await page.tap('#figures');
  assert.deepEqual(await figures(page),
    { shown: true, caption: 'The last overview:', table: await lastTable(page) });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'line');
  // A screen reader says them, each cell a label and its number, after
  // whose figures they are: orders have been given since.
  const [whose, ...rows] = (await page.$eval('#announcer', (region) => region.textContent)).split('\n');
  assert.equal(whose, spoken.lastFigures(1));
  assert.match(rows[0], /^LAND : Total \d+, Houses \d+, /);
  assert.equal(rows.length, (await lastTable(page)).trim().split('\n').length);
  // It follows a new overview while it is open, and a second tap hides it.
  await submitAndWait(tab, 'v', keyByKey);
  assert.equal((await figures(page)).table, await lastTable(page));
  assert.equal(await page.$$eval('#transcript .table', (all) => all.length), 2);
  await page.tap('#figures');
  assert.equal((await figures(page)).shown, false);
  assert.deepEqual(await tab.errors(), []);
  await close();
});

test('the figures never hide the question: portrait, landscape, the keyboard open or closed', async () => {
  const all = { question: true, answer: true, readable: true };
  // Each screen, and the keyboard's height where it is open.
  const screens = [
    ['portrait', portrait, 0],
    ['portrait, keyboard open', portrait, 300],
    ['landscape', landscape, 0],
    ['landscape, keyboard open', landscape, 160],
  ];
  for (const [where, viewport, keyboard] of screens) {
    const { tab, page, close } = await openGame(viewport);
    await toCommandPrompt(tab);
    await submitAndWait(tab, 'v', keyByKey);
    await page.tap('#figures');
    await page.setViewport({ ...viewport, height: viewport.height - keyboard });
    await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));
    assert.deepEqual(await questionInView(page), all, `${where}, at the command menu`);
    const panel = await figures(page);
    assert.ok(panel.caption !== '' && panel.table === await lastTable(page), where);
    // The next question, a number, with the panel still open.
    await submitAndWait(tab, 'b', keyByKey);
    assert.deepEqual(await questionInView(page), all, `${where}, at a number`);
    assert.deepEqual(await tab.errors(), []);
    await close();
  }
});

// The figures panel on the screen: its caption, whether every cell of its
// table is within what the panel shows (scrolled to its end first, if
// asked), and the lines of the game the transcript shows beside it.
const panelShows = (page, { toEnd = false } = {}) => page.evaluate((scrolled) => {
  const panel = document.getElementById('last-overview');
  if (scrolled) panel.scrollTop = panel.scrollHeight;
  const box = panel.getBoundingClientRect();
  const cells = [...panel.querySelectorAll('.table .cell')].map((cell) => cell.getBoundingClientRect());
  const shown = document.getElementById('transcript');
  return {
    caption: panel.querySelector('.caption').textContent,
    cells: cells.length,
    whole: cells.every((cell) => cell.top >= box.top && cell.bottom <= box.bottom + 0.5),
    last: cells[cells.length - 1].bottom <= box.bottom + 0.5 && cells[cells.length - 1].top >= box.top,
    lines: Math.floor(shown.clientHeight / parseFloat(getComputedStyle(shown).lineHeight)),
  };
}, toEnd);

test('on a phone on its side Figures shows the three rows whole above the question; larger text scrolls and says so', async () => {
  const { tab, page, close } = await openGame(landscape);
  await toCommandPrompt(tab);
  await submitAndWait(tab, 'v', keyByKey);
  const closed = (await page.$eval('#transcript', (shown) =>
    Math.floor(shown.clientHeight / parseFloat(getComputedStyle(shown).lineHeight))));
  await page.tap('#figures');
  const open = await panelShows(page);
  console.log(`# on its side, ${landscape.width} x ${landscape.height}: ${closed} lines of the game, ` +
    `${open.lines} beside the figures`);
  assert.deepEqual({ ...open, lines: open.lines >= 1 },
    { caption: 'The last overview:', cells: 15, whole: true, last: true, lines: true });
  assert.deepEqual(await questionInView(page), { question: true, answer: true, readable: true });
  // The largest text: the rows take more room than the panel has.
  for (let press = 0; press < 10; press += 1) {
    if (await page.$eval('#larger', (button) => button.ariaDisabled === 'true')) break;
    await page.tap('#larger');
  }
  const larger = await panelShows(page);
  assert.deepEqual([larger.caption, larger.whole], ['The last overview (scroll for the rest):', false]);
  assert.equal((await panelShows(page, { toEnd: true })).last, true);
  assert.deepEqual(await questionInView(page), { question: true, answer: true, readable: true });
  assert.deepEqual(await tab.errors(), []);
  await close();
});

test('a sideways swipe on the transcript leaves it unshifted', async () => {
  const { tab, page, close } = await openGame();
  await toCommandPrompt(tab);
  await submitAndWait(tab, 'v', keyByKey);
  const box = await page.$eval('#transcript', (element) => {
    const { left, top, width, height } = element.getBoundingClientRect();
    return { left, top, width, height };
  });
  // A finger drawn sideways across the table, one way and the other, as
  // one pans a picture; the table is at the bottom, just above the answer.
  const y = Math.round(box.top + box.height - 60);
  for (const [from, to] of [[300, 40], [40, 300], [300, 40]]) {
    await page.touchscreen.touchStart(box.left + from, y);
    for (let step = 1; step <= 10; step += 1) {
      await page.touchscreen.touchMove(box.left + from + ((to - from) * step) / 10, y);
    }
    await page.touchscreen.touchEnd();
  }
  assert.deepEqual(await page.evaluate(() => ({
    transcript: document.getElementById('transcript').scrollLeft,
    page: window.scrollX,
    widest: document.documentElement.scrollWidth <= window.innerWidth,
  })), { transcript: 0, page: 0, widest: true });
  assert.deepEqual(await tab.errors(), []);
  await close();
});

// The boxes of the controls a player can touch that are on the screen now.
async function controlBoxes(page) {
  return page.$$eval('header a, button, input', (controls) => controls
    .filter((control) => control.offsetHeight > 0 && !control.closest('[hidden]'))
    .map((control) => {
      const { left, top, right, bottom, width, height } = control.getBoundingClientRect();
      return {
        name: control.id || control.textContent.trim() || control.dataset.key,
        left, top, right, bottom, width, height,
      };
    }));
}

// Each box at least 44 by 44, and none touching another.
function checkTargets(boxes, where) {
  assert.ok(boxes.length > 0, where);
  for (const box of boxes) {
    assert.ok(box.width >= 44 && box.height >= 44,
      `${where}: ${box.name} is ${box.width} x ${box.height}`);
  }
  boxes.forEach((box, at) => {
    for (const other of boxes.slice(at + 1)) {
      const apart = Math.max(other.left - box.right, box.left - other.right,
        other.top - box.bottom, box.top - other.bottom);
      assert.ok(apart >= 4, `${where}: ${box.name} and ${other.name} are ${apart} px apart`);
    }
  });
}

test('every control is a target of 44 by 44 or more, portrait and landscape', async () => {
  for (const [viewport, where] of [[portrait, 'portrait'], [landscape, 'landscape']]) {
    const { tab, page, close } = await openGame(viewport);
    checkTargets(await controlBoxes(page), `${where}, a number`);
    await toCommandPrompt(tab);
    checkTargets(await controlBoxes(page), `${where}, a letter`);
    // Again, and the number last given.
    for (const line of ['m', '1', 'y']) await submitAndWait(tab, line, keyByKey);
    checkTargets(await controlBoxes(page), `${where}, a letter, with Again`);
    await submitAndWait(tab, 'm', keyByKey);
    checkTargets(await controlBoxes(page), `${where}, a number, with the number last given`);
    assert.ok((await controlBoxes(page)).some((box) => box.name.includes('⏎')), `${where}: no number key`);
    await submitAndWait(tab, '0', keyByKey);
    // Ctrl-D twice on an empty line ends the input, and so the game.
    await endInput(tab);
    checkTargets(await controlBoxes(page), `${where}, the game over`);
    await tab.goto(new URL('rules.html', site.url).href);
    checkTargets(await controlBoxes(page), `${where}, the rules`);
    assert.deepEqual(await tab.errors(), []);
    await close();
  }
});

// Whether the question's line and the answer line are wholly in view, at a
// readable size.
async function questionInView(page) {
  return page.evaluate(() => {
    const within = (rect) => rect.top >= -1 && rect.bottom <= window.innerHeight + 1 &&
      rect.left >= -1 && rect.right <= window.innerWidth + 1;
    const shown = document.getElementById('transcript');
    const box = shown.getBoundingClientRect();
    // The question is the end of the last text, in the newest block.
    let last = shown.lastChild;
    while (last.nodeType !== Node.TEXT_NODE) {
      last = last.lastChild;
    }
    const lineStart = last.data.lastIndexOf('\n') + 1;
    const range = document.createRange();
    range.setStart(last, lineStart);
    range.setEnd(last, last.data.length);
    const rects = [...range.getClientRects()];
    const line = document.getElementById('line');
    return {
      question: rects.length > 0 && rects.every((rect) => within(rect) &&
        rect.top >= box.top - 1 && rect.bottom <= box.bottom + 1),
      answer: within(line.getBoundingClientRect()),
      readable: parseFloat(getComputedStyle(shown).fontSize) >= 12 &&
        parseFloat(getComputedStyle(line).fontSize) >= 12,
    };
  });
}

test('in landscape with the keyboard open the question and the answer line stay in view', async () => {
  const { tab, page, close } = await openGame(landscape);
  await toCommandPrompt(tab);
  await submitAndWait(tab, 'b', keyByKey);
  await page.focus('#line');
  // The keyboard leaves 200 pixels of the 360.
  await page.setViewport({ ...landscape, height: 200 });
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));
  const all = { question: true, answer: true, readable: true };
  assert.deepEqual(await questionInView(page), all);
  await submitAndWait(tab, '1', keyByKey);
  assert.deepEqual(await questionInView(page), all);
  assert.deepEqual(await tab.errors(), []);
  await close();
});

// Marks the character at the top of the transcript's view, to be found
// again; then where it stands from the top of the view, in pixels.
async function markTop(page) {
  await page.evaluate(() => {
    const shown = document.getElementById('transcript');
    const box = shown.getBoundingClientRect();
    const caret = document.caretRangeFromPoint(box.left + 2, box.top + 2);
    caret.setEnd(caret.startContainer, caret.startOffset + 1);
    globalThis.markedTop = caret;
  });
}

async function markedLine(page) {
  return page.evaluate(() => {
    const shown = document.getElementById('transcript');
    const from = globalThis.markedTop.getBoundingClientRect().top - shown.getBoundingClientRect().top;
    const atEnd = shown.scrollHeight - shown.scrollTop - shown.clientHeight <= 2;
    return { from, atEnd, height: shown.clientHeight };
  });
}

test('A+ and A- keep the line being read in view; PageUp and PageDown page from the answer line', async () => {
  const { tab, page, close } = await openGame();
  await toCommandPrompt(tab);
  for (const answer of ['v', 'b', '0', 'h', '0', 'v']) {
    await submitAndWait(tab, answer, keyByKey);
  }
  const scrollTop = () => page.$eval('#transcript', (shown) => shown.scrollTop);
  const atEnd = () => page.$eval('#transcript',
    (shown) => shown.scrollHeight - shown.scrollTop - shown.clientHeight <= 2);
  // PageUp from the answer line, with the focus kept there.
  await page.focus('#line');
  const end = await scrollTop();
  await page.keyboard.press('PageUp');
  const up = await scrollTop();
  assert.ok(up < end - 100, `PageUp went from ${end} to ${up}`);
  await page.keyboard.press('PageUp');
  assert.ok((await scrollTop()) < up);
  await page.keyboard.press('PageDown');
  assert.equal(await scrollTop(), up);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'line');

  // Reading back there, the text grows and shrinks around the same line.
  await markTop(page);
  const { from } = await markedLine(page);
  // The line at the top is the one 2 px into the view, as the page takes
  // it (controls.js): it may begin there.
  assert.ok(from <= 2 && from > -30, `the top line is ${from} px from the top`);
  // It stays where it was, or, where the text below is too short for that,
  // lower on the screen.
  for (const button of ['#larger', '#larger', '#smaller', '#smaller', '#smaller']) {
    await page.tap(button);
    const now = await markedLine(page);
    assert.ok(Math.abs(now.from - from) <= 2 || (now.atEnd && now.from > from && now.from < now.height - 30),
      `after ${button} the line read is ${now.from} px from the top, not ${from}; ${JSON.stringify(now)}`);
  }
  // At the end, following the game, it stays at the end.
  await page.keyboard.press('PageDown');
  await page.keyboard.press('PageDown');
  assert.ok(await atEnd());
  await page.tap('#larger');
  assert.ok(await atEnd());
  assert.deepEqual(await tab.errors(), []);
  await close();
});

// Described anew only while the focus is elsewhere: a description that
// changes under the focus is said ahead of the reply that leads to it.
test('the answer line, when the focus comes back to it, is described by the question being asked', async () => {
  const { tab, page, close } = await openGame();
  const description = async () => {
    const line = await page.$('#line');
    return (await page.accessibility.snapshot({ root: line, interestingOnly: false })).description ?? '';
  };
  const question = async () => (await transcript(tab)).split('\n').pop().trim();
  for (const answer of [null, '2', '', '', 'b']) {
    if (answer !== null) await submitAndWait(tab, answer, keyByKey);
    assert.ok((await question()).length > 10);
    assert.notEqual(await description(), await question(), 'changed under the focus');
    await page.focus('#save');
    await page.focus('#line');
    assert.equal(await description(), await question());
  }
  assert.match(await description(), /houses/);
  assert.deepEqual(await tab.errors(), []);
  await close();
});

test('the rules page: command letters read as text, links stay links, no shell sections', async () => {
  const context = await engine.newContext();
  const tab = await context.newTab();
  const page = tab.native;
  await page.setViewport(portrait);
  await tab.goto(new URL('rules.html', site.url).href);
  const look = await page.evaluate(() => {
    const style = (element) => {
      const computed = getComputedStyle(element);
      return { colour: computed.color, line: computed.textDecorationLine };
    };
    return {
      text: style(document.querySelector('main p')),
      letter: style(document.querySelector('dt#B a')),
      link: style(document.querySelector('header a')),
      sections: [...document.querySelectorAll('h1.Sh')].map((heading) => heading.id),
    };
  });
  assert.deepEqual(look.letter, look.text);
  assert.notDeepEqual(look.link.colour, look.text.colour);
  for (const section of ['NAME', 'DESCRIPTION', 'COMMANDS', 'RULES', 'INPUT', 'IN_A_BROWSER']) {
    assert.ok(look.sections.includes(section), section);
  }
  for (const section of ['SYNOPSIS', 'EXIT_STATUS', 'EXAMPLE']) {
    assert.ok(!look.sections.includes(section), section);
  }
  assert.deepEqual(await tab.errors(), []);
  await context.close();
});

// Where the game stands, for a player of the keys: the state, the kind of
// answer asked, the turn (as its last header says; 0 before the first),
// and what Again and the number key would give (or null).
const standing = (tab) => tab.evaluate(() => {
  const offered = (key, value) => (key.offsetHeight > 0 && getComputedStyle(key).visibility === 'visible'
    ? key.dataset[value] ?? null : null);
  const text = document.getElementById('transcript').textContent;
  const header = text.lastIndexOf('>>TURN ');
  return {
    state: document.body.dataset.state,
    asked: document.body.dataset.asked,
    turn: header === -1 ? 0 : parseInt(text.slice(header + 7), 10),
    again: offered(document.querySelector('.keys [data-repeat]'), 'order'),
    number: offered(document.querySelector('.keys .last-number'), 'number'),
  };
});

// The text of the turn so far: its header, news and overview.
const turnText = (tab) => tab.evaluate(() => {
  const text = document.getElementById('transcript').textContent;
  return text.slice(text.lastIndexOf('>>TURN '));
});

// Taps Again, and waits until the order has been given again, answer by
// answer, and the game asks the player.
async function tapAgain(tab) {
  await tab.evaluate(() => {
    window.tarnholdTestSubmitted = false;
    document.addEventListener('submit', () => {
      window.tarnholdTestSubmitted = true;
    }, { capture: true, once: true });
  });
  await tab.native.tap('.keys [data-repeat]');
  await until(tab, () => window.tarnholdTestSubmitted && !('giving' in document.querySelector('.keys').dataset) &&
    ['reading', 'key', 'ended'].includes(document.body.dataset.state));
  await tab.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));
}

// What the same answers cost by the letters, digits and Enter alone: a
// letter or Y one tap, a number its digits and Enter, Enter one.
const plainTaps = (answers) => answers.reduce((taps, answer) => taps + (/^\d+$/.test(answer) ? answer.length + 1 : 1), 0);

// Plays a game from its first question to its last key, by taps alone, as
// a phone player who follows the manual's advice (advised.mjs) and taps as
// few keys as the row allows. A name is typed on the phone's own keyboard,
// a tap a character and one to send it. Resolves to the taps of each turn
// (0: before the first), as played and as the same answers cost by the
// letters, digits and Enter alone, and the answers meant, each with the
// kind of question it is meant for.
async function playByTaps(tab) {
  const page = tab.native;
  const taps = new Map();
  const plain = new Map();
  const meant = [];
  let orders = [];
  let planned = null;
  for (;;) {
    let now = await standing(tab);
    const count = (more, answers) => {
      taps.set(now.turn, (taps.get(now.turn) ?? 0) + more);
      plain.set(now.turn, (plain.get(now.turn) ?? 0) + (answers === null ? more : plainTaps(answers)));
    };
    if (now.state === 'key') {
      await standStill(page);
      await page.tap('.keys .last-key');
      await waitFor(tab, 'ended');
      count(1, null);
      return { taps, plain, meant };
    }
    assert.equal(now.state, 'reading');
    if (now.asked === 'enter' || now.asked === 'number') {
      const answer = now.asked === 'enter' ? '' : '2';
      meant.push([answer, now.asked]);
      count(await tapAnswer(tab, answer), [answer]);
    } else if (now.asked === 'name') {
      await tab.type('#line', 'Tarn');
      await answered(tab, () => tab.press('Enter'));
      meant.push(['Tarn', 'name']);
      count(5, null);
    } else {
      if (planned !== now.turn) {
        const text = await turnText(tab);
        orders = [...advisedOrders(lastOverview(text), season(text)), ['z']];
        planned = now.turn;
      }
      const order = orders.shift();
      if (now.again === order.join('\n')) {
        await standStill(page);
        await tapAgain(tab);
        meant.push(...order.map((answer, at) => [answer, at === 0 ? 'letter' : /^\d+$/.test(answer) ? 'number'
          : 'confirmation']));
        count(1, order);
        continue;
      }
      meant.push([order[0], 'letter']);
      count(await tapAnswer(tab, order[0]), [order[0]]);
      for (const answer of order.slice(1)) {
        now = await standing(tab);
        if (now.asked !== 'number' && now.asked !== 'confirmation') break; // refused
        meant.push([answer, now.asked]);
        if (now.number === answer) {
          await standStill(page);
          await answered(tab, () => page.tap('.keys .last-number'));
          count(1, [answer]);
        } else {
          count(await tapAnswer(tab, answer), [answer]);
        }
      }
    }
  }
}

// The middle and the most of a list of numbers.
function typicalAndWorst(counts) {
  const sorted = [...counts].sort((a, b) => a - b);
  return { typical: sorted[Math.floor((sorted.length - 1) / 2)], worst: sorted[sorted.length - 1] };
}

test('a whole game by taps: Again and the number last given make a real turn short, and type what was meant', async () => {
  const { tab, close } = await openGame();
  const { taps, plain, meant } = await playByTaps(tab);
  assert.ok((await transcript(tab)).endsWith(endedText));
  // Each answer went to the game as meant, at a question of its kind.
  const { record } = await keptRecord(tab);
  assert.deepEqual(record.lines, meant.map(([answer]) => answer));
  assert.equal(record.kinds, meant.map(([, kind]) => kindLetter(kind)).join(''));
  const turns = [...taps.keys()].filter((turn) => turn > 0);
  const now = typicalAndWorst(turns.map((turn) => taps.get(turn)));
  const before = typicalAndWorst(turns.map((turn) => plain.get(turn)));
  const all = (counts) => [...counts.values()].reduce((sum, count) => sum + count, 0);
  console.log(`# a whole game by taps, ${turns.length} turns: a turn takes typically ${now.typical} taps, ` +
    `at most ${now.worst}, ${all(taps)} in all; by letters, digits and Enter alone ${before.typical}, ` +
    `at most ${before.worst}, ${all(plain)} in all`);
  console.log(`# taps by turn: ${turns.map((turn) => taps.get(turn)).join(' ')}`);
  assert.ok(now.typical <= 15, `a typical turn takes ${now.typical} taps`);
  assert.deepEqual(await tab.errors(), []);
  await close();
});
