// What the browser tests do with the game in a tab of engine.mjs: wait for
// it, answer it, read its transcript and its record, and play the same game
// under node. The game's prompts are the native tests' own, from
// tests/prompts.txt, and so is its clock, from tests/fixed_clock.h.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitUntil } from './engine.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const tests = join(here, '..', '..', 'tests');
// The clock the game starts at, the native tests' own, from its one place.
export const clockSeconds = Number(
  /FIXED_CLOCK_DEFAULT (\d+)/.exec(readFileSync(join(tests, 'fixed_clock.h'), 'utf8'))[1],
);
// The game's prompts by name (mode, begin, menu, command, confirm, lastKey
// and the rest), as the game leaves them on the screen.
export const prompts = Object.fromEntries(readFileSync(join(tests, 'prompts.txt'), 'utf8').split('\n')
  .map((line) => /^(\w+) "(.*)"$/.exec(line)).filter(Boolean).map(([, name, text]) => [name, text]));
// What the page shows once the last key has been pressed.
export const endedText = `${prompts.lastKey}\nThe game has ended.\n`;

// Waits until the game is in the state, or one of the states, given
// (running, reading, key, ended, failed) and the page has drawn what it has.
export async function waitFor(tab, states, timeout = 60000) {
  await tab.evaluate((wanted, limit) => new Promise((done, failed) => {
    const drawn = () => requestAnimationFrame(function frame() {
      if (document.getElementById('transcript').dataset.drawing === undefined) done();
      else requestAnimationFrame(frame);
    });
    const reached = () => wanted.includes(document.body?.dataset.state);
    if (reached()) {
      drawn();
      return;
    }
    const watch = new MutationObserver(() => {
      if (reached()) {
        watch.disconnect();
        clearTimeout(timer);
        drawn();
      }
    });
    watch.observe(document.documentElement, { attributes: true, subtree: true });
    const timer = setTimeout(() => {
      watch.disconnect();
      failed(new Error(`the game is ${document.body?.dataset.state}, not ${wanted.join(' or ')}`));
    }, limit);
  }), [states].flat(), timeout);
}

// Waits until fn(...args), run in the page, returns something true; the
// page may be loading another document meanwhile. The limit is waitUntil's,
// which only a fault reaches, on a loaded machine too.
export async function until(tab, fn, args = [], timeout = undefined) {
  await waitUntil(async () => {
    try {
      return await tab.evaluate(fn, ...args);
    } catch {
      return false; // between two documents
    }
  }, String(fn), timeout);
}

// The transcript's text once the page has drawn all it was given: a flood
// of output is drawn over several frames.
export const transcript = (tab) => tab.evaluate(() => new Promise((done) => {
  const shown = document.getElementById('transcript');
  const read = () => (shown.dataset.drawing === undefined ? done(shown.textContent) : requestAnimationFrame(read));
  read();
}));
export const state = (tab) => tab.evaluate(() => document.body.dataset.state);
export const notice = (tab) => tab.evaluate(() => document.getElementById('notice').textContent);
export const focused = (tab) => tab.evaluate(() => document.activeElement.id);
export const lineValue = (tab) => tab.evaluate(() => document.getElementById('line').value);
// The kind of answer the game waits for, as the page tells it.
export const asked = (tab) => tab.evaluate(() => document.body.dataset.asked);

// Pastes the text into the input line, as the browser does on Ctrl-V.
// Firefox leaves out the data given to a paste event made by a script, so
// there the event is handed the data as the browser's own paste carries it.
export async function paste(tab, text) {
  await tab.evaluate((pasted) => {
    const line = document.getElementById('line');
    line.focus();
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
    if (event.clipboardData?.getData('text/plain') !== pasted) {
      Object.defineProperty(event, 'clipboardData', { value: data });
    }
    line.dispatchEvent(event);
  }, text);
}

// Submits the line with the Enter key, put in the input line whole or, with
// typed, typed key by key, and does not wait for the game. Resolves to
// where in the transcript the line is echoed.
export async function submitLine(tab, text, { typed = false } = {}) {
  const at = await tab.evaluate((value, typing) => {
    const line = document.getElementById('line');
    line.value = typing ? '' : value;
    line.focus();
    return document.getElementById('transcript').textContent.length;
  }, text, typed);
  if (typed && text !== '') await tab.type('#line', text);
  await tab.press('Enter');
  return at;
}

// Runs act(), which submits an answer (with Enter, a tap or a click), and
// waits until the page has taken it and the game waits for the player
// again, or has ended; a game that fails fails the test at once.
export async function answered(tab, act, limit = 150000) {
  await tab.evaluate(() => {
    window.tarnholdTestSubmitted = false;
    document.addEventListener('submit', () => {
      window.tarnholdTestSubmitted = true;
    }, { capture: true, once: true });
  });
  const acted = await act();
  await tab.evaluate((timeout) => new Promise((done, failed) => {
    const started = performance.now();
    const check = () => {
      const now = document.body.dataset.state;
      if (window.tarnholdTestSubmitted && ['reading', 'key', 'ended'].includes(now)) {
        requestAnimationFrame(() => done());
      } else if (now === 'failed') {
        failed(new Error(`the game failed: ${document.getElementById('notice').textContent}`));
      } else if (performance.now() - started > timeout) {
        failed(new Error(`no answer taken, or no question after it, within ${timeout / 1000} s`));
      } else {
        setTimeout(check, 20);
      }
    };
    check();
  }), limit);
  return acted;
}

// Submits the line as submitLine does, and waits for the game's next
// question (or its end). Resolves to where the line was echoed.
export const submitAndWait = (tab, text, options) => answered(tab, () => submitLine(tab, text, options));

// Submits each line in turn, each once the game asks for it.
export async function submitEach(tab, lines, options) {
  const echoes = [];
  for (const line of lines) echoes.push({ at: await submitAndWait(tab, line, options), line });
  return echoes;
}

// Ends the input as at a console, Ctrl-D twice on an empty line, and waits
// until the game has ended.
export async function endInput(tab) {
  await tab.evaluate(() => {
    const line = document.getElementById('line');
    line.value = '';
    line.focus();
  });
  await tab.press('d', { control: true });
  await tab.press('d', { control: true });
  await waitFor(tab, 'ended');
}

// Waits until the page has handled every key and click given before: a
// Shift, which the page takes for nothing, is pressed after them and seen,
// and a frame drawn. What those keys did is on the page by then, so that a
// test can check that they did nothing.
export async function inputHandled(tab) {
  await tab.evaluate(() => {
    window.tarnholdTestShift = false;
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Shift') window.tarnholdTestShift = true;
    }, { capture: true, once: true });
  });
  await tab.press('Shift');
  await until(tab, () => window.tarnholdTestShift);
  await tab.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(() => drawn()))));
}

// Lines typed ahead as one: every line end is one character that a wait
// for Enter takes, and a blank serves as well.
export const ahead = (lines) => lines.join(' ');

// The game's own output: the transcript without the lines echoed in it.
export function withoutEchoes(shown, echoes) {
  let output = shown;
  for (const { at, line } of [...echoes].sort((a, b) => b.at - a.at)) {
    assert.equal(output.slice(at, at + line.length + 1), `${line}\n`, `no echo at ${at}`);
    output = output.slice(0, at) + output.slice(at + line.length + 1);
  }
  return output;
}

// Plays to the command prompt of the first turn of score mode, a line a
// prompt: the record then holds three lines.
export const toCommandPrompt = (tab) => submitEach(tab, ['2', '', '']);

// The lines, of those given, that the game takes up to its last key: a
// line typed ahead beyond them would be taken as the last key. The game
// under node tells: short of them, its input ends before the last key.
// The count found is kept in TEST_CACHE, if set, for the other engines' runs.
const taken = new Map();
export function linesToLastKey(lines) {
  const key = lines.join('\n');
  const kept = process.env.TEST_CACHE &&
    join(process.env.TEST_CACHE, `${createHash('sha256').update(key).digest('hex')}.json`);
  if (!taken.has(key) && kept && existsSync(kept)) {
    taken.set(key, lines.slice(0, JSON.parse(readFileSync(kept, 'utf8'))));
  }
  if (!taken.has(key)) {
    const reaches = (count) =>
      runNode(`${ahead(lines.slice(0, count))}\n`).endsWith(`${prompts.lastKey}\n`);
    assert.ok(reaches(lines.length), 'the lines do not reach the end of the game');
    let [low, high] = [0, lines.length];
    while (low < high) {
      const middle = Math.floor((low + high) / 2);
      if (reaches(middle)) high = middle;
      else low = middle + 1;
    }
    taken.set(key, lines.slice(0, low));
    if (kept) writeFileSync(kept, JSON.stringify(low));
  }
  return taken.get(key);
}

// Score mode, ending every turn, until the people are gone and the game
// waits for its last key. The game must have started at clockSeconds.
export async function toLastKey(tab) {
  const lines = ['2', ''];
  for (let turn = 0; turn < 100; turn += 1) lines.push('', 'z');
  await submitAndWait(tab, ahead(linesToLastKey(lines)));
  await waitFor(tab, 'key');
}

// Score mode, ending every turn, a question at a time, until the game
// waits for its last key, whatever the clock: for a game the test's clock
// cannot reach (a page the service worker served, in an engine whose driver
// puts no hook in it).
export async function endTurnsToLastKey(tab) {
  await submitAndWait(tab, '2');
  for (let answers = 0; (await state(tab)) === 'reading'; answers += 1) {
    assert.ok(answers < 1000, 'no last key after 1,000 answers');
    const kind = await asked(tab);
    assert.ok(['enter', 'letter'].includes(kind), `asked for a ${kind}`);
    await submitAndWait(tab, kind === 'letter' ? 'z' : '');
  }
  assert.equal(await state(tab), 'key');
}

// The same game under node, with the page's saved clock.
export function runNode(input) {
  const run = spawnSync(
    process.execPath,
    ['--require', join(here, 'fixed_clock.cjs'), process.env.NODE_GAME],
    { input, env: { ...process.env, FIXED_CLOCK_SECONDS: String(clockSeconds) }, maxBuffer: 1 << 28 },
  );
  assert.equal(run.status, 0, `node game: ${run.stderr}`);
  return run.stdout.toString();
}

// The keys of the game records the site keeps in the page's storage.
export const recordKeys = (tab) => tab.evaluate(() =>
  Object.keys(localStorage).filter((key) => key.startsWith('tarnhold-game-')));

// The first game record kept, with its key.
export const keptRecord = (tab) => tab.evaluate(() => {
  const key = Object.keys(localStorage).find((stored) => stored.startsWith('tarnhold-game-'));
  return { key, record: JSON.parse(localStorage.getItem(key)) };
});

// The contrast ratio of two computed colours, as WCAG defines it.
export function contrast(first, second) {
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

// The page's colours that must contrast: the ground, the text, and the
// edges of the input line, of a button and of a key.
export const coloursOf = (tab) => tab.evaluate(() => {
  const style = (selector) => getComputedStyle(document.querySelector(selector));
  return {
    ground: style('body').backgroundColor,
    text: style('#transcript').color,
    lineEdge: style('#line').borderTopColor,
    buttonEdge: style('#save').borderTopColor,
    keyEdge: style('.keys button').borderTopColor,
  };
});
