// The page never loses a game and never sticks: in Debian's Chromium, the
// saved file, any record comes back or goes with a notice, two
// sites or two tabs keep their games apart, the site loads whole or says
// why. Every page fails its test on an error or a Content-Security-Policy
// violation. That a finished game stays, and a paste, are browser_test.mjs's,
// in every engine.
//
// Environment: SITE_DIR (the built site, which the tests serve themselves),
// NODE_GAME (the same WebAssembly game for node), CHROMIUM.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { download, launchEngine, serveSite } from './engine.mjs';
import { clickGameButton, newVersion, openPanel, savedFile, withBuild, yourGames } from './games.mjs';
import { readGameFile } from '../gamefile.js';
import { checkRecord } from '../record.js';
import {
  clockSeconds, endInput, keptRecord, notice, paste, prompts, recordKeys, state, submitAndWait, submitEach,
  submitLine, toCommandPrompt, toLastKey, transcript, until, waitFor,
} from './game.mjs';

const site = process.env.SITE_DIR;
// Another host name for this machine: a page served from it over plain http
// is not a secure one (no service worker, no Web Locks).
const insecureHost = 'tarnhold.test';
const desktop = { width: 900, height: 700 };

let engine;
let served;

before(async () => {
  engine = await launchEngine('chromium', { args: [`--host-resolver-rules=MAP ${insecureHost} 127.0.0.1`] });
  served = await serveSite(site);
});

after(async () => {
  await engine?.close();
  await served?.close();
});

// A tab in the context given, or in a new one with storage of its own,
// whose page's decoder a test can make fail once (see plantFault in
// engine.mjs); goto() and reload() there keep that. Its puppeteer page,
// tab.native, does what only Chromium does.
async function openTab({ context } = {}) {
  const inContext = context ?? (await engine.newContext());
  const tab = await inContext.newTab();
  await tab.native.setViewport(desktop);
  const goto = tab.goto;
  tab.goto = (url, options = {}) => goto(url, { plantFault: true, ...options });
  return { tab, context: inContext };
}

// A tab with the game loaded.
async function openGame({ url = served.url, context, ...options } = {}) {
  const opened = await openTab({ context });
  await opened.tab.goto(url, options);
  await waitFor(opened.tab, 'reading');
  return opened;
}

test('Save transcript at "Press any key" saves the screen, and the game still waits for its key', async () => {
  const { tab, context } = await openGame({ clock: clockSeconds });
  await toLastKey(tab);
  const saved = await download(context, () => tab.click('#save'));
  assert.equal(saved.toString('utf8'), await transcript(tab));
  assert.ok(saved.toString('utf8').endsWith(prompts.lastKey));
  assert.equal(await state(tab), 'key');
  await tab.press('x');
  await waitFor(tab, 'ended');
  assert.deepEqual(await tab.errors(), []);
  await context.close();
});

// Changes the record the page keeps.
async function changeRecord(tab, change) {
  await tab.evaluate((changed) => {
    const key = Object.keys(localStorage).find((stored) => stored.startsWith('tarnhold-game-'));
    const record = JSON.parse(localStorage.getItem(key));
    localStorage.setItem(key, JSON.stringify(new Function('record', `return (${changed})(record)`)(record)));
  }, change.toString());
}

test('a record that cannot come back goes, and a new game starts with a notice, in the same tab and a new one', async () => {
  // Each change, and what the page says of the record it makes.
  const records = {
    // Far longer than any line the page takes now: not taken up.
    'a line of 1.6 million characters': [(record) => ({
      ...record,
      lines: [...record.lines, 'q'.repeat(1600000)],
      asks: [...record.asks, record.asks[record.asks.length - 1] + 1],
      kinds: `${record.kinds}l`,
    }), 'The kept game could not be used, so a new game has started.'],
    // The page's own decoder fails once, mid-replay.
    'a replay that throws': [(record) => {
      localStorage.setItem('tarnhold-test-throw', '1');
      return record;
    }, 'The kept game could not be brought back, so a new game has started.'],
  };
  for (const [name, [change, said]] of Object.entries(records)) {
    for (const where of ['reload', 'new tab']) {
      const { tab: first, context } = await openGame();
      const fresh = await transcript(first);
      await toCommandPrompt(first);
      await changeRecord(first, change);
      let tab = first;
      if (where === 'reload') {
        await tab.reload();
      } else {
        await first.close();
        ({ tab } = await openTab({ context }));
        await tab.goto(served.url);
      }
      await waitFor(tab, 'reading');
      assert.equal(await transcript(tab), fresh, `${name}, ${where}: no new game`);
      assert.equal(await notice(tab), said, `${name}, ${where}`);
      assert.deepEqual(await recordKeys(tab), [], `${name}, ${where}: the record stays`);
      await submitAndWait(tab, '2');
      assert.equal(await notice(tab), '');
      assert.deepEqual(await tab.errors(), [], `${name}, ${where}`);
      assert.deepEqual(await first.errors(), [], `${name}, ${where}`);
      await context.close();
    }
  }
});

test('a line longer than the page takes is cut, and the page says so', async () => {
  const { tab, context } = await openGame();
  await toCommandPrompt(tab);
  const before = await transcript(tab);
  await submitAndWait(tab, `v${' '.repeat(5000)}`);
  const shown = await transcript(tab);
  assert.equal(shown.slice(before.length, before.length + 4097), `v${' '.repeat(4095)}\n`);
  assert.match(await notice(tab), /^A line is at most 4,096 characters/);
  const { lines } = (await keptRecord(tab)).record;
  assert.equal(lines[lines.length - 1].length, 4096);
  assert.deepEqual(await tab.errors(), []);
  await context.close();
});

// Fills the site's storage with other keys until not one more character
// fits.
async function fillStorage(tab) {
  await tab.evaluate(() => {
    let size = 1 << 20;
    for (let at = 0; size > 0; at += 1) {
      try {
        localStorage.setItem(`filler ${at}`, 'x'.repeat(size));
      } catch {
        size = Math.floor(size / 2);
      }
    }
  });
}

const freeStorage = (tab) => tab.evaluate(() => {
  for (const key of Object.keys(localStorage)) if (key.startsWith('filler ')) localStorage.removeItem(key);
});

const keptLines = async (tab) => (await keptRecord(tab)).record.lines;

test('a full storage keeps the last game stored, and the page says so once each time saving stops', async () => {
  const { tab, context } = await openGame();
  await toCommandPrompt(tab);
  await fillStorage(tab);
  await submitAndWait(tab, 'v');
  assert.match(await notice(tab), /^The browser's storage for this site is full, .* where it was last kept\.$/);
  assert.deepEqual(await keptLines(tab), ['2', '', ''], 'the stored game is not the last one stored');
  await submitAndWait(tab, 'v');
  assert.equal(await notice(tab), '', 'said again while saving still fails');

  // Room again: the whole game is stored, and said nothing of.
  await freeStorage(tab);
  await submitAndWait(tab, 'h');
  assert.equal(await notice(tab), '');
  assert.deepEqual(await keptLines(tab), ['2', '', '', 'v', 'v', 'h']);
  const keptShown = await transcript(tab);

  // Full again, on a line that is also cut: both are said.
  await fillStorage(tab);
  await submitAndWait(tab, '2'.repeat(5000));
  const said = await notice(tab);
  assert.match(said, /storage for this site is full/);
  assert.match(said, /A line is at most 4,096 characters/);
  assert.deepEqual(await keptLines(tab), ['2', '', '', 'v', 'v', 'h']);

  await tab.reload();
  await waitFor(tab, 'reading');
  assert.equal(await transcript(tab), keptShown, 'the game did not come back where it was last kept');
  assert.match(await notice(tab), /^Your game was kept/);
  await freeStorage(tab);
  assert.deepEqual(await tab.errors(), []);
  await context.close();
});

test('a game outlives every new version that asks the same questions, in its words; one that asks otherwise goes to Your games, whole', async () => {
  const folders = await serveSite(site);
  const { tab, context } = await openTab();
  // The files as served now, not as a service worker kept them.
  await tab.native.setBypassServiceWorker(true);
  await tab.goto(folders.url);
  await waitFor(tab, 'reading');
  const lines = ['2', '', '', 'v'];
  const echoes = await submitEach(tab, lines);
  const shown = await transcript(tab);

  folders.alter = newVersion('another');
  await tab.reload();
  await waitFor(tab, 'reading');
  assert.equal(await transcript(tab), shown, 'a version that plays the same lost the game');
  assert.equal(await notice(tab), 'Your game was kept: it goes on where you left it.');

  // A version that words a question otherwise: the same game, in its words.
  folders.alter = newVersion('a third', true);
  await tab.reload();
  await waitFor(tab, 'reading');
  assert.equal(await transcript(tab), shown.replace('Press enter to begin', 'Press ENTER to begin'));
  assert.match(await notice(tab), /^Your game was kept: it goes on where you left it, in the words of this new version/);
  await submitAndWait(tab, 'v');
  const { key, record } = await keptRecord(tab);
  assert.deepEqual(record.lines, [...lines, 'v']);
  await tab.reload();
  await waitFor(tab, 'reading');
  assert.equal(await notice(tab), 'Your game was kept: it goes on where you left it.', 'not stored in the new words');

  // Records of the older formats, as an older page kept them, each line
  // placed where it was echoed in the game's output: taken up when their
  // lines lie where the game reads them, and stored anew in this format.
  folders.alter = (path, bytes) => bytes;
  const output = echoes.map(({ at }, index) => at - echoes.slice(0, index)
    .reduce((sum, echo) => sum + echo.line.length + 1, 0));
  const older = { build: 'an old build', clock: record.clock, lines };
  const formats = [
    ['the first format', { ...older, format: 1, echoes: output }, true],
    ['the second format', { ...older, format: 2, echoes: output, proof: record.proof }, false],
    // The fourth line, echoed later than the game read it.
    ['moved', { ...older, format: 1, echoes: output.map((echo, at) => (at === 3 ? echo + 5 : echo)) }, null],
  ];
  for (const [name, stored, exact] of formats) {
    await tab.evaluate((where, text) => localStorage.setItem(where, text), key, JSON.stringify(stored));
    await tab.reload();
    await waitFor(tab, 'reading');
    if (exact === null) {
      assert.match(await notice(tab), /^A new version of TARNHOLD could not continue your game/, name);
      assert.deepEqual(await recordKeys(tab), [], name);
    } else {
      assert.equal(await transcript(tab), shown, name);
      assert.match(await notice(tab), /^Your game was kept/, name);
      assert.equal((await keptRecord(tab)).record.format, 3, `${name} is not stored anew`);
    }
  }

  // A version that asks otherwise than the game was played: here the
  // record's last line was given at a question of another kind.
  await submitEach(tab, lines);
  const asked = await keptRecord(tab);
  const otherwise = { ...asked.record, build: 'a fourth', kinds: `${asked.record.kinds.slice(0, -1)}n` };
  await tab.evaluate((where, text) => localStorage.setItem(where, text), asked.key, JSON.stringify(otherwise));
  await tab.reload();
  await waitFor(tab, 'reading');
  assert.match(await notice(tab), /^A new version of TARNHOLD could not continue your game, so a new game has started\. Your game is kept whole in Your games/);
  assert.ok((await transcript(tab)).endsWith(prompts.mode), 'no new game');
  assert.deepEqual(await recordKeys(tab), []);
  // In Your games, newest first, beside the older record moved out of place
  // above, each whole, to save as a file.
  await openPanel(tab);
  const listed = await yourGames(tab);
  assert.deepEqual(listed.map((game) => game.text.replace(/^.*: /, '')),
    Array(2).fill('this version could not continue it (4 answers)'));
  assert.deepEqual(listed[0].buttons, ['Save game', 'Share game', 'Remove']);
  const file = await savedFile(tab, () => clickGameButton(tab, 0, 'Save game'));
  assert.match(file.name, /^tarnhold-game-\d{4}-\d\d-\d\d\.json$/);
  assert.deepEqual((await readGameFile(file.text)).record, checkRecord(JSON.stringify(otherwise)));
  assert.deepEqual(await tab.errors(), []);
  await context.close();
  await folders.close();
});

test('two builds served from two folders of one host keep their own games', async () => {
  const folders = await serveSite({ '/v1/': site, '/v2/': site });
  // The second folder holds another build of the game.
  folders.alter = (path, bytes) => (path === '/v2/page.js' ? withBuild(bytes, 'another') : bytes);
  const context = await engine.newContext();
  const shown = {};
  for (const [folder, lines] of [['/v1/', '2\n\n\n'], ['/v2/', '1\n\n\n']]) {
    const { tab } = await openGame({ context, url: folders.urlOf(folder) });
    assert.equal(await notice(tab), '', `${folder}: the other folder's game was taken for its own`);
    await paste(tab, lines);
    await waitFor(tab, 'reading');
    shown[folder] = await transcript(tab);
    assert.deepEqual(await tab.errors(), [], folder);
    await tab.close();
  }
  assert.notEqual(shown['/v1/'], shown['/v2/']);
  for (const folder of ['/v1/', '/v2/', '/v1/']) {
    const { tab } = await openGame({ context, url: folders.urlOf(folder) });
    assert.equal(await transcript(tab), shown[folder], `${folder} lost its game`);
    assert.deepEqual(await tab.errors(), [], folder);
    await tab.close();
  }
  await context.close();
  await folders.close();
});

test('without Web Locks a duplicated tab goes on under a record of its own', async () => {
  const url = served.urlOf('/site/', insecureHost);
  const { tab: first, context } = await openGame({ url });
  assert.equal(await first.evaluate(() => Boolean(navigator.locks)), false, 'the page has Web Locks');
  await toCommandPrompt(first);
  // A duplicated tab starts with a copy of the first one's session storage.
  const session = await first.evaluate(() => Object.entries(sessionStorage));
  const { tab: second } = await openTab({ context });
  await second.native.evaluateOnNewDocument((entries) => {
    if (sessionStorage.length === 0) {
      for (const [key, value] of entries) sessionStorage.setItem(key, value);
    }
  }, session);
  await second.goto(url);
  await waitFor(second, 'reading');
  assert.equal(await transcript(second), await transcript(first), 'the duplicate is not the same game');

  await submitAndWait(second, 'v');
  await until(first, () => document.getElementById('notice').textContent !== '');
  assert.match(await notice(first), /another tab/);
  await submitAndWait(first, 'h 2 y');
  const shown = [await transcript(first), await transcript(second)];
  assert.ok(shown[0].includes('h 2 y\n') && !shown[0].includes('resources): v\n'));
  assert.ok(shown[1].includes('resources): v\n') && !shown[1].includes('h 2 y\n'));
  assert.equal((await recordKeys(first)).length, 2);
  for (const [at, tab] of [first, second].entries()) {
    await tab.reload();
    await waitFor(tab, 'reading');
    assert.equal(await transcript(tab), shown[at], `tab ${at + 1} lost its game`);
  }
  assert.deepEqual(await first.errors(), []);
  assert.deepEqual(await second.errors(), []);
  await context.close();
});

test('a reload keeps the tab\'s own game, a new one included, not a closed tab\'s', async () => {
  const context = await engine.newContext();
  const { tab: first } = await openGame({ context });
  await toCommandPrompt(first);
  const { tab: second } = await openGame({ context });
  await paste(second, '2\n');
  await waitFor(second, 'reading');
  await first.close();
  // The second tab's game ends (Ctrl-D twice ends the input); Play again
  // starts a new one, its own.
  await endInput(second);
  await second.click('#again');
  await waitFor(second, 'reading');
  const fresh = await transcript(second);
  await second.reload();
  await waitFor(second, 'reading');
  assert.equal(await transcript(second), fresh, 'the tab took up the closed tab\'s game');
  assert.equal(await notice(second), '');
  assert.equal((await recordKeys(second)).length, 1, 'the closed tab\'s game is not kept');
  assert.deepEqual(await second.errors(), []);
  await context.close();
});

test('without Web Locks a closed tab\'s game is taken up by the next tab, and another folder\'s never', async () => {
  const url = served.urlOf('/site/', insecureHost);
  const context = await engine.newContext();
  const { tab: first } = await openGame({ context, url });
  await toCommandPrompt(first);
  const shown = await transcript(first);
  // A record of a folder inside this one, whose name holds '|', as a browser
  // that leaves '|' in a path keys it; it is the latest started.
  const otherKey = 'tarnhold-game-/site/|x/|0123-abcd';
  const other = await first.evaluate((key) => {
    const mine = Object.keys(localStorage).find((stored) => stored.startsWith('tarnhold-game-'));
    const record = JSON.parse(localStorage.getItem(mine));
    const copy = JSON.stringify({ ...record, clock: record.clock + 1000, lines: ['1', '', ''] });
    localStorage.setItem(key, copy);
    return copy;
  }, otherKey);
  await first.close();

  const { tab: next } = await openGame({ context, url });
  assert.equal(await transcript(next), shown, 'the closed tab\'s game was not taken up');
  assert.match(await notice(next), /^Your game was kept/);
  assert.equal(await next.evaluate((key) => localStorage.getItem(key), otherKey), other,
    'another folder\'s record was touched');
  assert.equal((await recordKeys(next)).length, 2);
  assert.deepEqual(await next.errors(), []);
  await context.close();
});

test('an answer holding ESC, BEL and NUL: neither the screen nor the saved file holds them', async () => {
  const { tab, context } = await openGame();
  await toCommandPrompt(tab);
  await submitAndWait(tab, 'v\x1b[31m\x07\x00red');
  const shown = await transcript(tab);
  assert.ok(shown.includes('resources): v\u241b[31m\u2407\u2400red\n'), 'the answer is not shown as typed');
  const saved = (await download(context, () => tab.click('#save'))).toString('utf8');
  assert.equal(saved, shown);
  // eslint-disable-next-line no-control-regex
  assert.doesNotMatch(saved, /[\x00-\x08\x0b-\x1f\x7f]/);
  assert.deepEqual(await tab.errors(), []);
  await context.close();
});

// The service worker's caches, once it has settled: no worker installing.
async function settledCaches(tab) {
  return tab.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    for (let wait = 0; registration.installing !== null && wait < 600; wait += 1) {
      await new Promise((waited) => setTimeout(waited, 100));
    }
    return { names: await caches.keys(), waiting: registration.waiting !== null };
  });
}

test('a service worker update with a file cut short is not installed: the old site plays on', async () => {
  const folders = await serveSite({ '/sw/': site });
  const newSite = (bytes) => Buffer.from(bytes.toString().replace(/const siteVersion = '[^']*'/,
    "const siteVersion = 'the-new-site'"));
  const context = await engine.newContext();
  let { tab } = await openGame({ context, url: folders.url });
  await tab.evaluate(() => navigator.serviceWorker.ready);
  const old = await settledCaches(tab);
  assert.equal(old.names.length, 1);

  // A new build half uploaded: its tarnhold.wasm cut short, with status 200.
  folders.alter = (path, bytes) => {
    if (path.endsWith('/sw.js')) return newSite(bytes);
    return path.endsWith('/tarnhold.wasm') ? bytes.subarray(0, 30000) : bytes;
  };
  const halfway = await settledCaches(tab);
  assert.deepEqual(halfway, { names: old.names, waiting: false }, 'the new worker was installed');
  for (let visit = 0; visit < 2; visit += 1) {
    await tab.close();
    ({ tab } = await openGame({ context, url: folders.url }));
    await submitAndWait(tab, '2');
    assert.deepEqual(await tab.errors(), [], `visit ${visit + 1}`);
  }

  // The whole new site.
  folders.alter = (path, bytes) => (path.endsWith('/sw.js') ? newSite(bytes) : bytes);
  const whole = await settledCaches(tab);
  assert.equal(whole.waiting, true, 'the whole new site is not installed');
  await tab.close();
  ({ tab } = await openGame({ context, url: folders.url }));
  await until(tab, async () => {
    const names = await caches.keys();
    return names.length === 1 && names[0].endsWith(' the-new-site');
  }, [], 60000);
  await submitAndWait(tab, '2');
  assert.deepEqual(await tab.errors(), []);
  await context.close();
  await folders.close();
});

test('a game that cannot start says so in plain words, with a way to try again', async () => {
  const cutShort = (path, bytes) => (path.endsWith('/tarnhold.wasm') ? bytes.subarray(0, 30000) : bytes);
  const breaks = {
    'tarnhold.wasm cut short': [cutShort, 'no-cache'],
    // As many hosts serve files by default: the browser's HTTP cache keeps
    // the download cut short for ten minutes.
    'tarnhold.wasm cut short, kept by the HTTP cache': [cutShort, 'max-age=600'],
    'tarnhold.wasm not found': [(path, bytes) => (path.endsWith('/tarnhold.wasm') ? null : bytes), 'no-cache'],
    'tarnhold.js not found': [(path, bytes) => (path.endsWith('/tarnhold.js') ? null : bytes), 'no-cache'],
  };
  for (const [name, [broken, cacheControl]] of Object.entries(breaks)) {
    const folders = await serveSite({ '/broken/': site });
    folders.alter = broken;
    folders.cacheControl = cacheControl;
    const { tab, context } = await openTab();
    await tab.goto(folders.url);
    await waitFor(tab, 'failed');
    assert.match(await notice(tab), /^The game could not be loaded/, name);
    assert.ok(await tab.evaluate(() => {
      const retry = document.getElementById('retry');
      return !retry.hidden && retry.offsetHeight > 0;
    }), name);
    folders.alter = (path, bytes) => bytes;
    await Promise.all([tab.native.waitForNavigation(), tab.click('#retry')]);
    await waitFor(tab, 'reading');
    assert.equal(await notice(tab), '', name);
    await context.close();
    await folders.close();
  }
  // The page's own scripts not run: the page says so after a while.
  const folders = await serveSite({ '/blocked/': site });
  folders.alter = (path, bytes) => (path.endsWith('/page.js') ? null : bytes);
  const { tab, context } = await openTab();
  await tab.goto(folders.url);
  await until(tab, () => {
    const stuck = document.getElementById('stuck');
    return stuck.offsetHeight > 0 && getComputedStyle(stuck).visibility === 'visible';
  }, [], 60000);
  assert.match(await tab.evaluate(() => document.getElementById('stuck').textContent), /could not be loaded/);
  await context.close();
  await folders.close();
});

test('a game that stops on an error in play says so, and Try again brings it back', async () => {
  const { tab, context } = await openGame();
  await toCommandPrompt(tab);
  const before = await transcript(tab);
  await tab.evaluate(() => localStorage.setItem('tarnhold-test-throw', '1'));
  await submitLine(tab, 'v');
  await waitFor(tab, 'failed');
  assert.match(await notice(tab), /^The game stopped on an error/);
  await Promise.all([tab.native.waitForNavigation(), tab.click('#retry')]);
  await waitFor(tab, 'reading');
  const shown = await transcript(tab);
  assert.ok(shown.startsWith(`${before}v\n\nRESOURCE OVERVIEW`), JSON.stringify(shown.slice(before.length)));
  assert.ok(shown.endsWith(prompts.command));
  assert.deepEqual(await tab.errors(), []);
  await context.close();
});

test('no Content-Security-Policy violation in a whole game, offline, or on the rules page', async () => {
  const folders = await serveSite({ '/csp/': site });
  const { tab, context } = await openGame({ url: folders.url });
  // A score game of 100 turns, typed ahead with more than it needs: it ends
  // as the game takes what is left over for the last key.
  const turns = Array(150).fill('\np 5 y\nh 2 y\nb 1 y\nv\nz\n').join('');
  await paste(tab, `2\n\n${turns}\n`);
  await waitFor(tab, 'ended');
  assert.ok((await transcript(tab)).includes('FINAL SCORE REPORT'));
  await tab.evaluate(() => navigator.serviceWorker.ready);
  await settledCaches(tab);
  assert.deepEqual(await tab.errors(), []);
  await tab.close();
  await folders.close();

  const { tab: offline } = await openTab({ context });
  await offline.native.setOfflineMode(true);
  await offline.goto(folders.url);
  await waitFor(offline, 'ended');
  await offline.click('#again');
  await waitFor(offline, 'reading');
  await offline.click('header a');
  await until(offline, () => document.getElementById('COMMANDS') !== null);
  assert.deepEqual(await offline.errors(), [], 'offline, on the rules page');
  await offline.native.goBack();
  await waitFor(offline, 'reading');
  assert.deepEqual(await offline.errors(), []);
  await context.close();
});
