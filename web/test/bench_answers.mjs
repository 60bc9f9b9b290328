// What an answer costs as a game grows: 100 answers, each submitted only
// once the game waits for it and drawn, with about 1,000 lines in the
// transcript, then with about 12,000 (past the scrollback bound, where the
// oldest lines go as new ones come), in one page, and how far apart the two
// are. An answer that costs the same however long the game is keeps a long
// game as quick at its end as at its start. Reports only; the figures
// depend on the machine.
//
// Environment: SITE_URL, CHROMIUM.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

const answers = 100;
const profile = mkdtempSync(join(tmpdir(), 'tarnhold-bench-answers-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`],
});

// Answers the game's questions in the page, each once the game asks and the
// page has drawn: as a player does, never typed ahead. Resolves to the
// milliseconds they took.
function answerPaced(count, answer) {
  const reading = () => new Promise((done) => {
    if (document.body.dataset.state === 'reading') {
      done();
      return;
    }
    const watch = new MutationObserver(() => {
      if (document.body.dataset.state === 'reading') {
        watch.disconnect();
        done();
      }
    });
    watch.observe(document.body, { attributes: true });
  });
  const drawn = () => new Promise((done) => requestAnimationFrame(() => done()));
  const line = document.getElementById('line');
  return (async () => {
    await reading();
    await drawn();
    const started = performance.now();
    for (let at = 0; at < count; at += 1) {
      line.value = answer;
      line.form.requestSubmit();
      await reading();
      await drawn();
    }
    return performance.now() - started;
  })();
}

// Lines the transcript shows now.
const linesShown = (page) => page.$eval('#transcript', (shown) => shown.textContent.split('\n').length - 1);

// Types the lines ahead, as one paste, and waits for the game to ask again.
async function typeAhead(page, lines) {
  await page.$eval('#line', (input, text) => {
    input.value = text;
    input.form.requestSubmit();
  }, lines.join(' '));
  await page.evaluate(() => new Promise((done) => setTimeout(done, 50)));
  await page.waitForFunction(() => document.body.dataset.state === 'reading', { polling: 'mutation', timeout: 0 });
}

const page = await (await browser.createBrowserContext()).newPage();
await page.goto(process.env.SITE_URL);
await page.waitForFunction(() => document.body.dataset.state === 'reading', { polling: 'mutation' });
await typeAhead(page, ['2', '', '']);
const results = [];
// From 400 lines on, about 1,000 on average; from 10,000 on, past the
// scrollback bound of 11,000, where the oldest thousand go at once.
for (const from of [400, 10000]) {
  // V at the command prompt shows the overview and asks again.
  while ((await linesShown(page)) < from) await typeAhead(page, Array(50).fill('v'));
  const before = await linesShown(page);
  const took = await page.evaluate(answerPaced, answers, 'v');
  const after = await linesShown(page);
  results.push(took);
  console.log(`${answers} paced answers with ${before.toLocaleString('en')} to ${after.toLocaleString('en')}` +
    ` lines shown: ${took.toFixed(0)} ms, ${(took / answers).toFixed(1)} ms an answer`);
}
console.log(`an answer late in a long game takes ${(results[1] / results[0]).toFixed(2)} times as long as early` +
  ' (at most 1.2 is the aim)');

await browser.close();
rmSync(profile, { recursive: true, force: true });
