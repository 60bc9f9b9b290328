// A player's games, measured: a whole score game of 100 turns played as the
// rules advise, an answer at a time as a phone's keys give them (played by
// the page's session under node), then the size of its saved file and of
// its link to watch it; and, in headless Chromium, the time to open that
// link in a fresh browser until the game is shown, and to step back from
// its end. Reports only; the times depend on the machine.
//
// Environment: SITE_DIR (the built site), SITE_URL (where it is served),
// CHROMIUM.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { packGame, watchLink } from '../gamecode.js';
import { makeGameFile } from '../gamefile.js';
import { playAdvisedUnderNode } from './session/advised.mjs';

const runs = 5;
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

const { record, listing } = await playAdvisedUnderNode(process.env.SITE_DIR);
const file = await makeGameFile({ saved: Date.now(), ...listing }, record);
const link = watchLink(process.env.SITE_URL, await packGame(record));
const turns = `${listing.result.turns} turns, ${record.lines.length.toLocaleString('en')} answers`;
console.log(`a saved game of ${turns}: ${file.length.toLocaleString('en')} bytes (budget: well under 64 KB)`);
console.log(`its link to watch it: ${link.length.toLocaleString('en')} characters, ` +
  `${(link.length - process.env.SITE_URL.length).toLocaleString('en')} of them the game (budget: 8,000)`);

const profile = mkdtempSync(join(tmpdir(), 'tarnhold-bench-games-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`],
});

// A step through the watched game: the button clicked, and the time until
// the frame that shows the step has been drawn.
function timeStep(id) {
  return new Promise((done) => {
    const started = performance.now();
    document.getElementById(id).click();
    requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - started)));
  });
}

const opening = [];
const stepsBack = [];
const toStart = [];
for (let run = 0; run < runs; run += 1) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const started = process.hrtime.bigint();
  await page.goto(link);
  await page.waitForFunction(() => document.body.dataset.watch === 'ready', { polling: 'mutation', timeout: 0 });
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
  opening.push(Number(process.hrtime.bigint() - started) / 1e6);
  await page.evaluate(timeStep, 'watch-end');
  stepsBack.push(await page.evaluate(timeStep, 'watch-back'));
  await page.evaluate(timeStep, 'watch-end');
  toStart.push(await page.evaluate(timeStep, 'watch-start'));
  const place = await page.$eval('#watch-place', (shown) => shown.textContent);
  if (!place.startsWith('Answer 0 ')) {
    console.log(`FAILED: the watched game is not at its start: ${place}`);
    process.exitCode = 1;
  }
  await context.close();
}
console.log(`the link opened in a fresh browser, to the game shown: ${median(opening).toFixed(0)} ms, median of ${runs}`);
console.log(`a step back from its end, drawn: ${median(stepsBack).toFixed(0)} ms; ` +
  `from its end to its start: ${median(toStart).toFixed(0)} ms`);

await browser.close();
rmSync(profile, { recursive: true, force: true });
