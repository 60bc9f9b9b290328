// A player's games on a phone: Debian's Chromium, through engine.mjs and
// the puppeteer page beneath its tab, with touch viewports. The header keeps
// its controls in one row on a phone held upright, and the Games panel and
// the page watching a game are played by taps, every control a target for
// a finger, nothing wider than the screen; axe finds no violation in the
// panel nor in the page watching a game, in either theme.
//
// Environment: SITE_DIR (the built site, which the tests serve themselves),
// CHROMIUM.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchEngine, serveSite } from './engine.mjs';
import { answered, clockSeconds, until, waitFor } from './game.mjs';
import { watchPlace, watching, yourGames } from './games.mjs';
import { doubleTapMs } from '../taps.js';

const portrait = { width: 360, height: 740, isMobile: true, hasTouch: true };
const landscape = { width: 740, height: 360, isMobile: true, hasTouch: true, isLandscape: true };
let engine;
let site;

before(async () => {
  site = await serveSite(process.env.SITE_DIR);
  engine = await launchEngine('chromium');
});

after(async () => {
  await engine?.close();
  await site?.close();
});

// A thumb taps the keys a question brought once they have stood still for
// the moment a tap needs (taps.js), as a player reads them first.
const keysRead = () => new Promise((done) => setTimeout(done, doubleTapMs + 100));

const axeSource = readFileSync(new URL('../node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');

// What axe finds in the page, in the light and the dark theme.
async function axeViolations(page) {
  // Run as the DevTools run a script, past the page's policy, which lets
  // no inline script in.
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axeSource);
  const found = [];
  for (const scheme of ['light', 'dark']) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    found.push(...await page.evaluate(async (theme) => (await window.axe.run(document)).violations
      .map((violation) => `${theme}, ${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`),
    scheme));
  }
  return found;
}

// The boxes of the controls a finger can touch within what is given (the
// open panel, or the page), that are on the screen now.
const controlBoxes = (page, within) => page.$$eval(`${within} a, ${within} button, ${within} input, ${within} select`,
  (controls) => controls
    .filter((control) => control.offsetHeight > 0 && !control.closest('[hidden]'))
    .map((control) => {
      const { left, top, right, bottom, width, height } = control.getBoundingClientRect();
      return { name: control.id || control.textContent.trim(), left, top, right, bottom, width, height };
    }));

// Each box at least 44 by 44, none touching another, and all on the screen
// from side to side.
function checkTargets(boxes, width, where) {
  assert.ok(boxes.length > 0, where);
  for (const box of boxes) {
    assert.ok(box.width >= 44 && box.height >= 44, `${where}: ${box.name} is ${box.width} x ${box.height}`);
    assert.ok(box.left >= 0 && box.right <= width, `${where}: ${box.name} goes past the screen's side`);
  }
  boxes.forEach((box, at) => {
    for (const other of boxes.slice(at + 1)) {
      const apart = Math.max(other.left - box.right, box.left - other.right, other.top - box.bottom, box.top - other.bottom);
      assert.ok(apart >= 4, `${where}: ${box.name} and ${other.name} are ${apart} px apart`);
    }
  });
}

test('on a phone the header keeps one row, and the Games panel and the page watching a game are played by taps, without an axe violation', async () => {
  for (const [viewport, where] of [[portrait, 'portrait'], [landscape, 'landscape']]) {
    const context = await engine.newContext();
    const tab = await context.newTab();
    const page = tab.native;
    await page.setViewport(viewport);
    await tab.goto(site.url, { clock: clockSeconds });
    await waitFor(tab, 'reading');
    const header = await controlBoxes(page, 'header');
    assert.equal(new Set(header.map((box) => box.top)).size, 1, `${where}: the header takes more than a row`);
    checkTargets(header, viewport.width, `${where}, the header`);
    for (const key of ['2', '']) {
      await keysRead();
      if (key !== '') await page.tap(`.keys button[data-key="${key}"]`);
      await answered(tab, () => page.tap('.keys .enter'));
    }

    await page.tap('#games-button');
    await until(tab, () => document.getElementById('games').open);
    checkTargets(await controlBoxes(page, '#games'), viewport.width, `${where}, the panel`);
    await page.tap('#game-share');
    await until(tab, () => !document.getElementById('game-link').hidden);
    checkTargets(await controlBoxes(page, '#games'), viewport.width, `${where}, the panel and its link`);
    await page.tap('#game-new');
    checkTargets(await controlBoxes(page, '#games'), viewport.width, `${where}, giving up`);
    await page.tap('#give-up');
    await until(tab, () => document.body.dataset.state === 'reading' && !document.getElementById('games').open);
    await page.tap('#games-button');
    await until(tab, () => document.querySelectorAll('#your-games button').length > 0);
    assert.equal((await yourGames(tab)).length, 1, where);
    checkTargets(await controlBoxes(page, '#games'), viewport.width, `${where}, Your games`);
    assert.deepEqual(await axeViolations(page), [], `${where}, Your games`);
    assert.ok(await page.$eval('#games', (panel) => panel.scrollWidth <= panel.clientWidth), `${where}: the panel pans`);

    await page.evaluate(() => document.querySelector('#your-games button').dataset.testTap = '');
    await page.tap('[data-test-tap]');
    assert.equal(await watching(tab), 'ready', where);
    checkTargets(await controlBoxes(page, 'body'), viewport.width, `${where}, watching`);
    assert.deepEqual(await axeViolations(page), [], `${where}, watching`);
    await page.tap('#watch-forward');
    await page.tap('#watch-forward');
    assert.equal(await watchPlace(tab), 'Answer 2 of 2, turn 1 of 1', where);
    assert.deepEqual(await page.evaluate(() => {
      const transcript = document.getElementById('transcript');
      return {
        page: document.documentElement.scrollWidth <= window.innerWidth,
        // Five lines of the game in view at the least, on its side too.
        transcript: transcript.clientHeight >= 5 * parseFloat(getComputedStyle(transcript).lineHeight),
      };
    }), { page: true, transcript: true }, where);
    assert.deepEqual(await tab.errors(), [], where);
    await context.close();
  }
});
