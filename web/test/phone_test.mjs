// The page on a phone: Debian's Chromium, driven by puppeteer-core, with
// touch viewports, against the site served on 127.0.0.1. A whole turn must
// be playable by tapping the answer keys, the resource overview must be
// whole on a narrow screen, and every control big enough for a finger.
//
// Environment: SITE_URL, CHROMIUM; SCREENSHOT_PHONE_TURN, if set, is where a
// picture of the page in mid-turn is saved at 360 pixels wide.
//
// Every game opens in a browser context of its own, with storage of its own.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

const siteUrl = process.env.SITE_URL;
const clockSeconds = 1000000000;
const portrait = { width: 360, height: 740, isMobile: true, hasTouch: true };
const landscape = { width: 740, height: 360, isMobile: true, hasTouch: true, isLandscape: true };
const desktop = { width: 900, height: 700 };

let browser;
let profile;

before(async () => {
  profile = mkdtempSync(join(tmpdir(), 'tarnhold-chromium-'));
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      `--user-data-dir=${profile}`,
    ],
  });
});

after(async () => {
  await browser?.close();
  rmSync(profile, { recursive: true, force: true });
});

// A fresh game, in a browser context of its own, with the clock standing
// still so that its draws repeat, waiting for its first answer.
async function openGame(viewport = portrait) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.evaluateOnNewDocument((fixedSeconds) => {
    const RealDate = Date;
    const fixed = fixedSeconds * 1000;
    globalThis.Date = class extends RealDate {
      constructor(...given) {
        if (given.length === 0) super(fixed);
        else super(...given);
      }
      static now() {
        return fixed;
      }
    };
  }, clockSeconds);
  await page.goto(siteUrl);
  await waitForAnswer(page);
  return { page, errors, close: () => context.close() };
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
  const { page, errors, close } = await openGame();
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
  assert.deepEqual(errors, []);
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
  }
  const text = await transcript(tapped.page);
  assert.equal(text, await transcript(typed.page));
  assert.ok(text.includes('>>TURN 2 '), 'the turn did not end');
  console.log(`# a turn by the keys alone: ${taps} taps`);
  assert.deepEqual([...typed.errors, ...tapped.errors], []);
  if (process.env.SCREENSHOT_PHONE_TURN) {
    await tapped.page.screenshot({ path: process.env.SCREENSHOT_PHONE_TURN });
  }
  await typed.close();
  await tapped.close();
});
