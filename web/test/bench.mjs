// The page's budgets, measured: what the whole site holds and what a first
// visit loads before the first question (gzip -9); where the time to the
// first question goes (to DOMContentLoaded, to the wasm instantiated, to the
// game's first output, to the question drawn), on a first visit and on a
// second one served by the service worker, beside a blank page from the
// same server; one 100-turn scripted game in the page, under node and
// native, side by side; and how long kept games of 1 MB and 5 MB take to
// come back, in headless Chromium. Reports only: the figures depend on the
// machine, and a budget missed is printed beside the budget.
//
// Environment: SITE_DIR (served here, with the blank page), NODE_GAME,
// NATIVE_GAME, CHROMIUM, SCRIPT (the game's answers, one a line).
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const contentTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
};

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

// The site and a blank page from one server, as a static host serves them:
// compressed with gzip where it pays, ahead of time, so that no response
// waits for it; each response fresh (no-cache), so that a second visit is
// the service worker's. The blank page is the floor: what any page costs to
// load and draw here.
const siteDir = resolve(process.env.SITE_DIR);
const blankPage = '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>blank</title></head><body></body></html>';
const served = new Map([['/blank.html', Buffer.from(blankPage)]]);
for (const name of readdirSync(siteDir)) {
  served.set(`/site/${name}`, readFileSync(join(siteDir, name)));
}
served.set('/site/', served.get('/site/index.html'));
const packed = new Map([...served].map(([path, bytes]) => [path, gzipSync(bytes, { level: 9 })]));
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://here').pathname);
  if (!served.has(path)) {
    response.writeHead(404).end();
    return;
  }
  const type = contentTypes[extname(path) || '.html'] ?? 'application/octet-stream';
  const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache' };
  if (type !== 'image/png' && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
    headers['Content-Encoding'] = 'gzip';
    response.writeHead(200, headers).end(packed.get(path));
  } else {
    response.writeHead(200, headers).end(served.get(path));
  }
});
await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
const origin = `http://127.0.0.1:${server.address().port}`;
const siteUrl = `${origin}/site/`;

// Set in the page before its own scripts: the moments the page reaches,
// from the start of navigation (performance.now()). The wasm's compile and
// instantiation are seen where the page's glue hands them to the browser;
// the first output is the game's first write to the page; the first question is
// the first wait for a line, once the frame that shows it has been drawn
// (the task after the frame's callbacks, when the frame has gone to paint).
function watchStartUp() {
  const moments = {};
  window.tarnholdStartUp = moments;
  const afterFrame = (name) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      moments[name] = performance.now();
    };
    channel.port2.postMessage(null);
  });
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const original = WebAssembly[name];
    WebAssembly[name] = function instantiate(...given) {
      const made = original.apply(this, given);
      made.then(() => {
        moments.instantiated ??= performance.now();
      }, () => {});
      return made;
    };
  }
  // The game's first write, on the module the page hands the game's glue.
  let create;
  Object.defineProperty(window, 'createTarnhold', {
    configurable: true,
    get: () => create,
    set(given) {
      create = (module) => {
        const write = module.tarnholdWrite;
        module.tarnholdWrite = (...bytes) => {
          moments.firstOutput ??= performance.now();
          return write(...bytes);
        };
        return given(module);
      };
    },
  });
  new MutationObserver((changes, observer) => {
    if (document.body?.dataset.state === 'reading') {
      observer.disconnect();
      afterFrame('question');
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  window.addEventListener('load', () => {
    if (location.pathname.endsWith('/blank.html')) afterFrame('question');
  });
}

// One visit: the moments, with DOMContentLoaded from the navigation's own
// timing, and the files requested before the first question.
async function visit(page, url) {
  const requested = [];
  const onRequest = (request) => requested.push(request.url());
  page.on('request', onRequest);
  await page.goto(url);
  await page.waitForFunction(() => window.tarnholdStartUp.question !== undefined, { polling: 50 });
  const moments = await page.evaluate(() => ({
    ...window.tarnholdStartUp,
    domContentLoaded: performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd,
    requestedThen: performance.getEntriesByType('resource')
      .filter((entry) => entry.startTime <= window.tarnholdStartUp.question).map((entry) => entry.name)
      .concat(location.href),
  }));
  page.off('request', onRequest);
  return { ...moments, requested };
}

// The first visit in a context of its own (no cache, no storage), then, once
// its service worker keeps the site, the second in a new tab of the same
// context; the blank page's two visits likewise, in turn with the page's,
// so that a busy moment of the machine falls on both alike.
const runs = 7;
const visits = { first: [], second: [], blankFirst: [], blankSecond: [] };
for (let run = 0; run < runs; run += 1) {
  for (const blank of [true, false]) {
    const context = await browser.createBrowserContext();
    for (const which of ['first', 'second']) {
      const page = await context.newPage();
      await page.evaluateOnNewDocument(watchStartUp);
      const seen = await visit(page, blank ? `${origin}/blank.html` : siteUrl);
      visits[blank ? `blank${which[0].toUpperCase()}${which.slice(1)}` : which].push(seen);
      if (!blank && which === 'first') {
        await page.evaluate(() => navigator.serviceWorker.ready);
      }
      await page.close();
    }
    await context.close();
  }
}


const at = (list, moment) => median(list.map((seen) => seen[moment]));
const firstQuestion = { first: at(visits.first, 'question'), second: at(visits.second, 'question') };
const blankLoad = { first: at(visits.blankFirst, 'question'), second: at(visits.blankSecond, 'question') };
console.log(`start-up, ms from navigation, median of ${runs}:`);
console.log('| visit | DOMContentLoaded | wasm instantiated | first output | first question drawn | blank page drawn | ratio |');
console.log('|---|---|---|---|---|---|---|');
for (const which of ['first', 'second']) {
  const list = visits[which];
  console.log(`| ${which} | ${at(list, 'domContentLoaded').toFixed(0)} | ${at(list, 'instantiated').toFixed(0)} | ` +
    `${at(list, 'firstOutput').toFixed(0)} | ${firstQuestion[which].toFixed(0)} | ${blankLoad[which].toFixed(0)} | ` +
    `${(firstQuestion[which] / blankLoad[which]).toFixed(2)} |`);
}
const ratio = firstQuestion.first / blankLoad.first;
console.log(ratio <= 2 ? 'budget met: the first question within twice a blank page\'s load'
  : `BUDGET MISSED: the first question in ${ratio.toFixed(2)} times a blank page's load (budget: 2)`);
console.log(firstQuestion.second <= firstQuestion.first ? 'budget met: the second visit no slower than the first'
  : `BUDGET MISSED: the second visit in ${firstQuestion.second.toFixed(0)} ms, the first in ` +
    `${firstQuestion.first.toFixed(0)} ms (budget: no slower)`);

// The bytes a first visit fetched before its first question, by name.
const fileName = (url) => decodeURIComponent(new URL(url).pathname.split('/').pop() || 'index.html');
const beforePrompt = [...new Set(visits.first.at(-1).requestedThen.map(fileName))].sort();
const firstLoad = beforePrompt.reduce((sum, name) => sum + (packedSize[name] ?? 0), 0);
const lateNames = [...new Set(visits.first.at(-1).requested.map(fileName))]
  .filter((name) => !beforePrompt.includes(name)).sort();
console.log(`loaded before the first question: ${firstLoad} B gzip -9 (${beforePrompt.join(', ')}); ` +
  `after it: ${lateNames.join(', ') || 'nothing'}`);
console.log(firstLoad <= 80 * 1024 ? 'budget met: at most 80 KB compressed before the first question'
  : `BUDGET MISSED: ${(firstLoad / 1024).toFixed(1)} KB compressed before the first question (budget: 80 KB)`);
const native = process.env.NATIVE_GAME;
const nativeStartUps = [];
for (let run = 0; run < runs; run += 1) {
  const started = process.hrtime.bigint();
  spawnSync(native, { input: '' });
  nativeStartUps.push(Number(process.hrtime.bigint() - started) / 1e6);
}
console.log(`the native game to its first question, median of ${runs}: ${median(nativeStartUps).toFixed(1)} ms`);

// The whole script as one typed-ahead line: every line end of the script is
// one character that a wait for Enter takes, and a blank serves as well.
const script = readFileSync(process.env.SCRIPT, 'utf8');
const page = await (await browser.createBrowserContext()).newPage();
await page.goto(siteUrl);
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
// A kept game of 1 MB and of 5 MB: the first turn, then V at its command
// prompt as many times as the record's size takes, as a paste would keep
// it. The time is from navigation to the game back on screen.
for (const megabytes of [1, 5]) {
  const kept = await (await browser.createBrowserContext()).newPage();
  await kept.goto(siteUrl);
  await kept.waitForFunction(() => document.body.dataset.state === 'reading', { polling: 'mutation' });
  for (const line of ['2', '', '', 'v']) {
    await kept.$eval('#line', (input, value) => {
      input.value = value;
      input.form.requestSubmit();
    }, line);
    await kept.waitForFunction(() => document.body.dataset.state === 'reading', { polling: 'mutation' });
  }
  // The transcript is drawn at the next frame: its text, which the echoes
  // are counted from, is whole once that frame is drawn.
  await kept.evaluate(drawn);
  const size = await kept.evaluate((wanted) => {
    const key = Object.keys(localStorage).find((stored) => stored.startsWith('tarnhold-game-'));
    const record = JSON.parse(localStorage.getItem(key));
    // Each V after the last line answers the command question after it,
    // of the same kind; the proof stays the last line's, so the game comes
    // back in this version's words.
    const ask = record.asks[record.asks.length - 1];
    const kind = record.kinds[record.kinds.length - 1];
    const perLine = `"v",${ask + 100000},${kind}`.length;
    const lines = Math.floor((wanted - localStorage.getItem(key).length) / perLine);
    record.lines = record.lines.concat(Array(lines).fill('v'));
    record.asks = record.asks.concat(Array.from({ length: lines }, (_, at) => ask + at + 1));
    record.kinds += kind.repeat(lines);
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
server.close();
rmSync(profile, { recursive: true, force: true });
