// What a paste of many lines costs: at the first command prompt of a score
// game, a paste of 10,000 lines of V, of 1,000 lines of 100 V (each V a
// command: 100,000 overviews, 36 MB of output) and of 100,000 lines of V,
// played in the page until the game asks again and all is drawn, beside the
// node flavour of the same game given the same lines (the whole run, as a
// player would time it, and the lines alone: the run less that of the game
// without them; the least of a few runs); and, while the page plays, the
// longest task on its main thread (where the browser reports long tasks)
// and the longest time between two frames drawn. Reports only: the figures
// depend on the machine and its load, said with them.
//
// Environment: SITE_DIR, NODE_GAME; BENCH_ENGINES, the engines to measure
// in (chromium, firefox; both if unset), each as engine.mjs launches it.
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchEngine, serveSite } from './engine.mjs';
import { clockSeconds, paste, prompts, toCommandPrompt, waitFor } from './game.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const runs = 3;

const pastes = [
  { name: '10,000 lines of V', lines: Array(10000).fill('v') },
  { name: '1,000 lines of 100 V', lines: Array(1000).fill('v'.repeat(100)) },
  { name: '100,000 lines of V', lines: Array(100000).fill('v') },
];
const toPrompt = ['2', '', ''];

// The node flavour's time, the least of a few runs, in ms.
function nodeTime(lines) {
  const times = [];
  for (let run = 0; run < runs; run += 1) {
    const started = process.hrtime.bigint();
    execFileSync(process.execPath, ['--require', join(here, 'fixed_clock.cjs'), process.env.NODE_GAME], {
      input: lines.map((line) => `${line}\n`).join(''),
      env: { ...process.env, FIXED_CLOCK_SECONDS: String(clockSeconds) },
      maxBuffer: 1 << 30,
    });
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  return Math.min(...times);
}

// In the page: watches the main thread from now on, the long tasks where
// the browser reports them, and the gaps between frames.
function watchMainThread() {
  const watched = { longestTask: null, longestGap: 0, frames: 0 };
  window.tarnholdWatched = watched;
  if (PerformanceObserver.supportedEntryTypes.includes('longtask')) {
    watched.longestTask = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) watched.longestTask = Math.max(watched.longestTask, entry.duration);
    }).observe({ type: 'longtask' });
  }
  let last = performance.now();
  const frame = (now) => {
    watched.longestGap = Math.max(watched.longestGap, now - last);
    watched.frames += 1;
    last = now;
    if (!watched.stopped) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

// Pastes the lines and resolves, in ms, when the game asks again once they
// are all played and its question has been drawn.
async function playPaste(tab, lines) {
  await tab.evaluate(watchMainThread);
  const started = Date.now();
  await paste(tab, `${lines.join('\n')}\n`);
  await tab.evaluate((question) => new Promise((done) => {
    const check = () => {
      const shown = document.getElementById('transcript');
      if (document.body.dataset.state === 'reading' && shown.dataset.drawing === undefined &&
          shown.lastChild?.textContent.endsWith(question)) {
        requestAnimationFrame(() => done());
      } else {
        setTimeout(check, 20);
      }
    };
    check();
  }), prompts.command);
  const took = Date.now() - started;
  const watched = await tab.evaluate(() => {
    window.tarnholdWatched.stopped = true;
    return window.tarnholdWatched;
  });
  return { took, ...watched };
}

const site = await serveSite(process.env.SITE_DIR);
const engines = (process.env.BENCH_ENGINES || 'chromium,firefox').split(',');
const nodeBase = nodeTime(toPrompt);
for (const engineName of engines) {
  const engine = await launchEngine(engineName);
  console.log(`a paste at the command prompt, in ${engineName} ${engine.version}:`);
  console.log('| paste | page ms | node ms | page / node | node, the lines alone, ms | page / that | ' +
    'longest task ms | longest gap between frames ms | load |');
  console.log('|---|---|---|---|---|---|---|---|---|');
  for (const { name, lines } of pastes) {
    const context = await engine.newContext();
    const tab = await context.newTab();
    await tab.goto(site.url, { clock: clockSeconds });
    await waitFor(tab, 'reading');
    await toCommandPrompt(tab);
    const page = await playPaste(tab, lines);
    await context.close();
    const node = nodeTime([...toPrompt, ...lines]);
    const linesAlone = node - nodeBase;
    console.log(`| ${name} | ${page.took} | ${node.toFixed(0)} | ${(page.took / node).toFixed(2)} | ` +
      `${linesAlone.toFixed(0)} | ${(page.took / linesAlone).toFixed(2)} | ` +
      `${page.longestTask === null ? 'not reported' : page.longestTask.toFixed(0)} | ` +
      `${page.longestGap.toFixed(0)} | ${loadavg()[0].toFixed(2)} |`);
  }
  await engine.close();
}
await site.close();
