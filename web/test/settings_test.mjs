// The player's settings that chromium_test.mjs sets through Chromium's
// DevTools, set here the engine's own way, in the engine named by ENGINE:
// the colour scheme (Firefox's preference, MiniBrowser's --dark-mode), and
// in Firefox the browser's font size and a coarse pointer, which brings the
// key row (preferences), whose Y and N a confirmation shows alone.
// Settings are given at a browser's launch.
//
// Environment: ENGINE (firefox or webkit), SITE_DIR; see browser_test.mjs.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchEngine, serveSite } from './engine.mjs';
import {
  ahead, asked, coloursOf, contrast, prompts, submitAndWait, toCommandPrompt, transcript, waitFor,
} from './game.mjs';

const engineName = process.env.ENGINE;
const schemeOverride = 'layout.css.prefers-color-scheme.content-override';
// Two launches: the usual settings, light; and the other settings at once.
const launches = {
  firefox: {
    light: { options: { preferences: { [schemeOverride]: 1 } }, size: 16, keys: false },
    dark: {
      options: {
        preferences: {
          [schemeOverride]: 0, 'font.size.variable.x-western': 24, 'ui.primaryPointerCapabilities': 1,
        },
      },
      size: 24,
      keys: true,
    },
  },
  webkit: { light: { options: {} }, dark: { options: { args: ['--dark-mode'] } } },
}[engineName];
let site;

before(async () => {
  assert.ok(launches, `no settings for ${engineName}`);
  site = await serveSite(process.env.SITE_DIR);
});

after(async () => {
  await site?.close();
});

// Launches the engine with the options given, and hands use() a tab with
// the game waiting for a line.
async function withSettings(options, use) {
  const engine = await launchEngine(engineName, options);
  try {
    const context = await engine.newContext();
    const tab = await context.newTab();
    await tab.goto(site.url);
    await waitFor(tab, 'reading');
    await use(tab);
    assert.deepEqual(await tab.errors(), []);
    await context.close();
  } finally {
    await engine.close();
  }
}

test('the page follows the player\'s settings: light and dark themes, both readable; in Firefox the font size and a coarse pointer', async () => {
  const grounds = {};
  for (const [scheme, { options, size, keys }] of Object.entries(launches)) {
    await withSettings(options, async (tab) => {
      const colours = await coloursOf(tab);
      grounds[scheme] = colours.ground;
      assert.ok(contrast(colours.text, colours.ground) >= 4.5, `${scheme}: text ${JSON.stringify(colours)}`);
      for (const edge of ['lineEdge', 'buttonEdge', 'keyEdge']) {
        assert.ok(contrast(colours[edge], colours.ground) >= 3, `${scheme}: ${edge} ${JSON.stringify(colours)}`);
      }
      if (size === undefined) return;
      assert.deepEqual(await tab.evaluate(() => ({
        size: parseFloat(getComputedStyle(document.getElementById('transcript')).fontSize),
        keys: document.querySelector('.keys').offsetHeight > 0,
      })), { size, keys }, `${scheme}: the text size or the key row`);
      if (!keys) return;
      // At a confirmation the row shows Y and N alone, and a click on Y
      // answers at once, as Y and Enter would.
      await toCommandPrompt(tab);
      await submitAndWait(tab, ahead(['b', '1']));
      assert.equal(await asked(tab), 'confirmation');
      assert.equal(await tab.evaluate(() => [...document.querySelectorAll('.keys button')]
        .filter((button) => button.offsetHeight > 0).map((button) => button.textContent).join(' ')), 'Y N');
      await tab.click('.keys button[data-key="y"]');
      await waitFor(tab, 'reading');
      assert.ok((await transcript(tab)).includes(`${prompts.confirm}y\nBuilding complete.`), `${scheme}: Y did not answer`);
    });
  }
  assert.notEqual(grounds.light, grounds.dark);
  const light = grounds.light.match(/\d+/g).map(Number);
  assert.ok(light.every((channel) => channel > 200), `the light theme's ground is ${grounds.light}`);
});
