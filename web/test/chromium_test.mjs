// What only Chromium can be made to do, through its DevTools protocol:
// phone widths and touch, the browser's font sizes, the colour scheme, axe,
// the check that the page installs as an app, and a 100 KB line against the
// scrollback's bound. The game's behaviour in every engine is
// browser_test.mjs's; a phone's keys and overview are phone_test.mjs's, the
// saved file kept_test.mjs's.
//
// Environment: SITE_DIR, NODE_GAME, NATIVE_GAME, CHROMIUM (see
// engines/chromium.mjs); SCREENSHOT, if set, is where a picture of the page
// in mid-game is saved, at 900 pixels wide, in the light theme.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchEngine, serveSite } from './engine.mjs';
import {
  clockSeconds, coloursOf, contrast, endedText, prompts, state, submitAndWait, toCommandPrompt, toLastKey, transcript,
  waitFor,
} from './game.mjs';

const here = dirname(fileURLToPath(import.meta.url));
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

const desktop = { width: 900, height: 700 };
const phone = { width: 360, height: 740, isMobile: true, hasTouch: true };

// A fresh tab, in a context of its own unless one is given, at the viewport
// given, with the game loaded at the tests' clock and waiting for a line.
async function openGame({ context, viewport = desktop } = {}) {
  const inContext = context ?? (await engine.newContext());
  const tab = await inContext.newTab();
  const page = tab.native;
  await page.setViewport(viewport);
  await tab.goto(site.url, { clock: clockSeconds });
  await waitFor(tab, 'reading');
  return { tab, page, context: inContext };
}

test('a pasted line of 100 KB comes through with the scrollback bound', async () => {
  const { tab, page, context } = await openGame();
  await toCommandPrompt(tab);
  const started = Date.now();
  await submitAndWait(tab, 'q'.repeat(100000));
  const seconds = (Date.now() - started) / 1000;
  console.log(`# 100 KB line: the command prompt is back after ${seconds.toFixed(2)} s`);
  if (seconds > 10) console.log('# NOTE: slower than the 10 s the page aims at');
  const shown = await transcript(tab);
  assert.ok(shown.endsWith(prompts.command));
  const lines = shown.split('\n').length;
  assert.ok(lines <= 11001, `${lines} lines kept`);
  assert.ok(lines >= 10000, `only ${lines} lines kept`);
  // Still answers, and the next command works.
  await submitAndWait(tab, 'v');
  assert.ok((await transcript(tab)).includes('\nRESOURCE OVERVIEW\n\nLAND    : Total   25'));
  const bottom = await page.$eval('#transcript', (t) => t.scrollHeight - t.scrollTop - t.clientHeight);
  assert.ok(bottom <= 2, 'the newest text is out of sight');
  assert.deepEqual(await tab.errors(), []);
  await context.close();
});

const fontSize = (page) =>
  page.$eval('#transcript', (shown) => parseFloat(getComputedStyle(shown).fontSize));

// Whether the element, or the end of the transcript's text, is wholly inside
// the visual viewport and, for the text, inside the transcript's box.
async function inView(page) {
  return page.evaluate(() => {
    const visible = window.visualViewport;
    const within = (rect, box) => rect.top >= box.top - 1 && rect.bottom <= box.bottom + 1 &&
      rect.left >= box.left - 1 && rect.right <= box.right + 1;
    const screen = { top: 0, left: 0, bottom: visible.height, right: visible.width };
    const shown = document.getElementById('transcript');
    const texts = document.createTreeWalker(shown, NodeFilter.SHOW_TEXT);
    let last = null;
    while (texts.nextNode()) last = texts.currentNode;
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
  const { tab, page, context } = await openGame({ viewport: phone });
  await toCommandPrompt(tab);
  await page.focus('#line');
  assert.deepEqual(await inView(page), { prompt: true, line: true });
  // The keyboard takes the lower part of the screen.
  await page.setViewport({ ...phone, height: 400 });
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));
  assert.deepEqual(await inView(page), { prompt: true, line: true });
  assert.ok((await transcript(tab)).endsWith(prompts.command));
  assert.deepEqual(await tab.errors(), []);
  await context.close();
});

test('the text size follows the browser, not the window, and the size control is kept', async () => {
  const { tab, page, context } = await openGame({ viewport: { width: 1280, height: 800 } });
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
  await waitFor(tab, 'reading');
  assert.equal(await fontSize(page), larger, 'the size is not kept for the next visit');
  for (let press = 0; press < 10; press += 1) {
    if (await page.$eval('#smaller', (button) => button.ariaDisabled === 'true')) break;
    await page.click('#smaller');
  }
  assert.ok((await fontSize(page)) >= 12, 'the smallest text is under 12 px');
  assert.ok((await fontSize(page)) < wide);
  assert.deepEqual(await tab.errors(), []);
  await context.close();
});

const axeSource = readFileSync(join(here, '..', 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');

async function axeViolations(page, rules) {
  // Run as the DevTools run a script, past the page's policy, which lets
  // no inline script in.
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
    await page.evaluate(axeSource);
  }
  return page.evaluate(async (only) => {
    const options = only ? { runOnly: { type: 'rule', values: only } } : {};
    const result = await window.axe.run(document, options);
    return result.violations.map((violation) =>
      `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`);
  }, rules);
}

test('light and dark themes follow the player\'s preference, both readable', async () => {
  const { tab, page, context } = await openGame({ viewport: phone });
  await toCommandPrompt(tab);
  const grounds = [];
  for (const scheme of ['light', 'dark']) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    const colours = await coloursOf(tab);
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
  if (process.env.SCREENSHOT) {
    await page.setViewport(desktop);
    await page.type('#line', 'b 1 y');
    await page.screenshot({ path: process.env.SCREENSHOT });
  }
  assert.deepEqual(await tab.errors(), []);
  await context.close();
});

test('a modifier alone or a scroll is not the last key; a click or a tap is', async () => {
  for (const [viewport, end] of [
    [desktop, (page) => page.mouse.click(300, 300)],
    [phone, (page) => page.touchscreen.tap(180, 300)],
  ]) {
    const { tab, page, context } = await openGame({ viewport });
    await toLastKey(tab);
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
    assert.equal(await state(tab), 'key');
    await end(page);
    await waitFor(tab, 'ended');
    assert.ok((await transcript(tab)).endsWith(endedText));
    assert.deepEqual(await tab.errors(), []);
    await context.close();
  }
});

test('the page can be installed as an app', async () => {
  // A browser context of the tests' own counts as private browsing, where
  // nothing installs.
  const { tab, page, context } = await openGame({ context: engine.defaultContext() });
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
  });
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
  assert.deepEqual(await tab.errors(), []);
  await context.close();
});

test('axe finds no violation at the mode prompt, in mid-game and at the end', async () => {
  for (const scheme of ['light', 'dark']) {
    const { tab, page, context } = await openGame({ viewport: phone });
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    assert.deepEqual(await axeViolations(page), [], `${scheme}: mode prompt`);
    await toCommandPrompt(tab);
    await submitAndWait(tab, 'v');
    assert.deepEqual(await axeViolations(page), [], `${scheme}: mid-game`);
    await toLastKey(tab);
    await page.keyboard.press('Enter');
    await waitFor(tab, 'ended');
    assert.deepEqual(await axeViolations(page), [], `${scheme}: the end`);
    assert.deepEqual(await tab.errors(), []);
    await context.close();
  }
});
