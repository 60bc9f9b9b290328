// The game in a real browser: Debian's Chromium, driven by puppeteer-core,
// against the site served on 127.0.0.1. The page must show what a terminal
// shows, byte for byte, and neither drop, double nor reorder a byte of the
// game's output.
//
// Environment: SITE_URL, NODE_GAME (the same WebAssembly game for node),
// NATIVE_GAME, CHROMIUM; SCREENSHOT, if set, is where a picture of the page
// in mid-game is saved.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const siteUrl = process.env.SITE_URL;
const commandPrompt = 'Please enter a command (Z to end turn, V to view resources): ';
const clockSeconds = 1000000000;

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

// A fresh page with the game loaded; with a clock, Date stands still at it
// before the game's module loads, so its draws repeat.
async function openGame({ clock } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 700 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  if (clock !== undefined) {
    await page.evaluateOnNewDocument((seconds) => {
      const RealDate = Date;
      const fixed = seconds * 1000;
      globalThis.Date = class extends RealDate {
        constructor(...given) {
          if (given.length === 0) super(fixed);
          else super(...given);
        }
        static now() {
          return fixed;
        }
      };
    }, clock);
  }
  await page.goto(siteUrl);
  await waitFor(page, 'reading');
  return { page, errors };
}

// Waits until the game is in the state (running, reading, key, ended) and
// the page has drawn what it has.
async function waitFor(page, state, timeout = 30000) {
  await page.waitForFunction((wanted) => document.body.dataset.state === wanted, { timeout }, state);
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));
}

async function transcript(page) {
  return page.$eval('#transcript', (element) => element.textContent);
}

async function submit(page, text) {
  await page.$eval('#line', (line, value) => {
    line.value = value;
  }, text);
  await page.focus('#line');
  await page.keyboard.press('Enter');
}

// Submits each line once the game waits for one, until the lines run out or
// the game waits for the last key. Returns the lines used and the game's output: the transcript
// without the echoes of the lines.
async function playLines(page, lines) {
  let output = '';
  let taken = 0;
  let used = 0;
  for (;;) {
    const now = await page.evaluate(
      (from) => ({
        state: document.body.dataset.state,
        added: document.getElementById('transcript').textContent.slice(from),
      }),
      taken,
    );
    output += now.added;
    taken += now.added.length;
    if (now.state === 'key' || now.state === 'ended' || used === lines.length) break;
    // The echo follows at once.
    taken += lines[used].length + 1;
    await submit(page, lines[used]);
    used += 1;
    await page.waitForFunction(() => document.body.dataset.state !== 'running', {
      polling: 'mutation',
    });
    await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));
  }
  return { output, used: lines.slice(0, used) };
}

function runNode(input) {
  const run = spawnSync(
    process.execPath,
    ['--require', join(here, 'fixed_clock.cjs'), process.env.NODE_GAME],
    { input, env: { ...process.env, FIXED_CLOCK_SECONDS: String(clockSeconds) }, maxBuffer: 1 << 28 },
  );
  assert.equal(run.status, 0, `node game: ${run.stderr}`);
  return run.stdout.toString();
}

test('the first turn of score mode shows what the native game shows at a terminal', async () => {
  const { page, errors } = await openGame();
  const answers = [
    ["you'd like to play: ", '2'],
    ['Press enter to begin the game.', ''],
    ['Press enter for command menu.', ''],
  ];
  for (const [prompt, answer] of answers) {
    await waitFor(page, 'reading');
    assert.ok((await transcript(page)).endsWith(prompt), `no prompt ${prompt}`);
    if (answer) await page.type('#line', answer);
    await page.keyboard.press('Enter');
  }
  await waitFor(page, 'reading');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'line');

  // A terminal shows each answer, then a line end, right after its prompt.
  const native = spawnSync(process.env.NATIVE_GAME, { input: '2\n\n\n' }).stdout.toString();
  let expected = native.slice(0, native.indexOf(commandPrompt) + commandPrompt.length);
  let from = 0;
  for (const [prompt, answer] of answers) {
    const at = expected.indexOf(prompt, from) + prompt.length;
    expected = expected.slice(0, at) + answer + '\n' + expected.slice(at);
    from = at + answer.length + 1;
  }
  assert.equal(await transcript(page), expected);

  if (process.env.SCREENSHOT) {
    await submit(page, 'v');
    await waitFor(page, 'reading');
    await page.type('#line', 'b 1 y');
    await page.screenshot({ path: process.env.SCREENSHOT });
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// A score game of 100 turns that hunts, plants, builds and ends its turns.
function scoreGameLines() {
  const lines = ['2', ''];
  for (let turn = 0; turn < 150; turn += 1) {
    lines.push('', 'p 5 y', 'h 2 y', 'b 1 y', 'v', 'z');
  }
  return lines;
}

test('a whole game in the page writes what the same game writes under node', async () => {
  const { page, errors } = await openGame({ clock: clockSeconds });
  const { output, used } = await playLines(page, scoreGameLines());
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'key');
  assert.ok(output.startsWith('>>TARNHOLD\n'), 'the start of the game has left the scrollback');
  assert.ok(output.includes('FINAL SCORE REPORT'), 'the game did not reach its end');
  assert.ok(output.endsWith('Press any key to continue . . .'));
  const underNode = runNode(used.map((line) => line + '\n').join(''));
  assert.equal(output + '\n', underNode);

  await page.keyboard.press('x');
  await waitFor(page, 'ended');
  assert.ok((await transcript(page)).endsWith('Press any key to continue . . .\nThe game has ended.\n'));
  assert.ok(await page.$eval('#again', (button) => !button.hidden && button.offsetHeight > 0));
  assert.equal(await page.$eval('#answer', (form) => form.offsetHeight), 0, 'the input line stays');
  await page.click('#again');
  assert.ok(await page.$eval('#answer', (form) => form.offsetHeight > 0));
  await waitFor(page, 'reading');
  const fresh = await transcript(page);
  assert.ok(fresh.startsWith('>>TARNHOLD\n') && fresh.endsWith("you'd like to play: "));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'line');
  assert.deepEqual(errors, []);
  await page.close();
});

test('answers typed ahead on one line play as if typed one by one', async () => {
  const games = [];
  for (const lines of [
    ['2', '', '', 'b 1 y', 'h 2 y', 'z', '', 'z'],
    ['2', '', '', 'b', '1', 'y', 'h', '2', 'y', 'z', '', 'z'],
  ]) {
    const { page, errors } = await openGame({ clock: clockSeconds });
    const { output } = await playLines(page, lines.concat(['v']));
    games.push(output);
    assert.ok(output.includes('Building complete.'));
    assert.ok(output.includes('>>TURN 3 : AUTUMN, YEAR 1'));
    assert.deepEqual(errors, []);
    await page.close();
  }
  assert.equal(games[0], games[1]);
});

test('Up and Down recall the lines submitted before', async () => {
  const { page, errors } = await openGame();
  for (const line of ['2', '', '', 'v']) {
    await submit(page, line);
    await waitFor(page, 'reading');
  }
  const value = () => page.$eval('#line', (line) => line.value);
  await page.keyboard.press('ArrowUp');
  assert.equal(await value(), 'v');
  await page.keyboard.press('ArrowUp');
  assert.equal(await value(), '2');
  await page.keyboard.press('ArrowDown');
  assert.equal(await value(), 'v');
  await page.keyboard.press('ArrowDown');
  assert.equal(await value(), '');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  await waitFor(page, 'reading');
  assert.ok((await transcript(page)).endsWith(`${commandPrompt}v\n\nRESOURCE OVERVIEW\n\n` +
    'LAND    : Total   25  Houses    3  Clear    10  Forest     12  Crops         0\n' +
    'PEOPLE  : Total   10  Maximum  18  Farming   0  Surveying   0  Available     6\n' +
    'SUPPLIES: Food   100  Wood     50  Ore       0  Crystal     0  Tool Level    1\n' +
    `\n>ENTER COMMAND\n\nThere are 6 workers available.\n${commandPrompt}`));
  assert.deepEqual(errors, []);
  await page.close();
});

test('Ctrl-D on an empty line ends the input as at a console', async () => {
  const { page, errors } = await openGame();
  await page.focus('#line');
  await page.keyboard.down('Control');
  await page.keyboard.press('d');
  await page.keyboard.up('Control');
  await waitFor(page, 'ended');
  const shown = await transcript(page);
  assert.ok(
    shown.endsWith("you'd like to play: \nThe input has ended.\nThe game has ended.\n"),
    `ends with ${JSON.stringify(shown.slice(-80))}`,
  );
  assert.ok(await page.$eval('#again', (button) => !button.hidden));
  assert.deepEqual(errors, []);
  await page.close();
});

test('a pasted line of 100 KB comes through with the scrollback bound', async () => {
  const { page, errors } = await openGame();
  for (const line of ['2', '', '']) {
    await submit(page, line);
    await waitFor(page, 'reading');
  }
  const started = Date.now();
  await submit(page, 'q'.repeat(100000));
  await waitFor(page, 'reading', 120000);
  const seconds = (Date.now() - started) / 1000;
  console.log(`# 100 KB line: the command prompt is back after ${seconds.toFixed(2)} s`);
  if (seconds > 10) console.log('# NOTE: slower than the 10 s the page aims at');
  const shown = await transcript(page);
  assert.ok(shown.endsWith(commandPrompt));
  const lines = shown.split('\n').length;
  assert.ok(lines <= 11001, `${lines} lines kept`);
  assert.ok(lines >= 10000, `only ${lines} lines kept`);
  // Still answers, and the next command works.
  await submit(page, 'v');
  await waitFor(page, 'reading');
  assert.ok((await transcript(page)).includes('\nRESOURCE OVERVIEW\n\nLAND    : Total   25'));
  const bottom = await page.$eval('#transcript', (t) => t.scrollHeight - t.scrollTop - t.clientHeight);
  assert.ok(bottom <= 2, 'the newest text is out of sight');
  assert.deepEqual(errors, []);
  await page.close();
});

test('on a phone the overview fits the width and a tap is the last key', async () => {
  const { page, errors } = await openGame();
  await page.setViewport({ width: 360, height: 740, isMobile: true, hasTouch: true });
  const fits = await page.$eval('#transcript', (shown) => {
    const probe = document.createElement('span');
    probe.textContent = 'M'.repeat(78);
    shown.appendChild(probe);
    const wide = probe.getBoundingClientRect().width;
    probe.remove();
    return wide <= shown.clientWidth;
  });
  assert.ok(fits, 'a 78-column line does not fit a 360-pixel screen');
  assert.equal(await page.$eval('#line', (line) => line.type), 'text');
  // Goal-based mode, ending every turn, until the people are gone.
  const lines = ['1', ''];
  for (let turn = 0; turn < 200; turn += 1) lines.push('', 'z');
  await playLines(page, lines);
  await waitFor(page, 'key');
  assert.ok((await transcript(page)).includes('Game over.'));
  await page.touchscreen.tap(180, 200);
  await waitFor(page, 'ended');
  assert.ok((await transcript(page)).endsWith('Press any key to continue . . .\nThe game has ended.\n'));
  assert.deepEqual(errors, []);
  await page.close();
});
