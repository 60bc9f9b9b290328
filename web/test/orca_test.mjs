// The first turns played by ear, in the browser ORCA_ENGINE (firefox or
// chromium), with Orca reading the page: run by orca.sh, which starts Orca
// with its debug log at ORCA_LOG. Keys go to the browser's window as a
// player types them (xdotool), and what Orca spoke is read from its log:
// each reply once, without the echo and without a label before it, the
// question last, the overview not cell by cell, and a reload that speaks
// the question where the game waits, not the transcript.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { serveSite } from './engine.mjs';

const engineName = process.env.ORCA_ENGINE || 'firefox';
const orcaLog = process.env.ORCA_LOG;
let site;
let browser;
let page;
let profile;

before(async () => {
  site = await serveSite(process.env.SITE_DIR);
  if (engineName === 'chromium') {
    profile = mkdtempSync(join(tmpdir(), 'tarnhold-orca-'));
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: false,
      args: ['--no-sandbox', '--force-renderer-accessibility', '--no-first-run', '--disable-gpu',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--window-position=0,0', '--window-size=1000,800', `--user-data-dir=${profile}`],
    });
  } else {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: false,
      extraPrefsFirefox: { 'accessibility.force_disabled': -1 },
    });
  }
  [page] = await browser.pages();
  page ??= await browser.newPage();
});

after(async () => {
  await browser?.close();
  await site?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

// What Orca spoke, an utterance each, since the log held `from` characters.
const logText = () => readFileSync(orcaLog, 'utf8');
function spokenSince(from) {
  return [...logText().slice(from).matchAll(/SPEECH OUTPUT: '([\s\S]*?)'(?: voice=\S+)? ?\{/g)]
    .map((found) => found[1])
    .filter((said) => said.trim() !== '');
}
const plain = (text) => text.replace(/\s+/g, ' ').trim();

// Waits until Orca has spoken something that includes the words, from the
// log's `from` characters on; fails after the limit.
async function waitToHear(from, words, timeout = 30000) {
  const started = Date.now();
  while (!spokenSince(from).some((said) => plain(said).includes(plain(words)))) {
    if (Date.now() - started > timeout) {
      assert.fail(`Orca did not say ${JSON.stringify(words)}; it said ${JSON.stringify(spokenSince(from))}`);
    }
    await new Promise((waited) => setTimeout(waited, 200));
  }
}

// Waits until Orca has spoken something that includes the words, then has
// the page say a marker of the test's own, in a live region of its own, and
// waits until Orca has spoken that too: anything said twice or late for
// what came before the marker is said before it. Resolves to all Orca
// spoke before the marker.
let markers = 0;
async function heard(from, words) {
  await waitToHear(from, words);
  markers += 1;
  const marker = `Marker ${'abcdefghijklmnopqrstuvwxyz'[markers % 26]} of the test.`;
  await page.evaluate(async (text) => {
    let region = document.getElementById('test-marker');
    if (region === null) {
      region = document.createElement('div');
      region.id = 'test-marker';
      region.setAttribute('aria-live', 'polite');
      document.body.append(region);
      await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
    }
    region.textContent = text;
  }, marker);
  await waitToHear(from, marker);
  const said = spokenSince(from);
  const at = said.findIndex((utterance) => plain(utterance).includes(plain(marker)));
  // Orca may say what came late in the marker's own utterance.
  const before = plain(said[at]).slice(0, plain(said[at]).indexOf(plain(marker))).trim();
  return [...said.slice(0, at), ...(before === '' ? [] : [before])];
}

const xdotool = (...args) => execFileSync('xdotool', args).toString().trim();

// Keys as the player types them, to the window that has the focus.
function typeAnswer(text) {
  if (text !== '') xdotool('type', '--delay', '60', '--', text);
  xdotool('key', 'Return');
}

// The page's state, once the game waits for the player after `written`
// characters of transcript.
async function waitsAfter(written) {
  await page.waitForFunction((length) => document.body.dataset.state === 'reading' &&
    document.getElementById('transcript').textContent.length > length, { timeout: 60000 }, written);
  return page.evaluate(() => {
    const shown = document.getElementById('transcript').textContent;
    return {
      written: shown.length,
      question: shown.slice(shown.lastIndexOf('\n') + 1).trim(),
      reply: document.getElementById('announcer').textContent,
      cells: [...document.querySelectorAll('#transcript .cell')].map((cell) => cell.textContent.trim()),
    };
  });
}

// What every reply must sound like: once, whole, without a label or the
// echo, its question last, the overview's cells not one by one.
function checkReply(said, game, answer) {
  const label = said.filter((utterance) => /^The game\b/.test(utterance.trim()));
  assert.deepEqual(label, [], 'an utterance starts with the label');
  const withQuestion = said.filter((utterance) => plain(utterance).includes(game.question));
  assert.equal(withQuestion.length, 1, `the question said ${withQuestion.length} times: ${JSON.stringify(said)}`);
  const reply = plain(game.reply);
  const whole = said.filter((utterance) => plain(utterance) === reply);
  assert.equal(whole.length, 1, `the reply not said once, whole: ${JSON.stringify(said)}`);
  assert.ok(plain(said[said.length - 1]).endsWith(game.question), 'the question is not last');
  if (answer !== '') {
    assert.ok(!said.some((utterance) => utterance.trim().startsWith(`${answer} `)), 'the echo was said');
  }
  const cells = said.filter((utterance) => game.cells.includes(utterance.trim()));
  assert.deepEqual(cells, [], 'overview cells said one by one');
}

test(`a player hears the first turns in ${engineName} with Orca, and a reload says the question`, async () => {
  // The browser's window has the focus, as it has when a player opens it.
  const pid = String(browser.process().pid);
  const windows = xdotool('search', '--sync', '--onlyvisible', '--pid', pid).split('\n');
  xdotool('windowfocus', '--sync', windows[windows.length - 1]);
  // The page is opened as a player opens it, by its address. (No options
  // in the address's fragment: a reader treats a page with one as a place
  // within a page.)
  let from = logText().length;
  xdotool('key', 'ctrl+l');
  xdotool('type', '--delay', '20', site.url);
  xdotool('key', 'Return');
  await page.waitForFunction((url) => location.href === url, { timeout: 30000 }, site.url);
  let game = await waitsAfter(0);
  await heard(from, game.question);

  let overviewSaid = false;
  for (const answer of ['2', '', '', 'b']) {
    from = logText().length;
    typeAnswer(answer);
    game = await waitsAfter(game.written);
    const said = await heard(from, game.question);
    checkReply(said, game, answer);
    overviewSaid ||= said.some((utterance) => /LAND.*Houses.*Food/s.test(utterance));
  }
  assert.ok(overviewSaid, 'the overview was not said in its reply');

  // The question again, alone.
  from = logText().length;
  xdotool('key', 'alt+q');
  const again = await heard(from, game.question);
  assert.deepEqual(again.map(plain), [game.question]);

  // A reload says that the game was kept, and its question; not the
  // transcript. Then the keys still reach the answer line.
  from = logText().length;
  xdotool('key', 'F5');
  await page.waitForFunction(() => document.getElementById('notice')?.textContent.includes('kept') &&
    document.body.dataset.state === 'reading', { timeout: 60000 });
  const reloaded = await heard(from, game.question);
  assert.ok(reloaded.some((utterance) => /kept/.test(utterance)), 'no word that the game was kept');
  assert.ok(!reloaded.some((utterance) => /begin the game|for command menu/.test(utterance)),
    `the transcript was read: ${JSON.stringify(reloaded)}`);
  game = await waitsAfter(0);
  from = logText().length;
  typeAnswer('1');
  game = await waitsAfter(game.written);
  checkReply(await heard(from, game.question), game, '1');
});
