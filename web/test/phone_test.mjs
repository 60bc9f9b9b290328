// The page on a phone: Debian's Chromium, through engine.mjs and the
// puppeteer page beneath its tab, with touch viewports, against the site
// served on 127.0.0.1; the page's errors and CSP violations fail a test. A whole turn must
// be playable by tapping the answer keys, the resource overview must be
// whole on a narrow screen, and every control big enough for a finger.
//
// Environment: SITE_DIR (the built site, which the tests serve themselves),
// CHROMIUM, NATIVE_GAME (the game built natively);
// SCREENSHOT_PHONE_TURN, if set, is where a picture of the page in mid-turn
// is saved at 360 pixels wide (docs/web-phone.png).
//
// Every game opens in a browser context of its own, with storage of its own.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchEngine, serveSite } from './engine.mjs';
import { clockSeconds } from './game.mjs';

let server;
let siteUrl;
const portrait = { width: 360, height: 740, isMobile: true, hasTouch: true };
const landscape = { width: 740, height: 360, isMobile: true, hasTouch: true, isLandscape: true };
const desktop = { width: 900, height: 700 };

let engine;

before(async () => {
  server = await serveSite(process.env.SITE_DIR);
  siteUrl = server.url;
  engine = await launchEngine('chromium');
});

after(async () => {
  await engine?.close();
  await server?.close();
});

// A fresh game, in a browser context of its own, with the clock standing
// still so that its draws repeat, waiting for its first answer. The tab is
// engine.mjs's, which gathers the page's errors; its puppeteer page does
// what only Chromium can (touch, viewports).
async function openGame(viewport = portrait) {
  const context = await engine.newContext();
  const tab = await context.newTab();
  const page = tab.native;
  await page.setViewport(viewport);
  await tab.goto(siteUrl, { clock: clockSeconds });
  await waitForAnswer(page);
  return { tab, page, context, close: () => context.close() };
}

// Waits until the game waits for the player and the page has drawn.
async function waitForAnswer(page) {
  await page.waitForFunction(
    () => ['reading', 'key'].includes(document.body.dataset.state),
    { polling: 'mutation', timeout: 30000 },
  );
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));
}

async function transcript(page) {
  return page.$eval('#transcript', (element) => element.textContent);
}

// Types a line on the hardware keyboard and submits it.
async function typeLine(page, text) {
  await page.focus('#line');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await waitForAnswer(page);
}

// The answer keys that can be seen, by what they type.
async function shownKeys(page) {
  return page.$$eval('.keys button', (buttons) => buttons
    .filter((button) => button.offsetHeight > 0)
    .map((button) => button.dataset.key ?? (button.type === 'submit' ? 'Enter' : 'Delete'))
    .join(' '));
}

// Taps the keys that type the text given, then Enter; counts the taps.
async function tapLine(page, text) {
  for (const character of text) {
    await page.tap(`.keys button[data-key="${character}"]`);
  }
  await page.tap('.keys .enter');
  await waitForAnswer(page);
  return text.length + 1;
}

async function asked(page) {
  return page.evaluate(() => document.body.dataset.asked);
}

const letterKeys = 'b c e h m p s t v z y n Enter';
const numberKeys = '1 2 3 4 5 6 7 8 9 0 Delete Enter';

test('the keys shown fit each kind of answer the game asks for', async () => {
  const { tab, page, close } = await openGame();
  // Answers that lead through each kind of read, the kind the page says and
  // the keys it shows; a name needs the village of score mode.
  const table = [
    [null, 'number', numberKeys],
    ['2', 'enter', 'Enter'],
    ['', 'enter', 'Enter'],
    ['', 'letter', letterKeys],
    ['b', 'number', numberKeys],
    ['1', 'letter', letterKeys],
    ['y', 'letter', letterKeys],
  ];
  for (const [answer, kind, keys] of table) {
    if (answer !== null) await typeLine(page, answer);
    assert.equal(await asked(page), kind, `after ${answer}`);
    assert.equal(await shownKeys(page), keys, `after ${answer}`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'line');
  }
  // The last key press at the end of the game shows the letters, as any
  // key ends it; a name (a village's, far into a game) shows no keys: the
  // device's keyboard types it. Both are told to the page as the game tells
  // it, by the number of the kind of answer.
  const told = [
    [4, 'key', letterKeys, 'text'],
    [2, 'name', '', 'text'],
    [0, 'number', numberKeys, 'numeric'],
  ];
  for (const [answer, kind, keys, inputMode] of told) {
    await page.evaluate(async (told) => {
      const { showAnswerKeys } = await import('./keys.js');
      showAnswerKeys(told, 'Asked? ', document.getElementById('line'),
        document.getElementById('question'));
    }, answer);
    assert.equal(await asked(page), kind);
    assert.equal(await shownKeys(page), keys, kind);
    assert.equal(await page.$eval('#line', (line) => line.inputMode), inputMode);
  }
  assert.deepEqual(await tab.errors(), []);
  await close();
});

// Score mode to its first command prompt, typed.
async function toCommandPrompt(page) {
  for (const answer of ['2', '', '']) {
    await typeLine(page, answer);
  }
}

// A typical turn: view, build one house, hunt with two, end the turn, and
// Enter for the next turn's command menu; one answer a prompt.
const turnAnswers = ['v', 'b', '1', 'y', 'h', '2', 'y', 'z', ''];

test('a whole turn played by tapping the keys writes what the same answers typed write', async () => {
  const typed = await openGame();
  await toCommandPrompt(typed.page);
  for (const answer of turnAnswers) {
    await typeLine(typed.page, answer);
  }
  const tapped = await openGame();
  await toCommandPrompt(tapped.page);
  let taps = 0;
  for (const answer of turnAnswers) {
    taps += await tapLine(tapped.page, answer);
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
  const text = await transcript(tapped.page);
  assert.equal(text, await transcript(typed.page));
  assert.ok(text.includes('>>TURN 2 '), 'the turn did not end');
  console.log(`# a turn by the keys alone: ${taps} taps`);
  assert.deepEqual([...await typed.tab.errors(), ...await tapped.tab.errors()], []);
  await typed.close();
  await tapped.close();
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

// Whether the table's cells are all on the screen, readable, in columns that
// line up across the rows, each row broken at the same cells.
function checkTable({ rows, width, height, panned }, size) {
  assert.equal(rows.length, 3, size);
  assert.equal(panned, 0, size);
  for (const row of rows) {
    assert.equal(row.length, 5, size);
    for (const cell of row) {
      assert.ok(cell.left >= 0 && cell.right <= width && cell.top >= 0 && cell.bottom <= height,
        `${size}: "${cell.text}" is off the screen`);
      assert.ok(cell.fontSize >= 12, `${size}: "${cell.text}" at ${cell.fontSize} px`);
    }
    // Each cell on its own line or beside the one before it.
    row.forEach((cell, at) => {
      assert.ok(at === 0 || cell.top >= row[at - 1].bottom - 1 || cell.left >= row[at - 1].right - 1);
    });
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
  await toCommandPrompt(page);
  await typeLine(page, 'v');
  checkTable(await tableCells(page), 'default size');
  for (let press = 0; press < 10; press += 1) {
    if (await page.$eval('#smaller', (button) => button.disabled)) break;
    await page.tap('#smaller');
  }
  await page.$eval('#transcript', (element) => {
    element.scrollTop = element.scrollHeight;
  });
  checkTable(await tableCells(page), 'smallest size');

  // The text, a copy of it and the saved file hold the game's own lines.
  const native = spawnSync(process.env.NATIVE_GAME, { input: '2\n\n\nv\n' }).stdout.toString();
  const overview = native.slice(native.indexOf('LAND    :'));
  const lines = overview.slice(0, overview.indexOf('\n\n') + 1);
  assert.equal(lines.split('\n').length, 4);
  const text = await transcript(page);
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
  const folder = mkdtempSync(join(tmpdir(), 'tarnhold-download-'));
  const cdp = await engine.native.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {
    behavior: 'allow', downloadPath: folder, browserContextId: context.native.id,
  });
  await page.tap('#save');
  const saved = join(folder, 'tarnhold-transcript.txt');
  // Only a fault takes this long, even on a busy machine.
  for (let wait = 0; wait < 600 && !existsSync(saved); wait += 1) {
    await new Promise((waited) => setTimeout(waited, 100));
  }
  assert.equal(readFileSync(saved, 'utf8'), text);
  rmSync(folder, { recursive: true, force: true });

  // On a desktop the rows are each on one line, as at a terminal; the page
  // is loaded again for it, and the game replayed.
  await page.setViewport(desktop);
  await page.waitForFunction(() => document.querySelector('#transcript .table') !== null);
  await waitForAnswer(page);
  const wide = await tableCells(page);
  for (const row of wide.rows) {
    assert.ok(row.every((cell) => cell.top === row[0].top), 'a row wraps on a desktop');
  }
  assert.equal(await page.$eval('.keys', (keys) => keys.offsetHeight), 0, 'a key row on a desktop');
  assert.deepEqual(await tab.errors(), []);
  await close();
});

test('at the command prompt one tap shows the last figures above the answer line', async () => {
  const { tab, page, close } = await openGame();
  await toCommandPrompt(page);
  // Commands scroll the overview out of sight.
  for (const answer of ['b', '1', 'y', 'e', 'n']) {
    await typeLine(page, answer);
  }
  const figures = () => page.$eval('#last-overview', (panel) => ({
    shown: panel.offsetHeight > 0 && panel.getBoundingClientRect().bottom <= window.innerHeight,
    text: panel.textContent,
  }));
  assert.equal((await figures()).shown, false);
  await page.tap('#figures');
  const tables = await page.$$eval('#transcript .table', (all) => all.map((table) => table.textContent));
  assert.deepEqual(await figures(), { shown: true, text: tables[tables.length - 1] });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'line');
  // It follows a new overview while it is open, and a second tap hides it.
  await typeLine(page, 'v');
  const now = await page.$$eval('#transcript .table', (all) => all.map((table) => table.textContent));
  assert.equal(now.length, tables.length + 1);
  assert.equal((await figures()).text, now[now.length - 1]);
  await page.tap('#figures');
  assert.equal((await figures()).shown, false);
  assert.deepEqual(await tab.errors(), []);
  await close();
});

test('a sideways swipe on the transcript leaves it unshifted', async () => {
  const { tab, page, close } = await openGame();
  await toCommandPrompt(page);
  await typeLine(page, 'v');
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
    await toCommandPrompt(page);
    checkTargets(await controlBoxes(page), `${where}, a letter`);
    // Ctrl-D on an empty line ends the input, and so the game.
    await page.focus('#line');
    await page.keyboard.down('Control');
    await page.keyboard.press('d');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => document.body.dataset.state === 'ended');
    checkTargets(await controlBoxes(page), `${where}, the game over`);
    await page.goto(new URL('rules.html', siteUrl).href);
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
    // The last text drawn, in the transcript's last block of lines.
    const texts = document.createTreeWalker(shown, NodeFilter.SHOW_TEXT);
    let last = null;
    while (texts.nextNode()) last = texts.currentNode;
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
  await toCommandPrompt(page);
  await typeLine(page, 'b');
  await page.focus('#line');
  // The keyboard leaves 200 pixels of the 360.
  await page.setViewport({ ...landscape, height: 200 });
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));
  const all = { question: true, answer: true, readable: true };
  assert.deepEqual(await questionInView(page), all);
  await typeLine(page, '1');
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
  await toCommandPrompt(page);
  for (const answer of ['v', 'b', '0', 'h', '0', 'v']) {
    await typeLine(page, answer);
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
  assert.ok(from <= 0 && from > -30, `the top line is ${from} px from the top`);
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

test('the answer line is described by the question being asked', async () => {
  const { tab, page, close } = await openGame();
  const description = async () => {
    const line = await page.$('#line');
    return (await page.accessibility.snapshot({ root: line, interestingOnly: false })).description;
  };
  const question = async () => (await transcript(page)).split('\n').pop().trim();
  for (const answer of [null, '2', '', '', 'b']) {
    if (answer !== null) await typeLine(page, answer);
    assert.ok((await question()).length > 10);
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
  await page.goto(new URL('rules.html', siteUrl).href);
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
  for (const section of ['NAME', 'DESCRIPTION', 'COMMANDS', 'RULES', 'INPUT']) {
    assert.ok(look.sections.includes(section), section);
  }
  for (const section of ['SYNOPSIS', 'EXIT_STATUS', 'EXAMPLE']) {
    assert.ok(!look.sections.includes(section), section);
  }
  assert.deepEqual(await tab.errors(), []);
  await context.close();
});
