// The game in a real browser: Debian's Chromium, driven by puppeteer-core,
// against the site served on 127.0.0.1. The page must show what a terminal
// shows, byte for byte, and neither drop, double nor reorder a byte of the
// game's output.
//
// Environment: SITE_URL, SITE_DIR (the site's folder, which the offline test
// serves itself), NODE_GAME (the same WebAssembly game for node),
// NATIVE_GAME, CHROMIUM; SCREENSHOT and SCREENSHOT_PHONE, if set, are where
// pictures of the page in mid-game are saved, at 900 and at 360 pixels wide,
// in the dark and in the light theme.
//
// Every game opens in a browser context of its own, with storage of its own,
// so that no test resumes another's game.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const siteUrl = process.env.SITE_URL;
const commandPrompt = 'Please enter a command (Z to end turn, V to view resources): ';
// V typed at the first command prompt of score mode, and what it shows.
const viewInTheFirstTurn = `${commandPrompt}v\n\nRESOURCE OVERVIEW\n\n` +
  'LAND    : Total   25  Houses    3  Clear    10  Forest     12  Crops         0\n' +
  'PEOPLE  : Total   10  Maximum  18  Farming   0  Surveying   0  Available     6\n' +
  'SUPPLIES: Food   100  Wood     50  Ore       0  Crystal     0  Tool Level    1\n' +
  `\n>ENTER COMMAND\n\nThere are 6 workers available.\n${commandPrompt}`;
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

const desktop = { width: 900, height: 700 };
const phone = { width: 360, height: 740, isMobile: true, hasTouch: true };

// Date stands still at the clock given, from the next page loaded on, so
// that the game's draws repeat. Returns what removes it again.
async function fixClock(page, seconds) {
  const { identifier } = await page.evaluateOnNewDocument((fixedSeconds) => {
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
  }, seconds);
  return () => page.removeScriptToEvaluateOnNewDocument(identifier);
}

// A page in the browser context given, or in a new one with storage of its
// own, with its errors collected. With axe, the page's Content-Security-
// Policy is set aside: axe is an inline script that compiles its rules with
// new Function, both of which the policy refuses.
async function openPage({ context, viewport = desktop, clock, axe = false } = {}) {
  const inContext = context ?? (await browser.createBrowserContext());
  const page = await inContext.newPage();
  await page.setViewport(viewport);
  if (axe) await page.setBypassCSP(true);
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  const unfixClock = clock === undefined ? async () => {} : await fixClock(page, clock);
  return { page, errors, context: inContext, unfixClock };
}

// A fresh page with the game loaded and waiting for a line.
async function openGame(options = {}) {
  const opened = await openPage(options);
  await opened.page.goto(options.url ?? siteUrl);
  await waitFor(opened.page, 'reading');
  return opened;
}

async function closeGame(page) {
  if (page.browserContext() === browser.defaultBrowserContext()) await page.close();
  else await page.browserContext().close();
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
// the game waits for the last key. Returns the lines used and the game's
// output: the transcript from the character given on, without the echoes of
// the lines.
async function playLines(page, lines, { from = 0 } = {}) {
  let output = '';
  let taken = from;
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
    // The dark theme here, the light one on the phone.
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    await submit(page, 'v');
    await waitFor(page, 'reading');
    await page.type('#line', 'b 1 y');
    await page.screenshot({ path: process.env.SCREENSHOT });
  }
  assert.deepEqual(errors, []);
  await closeGame(page);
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
  await closeGame(page);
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
    await closeGame(page);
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
  assert.ok((await transcript(page)).endsWith(viewInTheFirstTurn));
  assert.deepEqual(errors, []);
  await closeGame(page);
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
  await closeGame(page);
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
  await closeGame(page);
});

// Plays to the command prompt of the first turn of score mode.
async function toCommandPrompt(page) {
  for (const line of ['2', '', '']) {
    await submit(page, line);
    await waitFor(page, 'reading');
  }
}

const fontSize = (page) =>
  page.$eval('#transcript', (shown) => parseFloat(getComputedStyle(shown).fontSize));

test('on a 360-pixel phone the text is readable and the transcript does not pan', async () => {
  const { page, errors } = await openGame({ viewport: phone });
  assert.ok((await fontSize(page)) >= 12, `text of ${await fontSize(page)} px`);
  assert.equal(await page.$eval('#line', (line) => line.type), 'text');
  await toCommandPrompt(page);
  await submit(page, 'v');
  await waitFor(page, 'reading');
  // The overview's rows wrap between their cells (phone_test.mjs).
  assert.ok(await page.$eval('#transcript', (shown) => shown.scrollWidth <= shown.clientWidth),
    'the transcript is wider than the phone');
  if (process.env.SCREENSHOT_PHONE) {
    await page.setViewport({ ...phone, deviceScaleFactor: 2 });
    await page.type('#line', 'b 1 y');
    await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));
    await page.screenshot({ path: process.env.SCREENSHOT_PHONE });
  }
  assert.deepEqual(errors, []);
  await closeGame(page);
});

// Whether the element, or the end of the transcript's text, is wholly inside
// the visual viewport and, for the text, inside the transcript's box.
async function inView(page) {
  return page.evaluate(() => {
    const visible = window.visualViewport;
    const within = (rect, box) => rect.top >= box.top - 1 && rect.bottom <= box.bottom + 1 &&
      rect.left >= box.left - 1 && rect.right <= box.right + 1;
    const screen = { top: 0, left: 0, bottom: visible.height, right: visible.width };
    const shown = document.getElementById('transcript');
    const last = shown.lastChild.nodeType === Node.TEXT_NODE ? shown.lastChild : shown.lastChild.firstChild;
    const range = document.createRange();
    range.setStart(last, Math.max(0, last.data.length - 10));
    range.setEnd(last, last.data.length);
    const rects = [...range.getClientRects()];
    const box = shown.getBoundingClientRect();
    return {
      prompt: rects.length > 0 && rects.every((rect) => within(rect, screen) && within(rect, box)),
      line: within(document.getElementById('line').getBoundingClientRect(), screen),
    };
  });
}

test('with the on-screen keyboard open the prompt and the input line stay in view', async () => {
  const { page, errors } = await openGame({ viewport: phone });
  await toCommandPrompt(page);
  await page.focus('#line');
  assert.deepEqual(await inView(page), { prompt: true, line: true });
  // The keyboard takes the lower part of the screen.
  await page.setViewport({ ...phone, height: 400 });
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));
  assert.deepEqual(await inView(page), { prompt: true, line: true });
  assert.ok((await transcript(page)).endsWith(commandPrompt));
  assert.deepEqual(errors, []);
  await closeGame(page);
});

test('on a touch screen the key row types: V then Enter shows the overview', async () => {
  const { page, errors } = await openGame({ viewport: phone });
  await toCommandPrompt(page);
  assert.ok(await page.$eval('.keys', (keys) => keys.offsetHeight > 0), 'no key row');
  await page.tap('.keys [data-key="v"]');
  assert.equal(await page.$eval('#line', (line) => line.value), 'v');
  await page.tap('.keys .enter');
  await waitFor(page, 'reading');
  assert.ok((await transcript(page)).endsWith(viewInTheFirstTurn));
  // On a desktop there is no key row.
  await page.setViewport(desktop);
  assert.equal(await page.$eval('.keys', (keys) => keys.offsetHeight), 0);
  assert.deepEqual(errors, []);
  await closeGame(page);
});

test('the text size follows the browser, not the window, and the size control is kept', async () => {
  const { page, errors } = await openGame({ viewport: { width: 1280, height: 800 } });
  const wide = await fontSize(page);
  assert.equal(wide, 16);
  // Half the width is what a zoom of 200 % leaves.
  await page.setViewport({ width: 640, height: 800 });
  assert.equal(await fontSize(page), wide);
  const cdp = await page.createCDPSession();
  await cdp.send('Page.setFontSizes', { fontSizes: { standard: 24, fixed: 20 } });
  assert.equal(await fontSize(page), 24);
  await cdp.send('Page.setFontSizes', { fontSizes: { standard: 16, fixed: 13 } });
  assert.equal(await fontSize(page), 16);

  await page.click('#larger');
  await page.click('#larger');
  const larger = await fontSize(page);
  assert.ok(larger > wide, `larger text is ${larger} px`);
  await page.reload();
  await waitFor(page, 'reading');
  assert.equal(await fontSize(page), larger, 'the size is not kept for the next visit');
  for (let press = 0; press < 10; press += 1) {
    if (await page.$eval('#smaller', (button) => button.disabled)) break;
    await page.click('#smaller');
  }
  assert.ok((await fontSize(page)) >= 12, 'the smallest text is under 12 px');
  assert.ok((await fontSize(page)) < wide);
  assert.deepEqual(errors, []);
  await closeGame(page);
});

// The contrast ratio of two computed colours, as WCAG defines it.
function contrast(first, second) {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((value) => {
      const channel = Number(value) / 255;
      return channel <= 0.03928 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

const axeSource = readFileSync(join(here, '..', 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');

async function axeViolations(page, rules) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
    await page.addScriptTag({ content: axeSource });
  }
  return page.evaluate(async (only) => {
    const options = only ? { runOnly: { type: 'rule', values: only } } : {};
    const result = await window.axe.run(document, options);
    return result.violations.map((violation) =>
      `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`);
  }, rules);
}

test('light and dark themes follow the player\'s preference, both readable', async () => {
  const { page, errors } = await openGame({ viewport: phone, axe: true });
  await toCommandPrompt(page);
  const grounds = [];
  for (const scheme of ['light', 'dark']) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    const colours = await page.evaluate(() => {
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      return {
        ground: style('body').backgroundColor,
        text: style('#transcript').color,
        lineEdge: style('#line').borderTopColor,
        buttonEdge: style('#save').borderTopColor,
        keyEdge: style('.keys button').borderTopColor,
      };
    });
    grounds.push(colours.ground);
    assert.ok(contrast(colours.text, colours.ground) >= 4.5, `${scheme}: text ${JSON.stringify(colours)}`);
    for (const edge of ['lineEdge', 'buttonEdge', 'keyEdge']) {
      assert.ok(contrast(colours[edge], colours.ground) >= 3, `${scheme}: ${edge} ${JSON.stringify(colours)}`);
    }
    assert.deepEqual(await axeViolations(page, ['color-contrast']), [], scheme);
  }
  assert.notEqual(grounds[0], grounds[1]);
  const light = grounds[0].match(/\d+/g).map(Number);
  assert.ok(light.every((channel) => channel > 200), `the light theme's ground is ${grounds[0]}`);
  assert.deepEqual(errors, []);
  await closeGame(page);
});

// A score game that builds, hunts and ends its turns, in three parts.
function keptGameLines() {
  const lines = ['2', ''];
  for (let turn = 0; turn < 100; turn += 1) lines.push('', turn % 4 === 0 ? 'p 5 y' : 'h 2 y', 'v', 'z');
  return lines;
}

const storedRecords = (page) => page.evaluate(() =>
  Object.keys(localStorage).filter((key) => key.startsWith('tarnhold-game-')).length);

test('a game is kept across a reload and a new tab, and plays on as the same game', async () => {
  const lines = keptGameLines();
  const firstPart = lines.slice(0, 40);
  const { page, errors, context, unfixClock } = await openGame({ clock: clockSeconds });
  const first = await playLines(page, firstPart);
  const before = await transcript(page);

  // The clock has moved on by a day: the game must not notice.
  await unfixClock();
  await fixClock(page, clockSeconds + 86400);
  await page.reload();
  await waitFor(page, 'reading');
  assert.equal(await transcript(page), before, 'the transcript changed on a reload');
  assert.ok((await page.$eval('#notice', (notice) => notice.textContent)).length > 0);
  await page.focus('#line');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.$eval('#line', (line) => line.value), firstPart[firstPart.length - 1]);
  await page.$eval('#line', (line) => {
    line.value = '';
  });
  const secondPart = lines.slice(40, 150);
  const second = await playLines(page, secondPart, { from: before.length });
  const middle = await transcript(page);
  await page.close();

  // Another tab, another day.
  const { page: tab, errors: tabErrors } = await openPage({ context, clock: clockSeconds + 2 * 86400 });
  await tab.goto(siteUrl);
  await waitFor(tab, 'reading');
  assert.equal(await transcript(tab), middle, 'the transcript changed in a new tab');
  const third = await playLines(tab, lines.slice(150), { from: middle.length });
  await waitFor(tab, 'key');
  const played = [...first.used, ...second.used, ...third.used];
  assert.equal(played.length, firstPart.length + secondPart.length + third.used.length);
  const output = first.output + second.output + third.output;
  assert.ok(output.includes('FINAL SCORE REPORT'), 'the game did not reach its end');
  assert.equal(output + '\n', runNode(played.map((line) => line + '\n').join('')));
  assert.equal(await storedRecords(tab), 1);
  await tab.keyboard.press('x');
  await waitFor(tab, 'ended');
  await tab.click('#again');
  assert.equal(await storedRecords(tab), 0, 'the record outlives the game');
  assert.deepEqual(errors, []);
  assert.deepEqual(tabErrors, []);
  await closeGame(tab);
});

test('a record that cannot be used is dropped and a new game starts with a notice', async () => {
  const damages = {
    'not JSON': () => '{"format":1,',
    'another build': (record) => JSON.stringify({ ...record, build: 'another' }),
    'lines and echoes apart': (record) => JSON.stringify({ ...record, echoes: [0] }),
    'echoes past the output': (record) =>
      JSON.stringify({ ...record, echoes: record.echoes.map((echo) => echo + 100000) }),
  };
  for (const [name, damage] of Object.entries(damages)) {
    const { page, errors } = await openGame();
    const fresh = await transcript(page);
    await toCommandPrompt(page);
    await page.evaluate((damaged) => {
      const key = Object.keys(localStorage).find((stored) => stored.startsWith('tarnhold-game-'));
      localStorage.setItem(key, new Function('record', `return (${damaged})(record)`)(
        JSON.parse(localStorage.getItem(key))));
    }, damage.toString());
    await page.reload();
    await waitFor(page, 'reading');
    assert.equal(await transcript(page), fresh, `${name}: no fresh game`);
    const notice = await page.$eval('#notice', (shown) => shown.textContent);
    assert.ok(notice.length > 0 && !notice.includes('\n'), `${name}: notice ${JSON.stringify(notice)}`);
    assert.equal(await storedRecords(page), 0, `${name}: the damaged record is kept`);
    // The new game is kept in its turn.
    await submit(page, '2');
    await waitFor(page, 'reading');
    assert.equal(await storedRecords(page), 1, name);
    assert.deepEqual(errors, [], name);
    await closeGame(page);
  }
});

test('two tabs play two games and keep each its own record', async () => {
  const { page: first, errors, context } = await openGame();
  const fresh = await transcript(first);
  await toCommandPrompt(first);
  // A second tab while the first plays: a new game, not the first one's.
  const { page: second, errors: secondErrors } = await openPage({ context });
  await second.goto(siteUrl);
  await waitFor(second, 'reading');
  assert.equal(await transcript(second), fresh);
  await submit(second, '1');
  await waitFor(second, 'reading');
  const secondShown = await transcript(second);
  // A tab in the background draws nothing.
  await first.bringToFront();
  await submit(first, 'v');
  await waitFor(first, 'reading');
  assert.equal(await storedRecords(first), 2);
  const shown = [await transcript(first), secondShown];
  assert.notEqual(shown[0], shown[1]);
  for (const [at, page] of [first, second].entries()) {
    await page.bringToFront();
    await page.reload();
    await waitFor(page, 'reading');
    assert.equal(await transcript(page), shown[at], `tab ${at + 1} lost its game`);
  }
  assert.deepEqual(errors, []);
  assert.deepEqual(secondErrors, []);
  await closeGame(first);
});

test('where storage is refused the game goes on unsaved and the page says so once', async () => {
  const { page, errors } = await openPage();
  await page.evaluateOnNewDocument(() => {
    Storage.prototype.setItem = function refuse() {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
  });
  await page.goto(siteUrl);
  await waitFor(page, 'reading');
  const fresh = await transcript(page);
  await submit(page, '2');
  await waitFor(page, 'reading');
  const notice = () => page.$eval('#notice', (shown) => shown.textContent);
  assert.ok((await notice()).length > 0, 'nothing said');
  for (const line of ['', '', 'v']) {
    await submit(page, line);
    await waitFor(page, 'reading');
    assert.equal(await notice(), '', 'said again');
  }
  assert.ok((await transcript(page)).includes('RESOURCE OVERVIEW'));
  await page.reload();
  await waitFor(page, 'reading');
  assert.equal(await transcript(page), fresh);
  assert.deepEqual(errors, []);
  await closeGame(page);
});

// Score mode, ending every turn, until the people are gone and the game
// waits for its last key. (A key typed ahead would be taken as the last key,
// so the lines go one at a time.)
async function toLastKey(page) {
  const lines = ['2', ''];
  for (let turn = 0; turn < 100; turn += 1) lines.push('', 'z');
  await playLines(page, lines);
  await waitFor(page, 'key');
}

test('a reload after the game has ended and Play again starts a new game', async () => {
  const { page, errors } = await openGame();
  const fresh = await transcript(page);
  await toLastKey(page);
  await page.keyboard.press('Enter');
  await waitFor(page, 'ended');
  await page.reload();
  await waitFor(page, 'ended');
  await page.click('#again');
  await waitFor(page, 'reading');
  assert.equal(await transcript(page), fresh);
  assert.equal(await page.$eval('#notice', (shown) => shown.textContent), '');
  // And so does one after Play again.
  await submit(page, '2');
  await waitFor(page, 'reading');
  await page.focus('#line');
  await page.keyboard.down('Control');
  await page.keyboard.press('d');
  await page.keyboard.up('Control');
  await waitFor(page, 'ended');
  await page.click('#again');
  await waitFor(page, 'reading');
  await page.reload();
  await waitFor(page, 'reading');
  assert.equal(await transcript(page), fresh);
  assert.deepEqual(errors, []);
  await closeGame(page);
});

test('a modifier alone or a scroll is not the last key; a click or a tap is', async () => {
  for (const [viewport, end] of [
    [desktop, (page) => page.mouse.click(300, 300)],
    [phone, (page) => page.touchscreen.tap(180, 300)],
  ]) {
    const { page, errors } = await openGame({ viewport });
    await toLastKey(page);
    for (const key of ['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'Tab']) {
      await page.keyboard.press(key);
    }
    await page.mouse.move(300, 300);
    await page.mouse.wheel({ deltaY: -300 });
    if (viewport.hasTouch) {
      await page.touchscreen.touchStart(180, 300);
      await page.touchscreen.touchMove(180, 450);
      await page.touchscreen.touchEnd();
    }
    // A tap while the transcript still glides only stops it.
    await page.evaluate(async () => {
      const shown = document.getElementById('transcript');
      const frame = () => new Promise((drawn) => requestAnimationFrame(() => drawn()));
      for (let still = 0, at = -1; still < 10; still = shown.scrollTop === at ? still + 1 : 0) {
        at = shown.scrollTop;
        await frame();
      }
    });
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'key');
    await end(page);
    await waitFor(page, 'ended');
    assert.ok((await transcript(page)).endsWith('Press any key to continue . . .\nThe game has ended.\n'));
    assert.deepEqual(errors, []);
    await closeGame(page);
  }
});

test('Save transcript downloads the text on the screen, byte for byte', async () => {
  const { page, errors, context } = await openGame();
  await toCommandPrompt(page);
  await submit(page, 'v');
  await waitFor(page, 'reading');
  const folder = mkdtempSync(join(tmpdir(), 'tarnhold-download-'));
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {
    behavior: 'allow', downloadPath: folder, browserContextId: context.id,
  });
  await page.click('#save');
  const saved = join(folder, 'tarnhold-transcript.txt');
  // Only a fault takes this long, even on a busy machine.
  for (let wait = 0; wait < 600 && !existsSync(saved); wait += 1) {
    await new Promise((waited) => setTimeout(waited, 100));
  }
  assert.ok(existsSync(saved), 'the transcript was not downloaded within 60 s');
  assert.deepEqual(readdirSync(folder), ['tarnhold-transcript.txt']);
  assert.ok(readFileSync(saved).equals(Buffer.from(await transcript(page), 'utf8')));
  rmSync(folder, { recursive: true, force: true });
  assert.deepEqual(errors, []);
  await closeGame(page);
});

// The site served by the test itself, so that it can go away.
async function serveSite() {
  const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png',
    '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
  };
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://here').pathname.replace(/\/$/, '/index.html');
    const file = join(process.env.SITE_DIR, path);
    if (!file.startsWith(process.env.SITE_DIR) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  return { url: `http://127.0.0.1:${server.address().port}/`, server };
}

async function keptOffline(page) {
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
  });
}

test('a second visit plays offline, the rules included', async () => {
  const { url, server } = await serveSite();
  const { page, errors, context } = await openGame({ url, clock: clockSeconds });
  const online = await transcript(page);
  await keptOffline(page);
  server.closeAllConnections();
  await new Promise((closed) => server.close(closed));
  await page.close();

  const { page: again, errors: offlineErrors } = await openPage({ context, clock: clockSeconds });
  await again.setOfflineMode(true);
  await again.goto(url);
  await waitFor(again, 'reading');
  assert.equal(await transcript(again), online);
  await submit(again, '2');
  await waitFor(again, 'reading');
  await again.click('header a');
  await again.waitForSelector('#COMMANDS');
  assert.ok((await again.$eval('main', (main) => main.textContent)).includes('Build houses'));
  assert.deepEqual(errors, []);
  assert.deepEqual(offlineErrors, []);
  await closeGame(again);
});

test('the page can be installed as an app', async () => {
  // A browser context of the tests' own counts as private browsing, where
  // nothing installs.
  const { page, errors } = await openGame({ context: browser.defaultBrowserContext() });
  await keptOffline(page);
  const cdp = await page.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const manifest = await page.evaluate(async () =>
    (await fetch(document.querySelector('link[rel=manifest]').href)).json());
  assert.equal(manifest.start_url, './');
  assert.equal(manifest.scope, './');
  assert.equal(manifest.display, 'standalone');
  assert.deepEqual(manifest.icons.map((icon) => icon.sizes), ['192x192', '512x512']);
  for (const icon of manifest.icons) {
    const size = await page.evaluate(async (src) => {
      const image = new Image();
      image.src = src;
      await image.decode();
      return `${image.naturalWidth}x${image.naturalHeight}`;
    }, icon.src);
    assert.equal(size, icon.sizes);
  }
  assert.deepEqual(errors, []);
  await closeGame(page);
});

test('axe finds no violation at the mode prompt, in mid-game and at the end', async () => {
  for (const scheme of ['light', 'dark']) {
    const { page, errors } = await openGame({ viewport: phone, axe: true });
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    assert.deepEqual(await axeViolations(page), [], `${scheme}: mode prompt`);
    await toCommandPrompt(page);
    await submit(page, 'v');
    await waitFor(page, 'reading');
    assert.deepEqual(await axeViolations(page), [], `${scheme}: mid-game`);
    await toLastKey(page);
    await page.keyboard.press('Enter');
    await waitFor(page, 'ended');
    assert.deepEqual(await axeViolations(page), [], `${scheme}: the end`);
    assert.deepEqual(errors, []);
    await closeGame(page);
  }
});
