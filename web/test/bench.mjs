// The page's budgets, measured: what it loads before the mode prompt, and
// what the whole site holds (gzip-compressed), the time
// from navigation to the mode prompt on screen in headless Chromium, and one
// 100-turn scripted game in the page, under node and native, side by side,
// and how long kept games of 1 MB and 5 MB take to come back.
// Reports only; the figures depend on the machine.
//
// Environment: SITE_DIR, SITE_URL, NODE_GAME, NATIVE_GAME, CHROMIUM, SCRIPT
// (the game's answers, one a line).
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const runs = 5;

const packedSize = {};
let total = 0;
console.log('| file | bytes | gzip -9 |');
console.log('|---|---|---|');
for (const name of readdirSync(process.env.SITE_DIR).sort()) {
  const bytes = readFileSync(join(process.env.SITE_DIR, name));
  packedSize[name] = gzipSync(bytes, { level: 9 }).length;
  total += packedSize[name];
  console.log(`| ${name} | ${bytes.length} | ${packedSize[name]} |`);
}
console.log(`| the whole site | | ${total} |`);

const profile = mkdtempSync(join(tmpdir(), 'tarnhold-bench-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`],
});
const drawn = () => new Promise((done) => requestAnimationFrame(() => done()));

// From navigation to the mode prompt drawn, in a fresh page with no cache
// and no storage; and the files it loaded by then.
const startUps = [];
let loaded = new Set();
for (let run = 0; run < runs; run += 1) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setCacheEnabled(false);
  const requested = new Set();
  page.on('requestfinished', (request) => {
    requested.add(decodeURIComponent(new URL(request.url()).pathname.split('/').pop() || 'index.html'));
  });
  await page.goto(process.env.SITE_URL);
  await page.waitForFunction(() => document.body.dataset.state === 'reading', { polling: 'mutation' });
  await page.evaluate(drawn);
  startUps.push(await page.evaluate(() => performance.now()));
  loaded = requested;
  await context.close();
}
const beforePrompt = [...loaded].sort();
const firstLoad = beforePrompt.reduce((sum, name) => sum + (packedSize[name] ?? 0), 0);
console.log(`loaded before the mode prompt: ${firstLoad} B gzip -9 (${beforePrompt.join(', ')})`);
console.log(firstLoad <= 95 * 1024 ? 'budget met: at most 95 KB compressed before the mode prompt'
  : 'BUDGET MISSED: over 95 KB compressed before the mode prompt');
const native = process.env.NATIVE_GAME;
const nativeStartUps = [];
for (let run = 0; run < runs; run += 1) {
  const started = process.hrtime.bigint();
  spawnSync(native, { input: '' });
  nativeStartUps.push(Number(process.hrtime.bigint() - started) / 1e6);
}
console.log(`start-up to the mode prompt, median of ${runs}: page ${median(startUps).toFixed(0)} ms,` +
  ` native ${median(nativeStartUps).toFixed(1)} ms`);
console.log(median(startUps) <= 500 ? 'budget met: the page starts within 0.5 s' : 'BUDGET MISSED: the page starts in over 0.5 s');

// The whole script as one typed-ahead line: every line end of the script is
// one character that a wait for Enter takes, and a blank serves as well.
const script = readFileSync(process.env.SCRIPT, 'utf8');
const page = await (await browser.createBrowserContext()).newPage();
await page.goto(process.env.SITE_URL);
await page.waitForFunction(() => document.body.dataset.state === 'reading', { polling: 'mutation' });
const inPage = await page.evaluate(async (line) => {
  const input = document.getElementById('line');
  const started = performance.now();
  input.value = line;
  input.form.requestSubmit();
  await new Promise((done) => {
    new MutationObserver(() => {
      if (document.body.dataset.state !== 'running') done();
    }).observe(document.body, { attributes: true });
  });
  await new Promise((done) => requestAnimationFrame(() => done()));
  return performance.now() - started;
}, script.replace(/\n/g, ' '));
const bestOf = (program, args) => {
  const times = [];
  for (let run = 0; run < runs; run += 1) {
    const started = process.hrtime.bigint();
    execFileSync(program, args, { input: script, maxBuffer: 1 << 28 });
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  return median(times);
};
const underNode = bestOf(process.execPath, [process.env.NODE_GAME]);
const nativeGame = bestOf(native, []);
const commands = script.split('\n').filter((line) => /^[bcehmpstvz]( |$)/.test(line)).length;
console.log(`one 100-turn scripted game (${commands} commands): page ${inPage.toFixed(0)} ms,` +
  ` node ${underNode.toFixed(0)} ms, native ${nativeGame.toFixed(1)} ms`);
// A kept game of 1 MB and of 5 MB: the first turn, then V typed ahead at
// its command prompt as many times as the record's size takes, as a paste
// would keep it. The time is from navigation to the game back on screen.
for (const megabytes of [1, 5]) {
  const kept = await (await browser.createBrowserContext()).newPage();
  await kept.goto(process.env.SITE_URL);
  await kept.waitForFunction(() => document.body.dataset.state === 'reading', { polling: 'mutation' });
  for (const line of ['2', '', '']) {
    await kept.$eval('#line', (input, value) => {
      input.value = value;
      input.form.requestSubmit();
    }, line);
    await kept.waitForFunction(() => document.body.dataset.state === 'reading', { polling: 'mutation' });
  }
  const size = await kept.evaluate((wanted) => {
    const key = Object.keys(localStorage).find((stored) => stored.startsWith('tarnhold-game-'));
    const record = JSON.parse(localStorage.getItem(key));
    // Typed ahead with the last line, where the record proves its game.
    const echo = record.echoes[record.echoes.length - 1];
    const perLine = `"v",${echo},`.length;
    const lines = Math.floor((wanted - localStorage.getItem(key).length) / perLine);
    record.lines = record.lines.concat(Array(lines).fill('v'));
    record.echoes = record.echoes.concat(Array(lines).fill(echo));
    const stored = JSON.stringify(record);
    localStorage.setItem(key, stored);
    return { bytes: stored.length, lines: record.lines.length };
  }, megabytes * 1000000 - 1000);
  const started = process.hrtime.bigint();
  await kept.reload();
  await kept.waitForFunction(() => document.body.dataset.state === 'reading', { polling: 'mutation', timeout: 0 });
  await kept.evaluate(drawn);
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const notice = await kept.$eval('#notice', (shown) => shown.textContent);
  console.log(`a kept game of ${(size.bytes / 1e6).toFixed(1)} MB (${size.lines} lines): back in` +
    ` ${seconds.toFixed(1)} s (${notice})`);
  // A kept game that does not come back is a fault, not a figure.
  if (!notice.startsWith('Your game was kept')) {
    console.log(`FAILED: the kept game of ${megabytes} MB did not come back`);
    process.exitCode = 1;
  }
  await kept.browserContext().close();
}

await browser.close();
rmSync(profile, { recursive: true, force: true });
