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
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  insecureHost, launchChromium, notice, openPage, paste, serveFolders, state, storedRecords, submit,
  transcript, waitFor,
} from './page_helpers.mjs';

const site = process.env.SITE_DIR;
const commandPrompt = 'Please enter a command (Z to end turn, V to view resources): ';

let engine;
let browser;
let served;

before(async () => {
  engine = await launchChromium();
  browser = engine.native;
  served = await serveFolders({ '/site/': site });
});

after(async () => {
  await engine?.close();
  await served?.close();
});

// A page in a browser context of its own, with the game loaded.
async function openGame({ url = served.url('/site/'), context } = {}) {
  const opened = await openPage(browser, { context });
  await opened.page.goto(url);
  await waitFor(opened.page, 'reading');
  return opened;
}

// Score mode, ending every turn, until the people are gone and the game
// waits for its last key. A key typed ahead would be taken as the last key,
// so each turn goes once the game waits. Returns the count of turns.
async function playToLastKey(page) {
  await paste(page, '2\n\n');
  let turns = 0;
  for (; (await state(page)) !== 'key'; turns += 1) {
    assert.ok(turns <= 100, 'the game did not reach its end');
    await paste(page, '\nz\n');
    await page.waitForFunction(() => document.body.dataset.state !== 'running', { polling: 'mutation' });
  }
  await waitFor(page, 'key');
  return turns;
}

async function download(context, page, start, name = 'tarnhold-transcript.txt') {
  const folder = mkdtempSync(join(tmpdir(), 'tarnhold-download-'));
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {
    behavior: 'allow', downloadPath: folder, browserContextId: context.id,
  });
  await start();
  const saved = join(folder, name);
  // Only a fault takes this long, even on a busy machine.
  for (let wait = 0; wait < 600 && !existsSync(saved); wait += 1) {
    await new Promise((waited) => setTimeout(waited, 100));
  }
  assert.ok(existsSync(saved), `${name} was not downloaded within 60 s`);
  assert.deepEqual(readdirSync(folder), [name]);
  const bytes = readFileSync(saved);
  rmSync(folder, { recursive: true, force: true });
  return bytes;
}

test('Save transcript at "Press any key" saves the screen, and the game still waits for its key', async () => {
  const { page, errors, context } = await openGame();
  await playToLastKey(page);
  const saved = await download(context, page, () => page.click('#save'));
  assert.equal(saved.toString('utf8'), await transcript(page));
  assert.ok(saved.toString('utf8').endsWith('Press any key to continue . . .'));
  assert.equal(await state(page), 'key');
  await page.keyboard.press('x');
  await waitFor(page, 'ended');
  assert.deepEqual(errors, []);
  await context.close();
});

// Plays to the command prompt of the first turn: the record then holds
// three lines.
async function toCommandPrompt(page) {
  await paste(page, '2\n\n\n');
  await waitFor(page, 'reading');
}

// Changes the record the page keeps.
async function changeRecord(page, change) {
  await page.evaluate((changed) => {
    const key = Object.keys(localStorage).find((stored) => stored.startsWith('tarnhold-game-'));
    const record = JSON.parse(localStorage.getItem(key));
    localStorage.setItem(key, JSON.stringify(new Function('record', `return (${changed})(record)`)(record)));
  }, change.toString());
}

test('a record that cannot come back goes, and a new game starts with a notice, in the same tab and a new one', async () => {
  const records = {
    // Far longer than any line the page takes now.
    'a line of 1.6 million characters': (record) => ({
      ...record,
      lines: [...record.lines, 'q'.repeat(1600000)],
      echoes: [...record.echoes, record.echoes[record.echoes.length - 1] + 100],
    }),
    // The page's own decoder fails once, mid-replay.
    'a replay that throws': (record) => {
      localStorage.setItem('tarnhold-test-throw', '1');
      return record;
    },
  };
  for (const [name, change] of Object.entries(records)) {
    for (const where of ['reload', 'new tab']) {
      const { page, errors, context } = await openGame();
      const fresh = await transcript(page);
      await toCommandPrompt(page);
      await changeRecord(page, change);
      let tab = page;
      let tabErrors = errors;
      if (where === 'reload') {
        await page.reload();
      } else {
        await page.close();
        ({ page: tab, errors: tabErrors } = await openPage(browser, { context }));
        await tab.goto(served.url('/site/'));
      }
      await waitFor(tab, 'reading');
      assert.equal(await transcript(tab), fresh, `${name}, ${where}: no new game`);
      assert.match(await notice(tab), /^The kept game could not be/, `${name}, ${where}`);
      assert.deepEqual(await storedRecords(tab), [], `${name}, ${where}: the record stays`);
      await submit(tab, '2');
      await waitFor(tab, 'reading');
      assert.equal(await notice(tab), '');
      assert.deepEqual(tabErrors, [], `${name}, ${where}`);
      assert.deepEqual(errors, [], `${name}, ${where}`);
      await context.close();
    }
  }
});

test('a line longer than the page takes is cut, and the page says so', async () => {
  const { page, errors, context } = await openGame();
  await toCommandPrompt(page);
  const before = await transcript(page);
  await submit(page, `v${' '.repeat(5000)}`);
  await waitFor(page, 'reading');
  const shown = await transcript(page);
  assert.equal(shown.slice(before.length, before.length + 4097), `v${' '.repeat(4095)}\n`);
  assert.match(await notice(page), /^A line is at most 4,096 characters/);
  const [key] = await storedRecords(page);
  const lines = await page.evaluate((stored) => JSON.parse(localStorage.getItem(stored)).lines, key);
  assert.equal(lines[lines.length - 1].length, 4096);
  assert.deepEqual(errors, []);
  await context.close();
});

// Fills the site's storage with other keys until not one more character
// fits.
async function fillStorage(page) {
  await page.evaluate(() => {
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

const freeStorage = (page) => page.evaluate(() => {
  for (const key of Object.keys(localStorage)) if (key.startsWith('filler ')) localStorage.removeItem(key);
});

const keptLines = (page) => page.evaluate(() => {
  const key = Object.keys(localStorage).find((stored) => stored.startsWith('tarnhold-game-'));
  return JSON.parse(localStorage.getItem(key)).lines;
});

test('a full storage keeps the last game stored, and the page says so once each time saving stops', async () => {
  const { page, errors, context } = await openGame();
  await toCommandPrompt(page);
  await fillStorage(page);
  await submit(page, 'v');
  await waitFor(page, 'reading');
  assert.match(await notice(page), /^The browser's storage for this site is full, .* where it was last kept\.$/);
  assert.deepEqual(await keptLines(page), ['2', '', ''], 'the stored game is not the last one stored');
  await submit(page, 'v');
  await waitFor(page, 'reading');
  assert.equal(await notice(page), '', 'said again while saving still fails');

  // Room again: the whole game is stored, and said nothing of.
  await freeStorage(page);
  await submit(page, 'h');
  await waitFor(page, 'reading');
  assert.equal(await notice(page), '');
  assert.deepEqual(await keptLines(page), ['2', '', '', 'v', 'v', 'h']);
  const keptShown = await transcript(page);

  // Full again, on a line that is also cut: both are said.
  await fillStorage(page);
  await submit(page, '2'.repeat(5000));
  await waitFor(page, 'reading');
  const said = await notice(page);
  assert.match(said, /storage for this site is full/);
  assert.match(said, /A line is at most 4,096 characters/);
  assert.deepEqual(await keptLines(page), ['2', '', '', 'v', 'v', 'h']);

  await page.reload();
  await waitFor(page, 'reading');
  assert.equal(await transcript(page), keptShown, 'the game did not come back where it was last kept');
  assert.match(await notice(page), /^Your game was kept/);
  await freeStorage(page);
  assert.deepEqual(errors, []);
  await context.close();
});

// Another version of the game: page.js names another build, and the game
// itself may write a line of its own otherwise.
function newVersion(buildName, changed) {
  return (path, bytes) => {
    if (path.endsWith('/page.js')) {
      return Buffer.from(bytes.toString().replace(/const build = '[^']*'/, `const build = '${buildName}'`));
    }
    if (path.endsWith('/tarnhold.wasm') && changed) {
      const text = Buffer.from('Press enter to begin the game.');
      const at = bytes.indexOf(text);
      assert.ok(at >= 0, 'no text to change in the game');
      const altered = Buffer.from(bytes);
      Buffer.from('Press ENTER to begin the game.').copy(altered, at);
      return altered;
    }
    return bytes;
  };
}

test('a game outlives a new version that plays it the same; one that plays otherwise goes, its answers offered', async () => {
  const folders = await serveFolders({ '/site/': site });
  const { page, errors, context } = await openPage(browser);
  // The files as served now, not as a service worker kept them.
  await page.setBypassServiceWorker(true);
  await page.goto(folders.url('/site/'));
  await waitFor(page, 'reading');
  await paste(page, '2\n\n\n');
  await waitFor(page, 'reading');
  await submit(page, 'v');
  await waitFor(page, 'reading');
  const shown = await transcript(page);

  folders.alter = newVersion('another');
  await page.reload();
  await waitFor(page, 'reading');
  assert.equal(await transcript(page), shown, 'a version that plays the same lost the game');
  assert.match(await notice(page), /^Your game was kept/);
  await submit(page, 'v');
  await waitFor(page, 'reading');
  assert.equal((await storedRecords(page)).length, 1);

  // A record of the first format, as an older page kept it: taken up when
  // its lines lie where the game reads them, dropped when they do not.
  const formerly = await page.evaluate(() => {
    const key = Object.keys(localStorage).find((stored) => stored.startsWith('tarnhold-game-'));
    const record = JSON.parse(localStorage.getItem(key));
    return { key, record: { ...record, format: 1, build: 'an old build', proof: undefined } };
  });
  const shownNow = await transcript(page);
  const firstFormat = [
    ['as kept', formerly.record, shownNow],
    // The fourth line, echoed later than the game read it.
    ['moved', { ...formerly.record, echoes: formerly.record.echoes.map((echo, at) => (at === 3 ? echo + 5 : echo)) },
      null],
  ];
  for (const [name, record, expected] of firstFormat) {
    await page.evaluate((key, stored) => localStorage.setItem(key, stored), formerly.key, JSON.stringify(record));
    await page.reload();
    await waitFor(page, 'reading');
    if (expected !== null) {
      assert.equal(await transcript(page), expected, name);
      assert.match(await notice(page), /^Your game was kept/, name);
    } else {
      assert.match(await notice(page), /^A new version of TARNHOLD could not continue your game/, name);
      assert.deepEqual(await storedRecords(page), [], name);
    }
  }

  // A version whose game writes otherwise before the last answer.
  await paste(page, '2\n');
  await waitFor(page, 'reading');
  await paste(page, '\n\nv\n');
  await waitFor(page, 'reading');
  folders.alter = newVersion('a third', true);
  await page.reload();
  await waitFor(page, 'reading');
  assert.match(await notice(page), /^A new version of TARNHOLD could not continue your game, so a new game has started\. Save your answers$/);
  assert.ok((await transcript(page)).endsWith("you'd like to play: "), 'no new game');
  const answers = await download(context, page, () => page.click('#notice a[download]'), 'tarnhold-answers.txt');
  assert.equal(answers.toString('utf8'), '2\n\n\nv\n');
  assert.deepEqual(await storedRecords(page), []);
  await submit(page, '2');
  await waitFor(page, 'reading');
  assert.ok((await transcript(page)).includes('Press ENTER to begin the game.'));
  assert.deepEqual(errors, []);
  await context.close();
  await folders.close();
});

test('two builds served from two folders of one host keep their own games', async () => {
  const folders = await serveFolders({ '/v1/': site, '/v2/': site });
  // The second folder holds another build of the game.
  folders.alter = (path, bytes) => (path === '/v2/page.js'
    ? Buffer.from(bytes.toString().replace(/const build = '[^']*'/, "const build = 'another'"))
    : bytes);
  const context = await browser.createBrowserContext();
  const shown = {};
  for (const [folder, lines] of [['/v1/', '2\n\n\n'], ['/v2/', '1\n\n\n']]) {
    const { page, errors } = await openPage(browser, { context });
    await page.goto(folders.url(folder));
    await waitFor(page, 'reading');
    assert.equal(await notice(page), '', `${folder}: the other folder's game was taken for its own`);
    await paste(page, lines);
    await waitFor(page, 'reading');
    shown[folder] = await transcript(page);
    assert.deepEqual(errors, [], folder);
    await page.close();
  }
  assert.notEqual(shown['/v1/'], shown['/v2/']);
  for (const folder of ['/v1/', '/v2/', '/v1/']) {
    const { page, errors } = await openPage(browser, { context });
    await page.goto(folders.url(folder));
    await waitFor(page, 'reading');
    assert.equal(await transcript(page), shown[folder], `${folder} lost its game`);
    assert.deepEqual(errors, [], folder);
    await page.close();
  }
  await context.close();
  await folders.close();
});

test('without Web Locks a duplicated tab goes on under a record of its own', async () => {
  const url = served.url('/site/', insecureHost);
  const { page: first, errors, context } = await openPage(browser);
  await first.goto(url);
  await waitFor(first, 'reading');
  assert.equal(await first.evaluate(() => Boolean(navigator.locks)), false, 'the page has Web Locks');
  await toCommandPrompt(first);
  // A duplicated tab starts with a copy of the first one's session storage.
  const session = await first.evaluate(() => Object.entries(sessionStorage));
  const { page: second, errors: secondErrors } = await openPage(browser, { context });
  await second.evaluateOnNewDocument((entries) => {
    if (sessionStorage.length === 0) {
      for (const [key, value] of entries) sessionStorage.setItem(key, value);
    }
  }, session);
  await second.goto(url);
  await waitFor(second, 'reading');
  assert.equal(await transcript(second), await transcript(first), 'the duplicate is not the same game');

  await submit(second, 'v');
  await waitFor(second, 'reading');
  await first.waitForFunction(() => document.getElementById('notice').textContent !== '');
  assert.match(await notice(first), /another tab/);
  await first.bringToFront();
  await submit(first, 'h 2 y');
  await waitFor(first, 'reading');
  const shown = [await transcript(first), await transcript(second)];
  assert.ok(shown[0].includes('h 2 y\n') && !shown[0].includes('resources): v\n'));
  assert.ok(shown[1].includes('resources): v\n') && !shown[1].includes('h 2 y\n'));
  assert.equal((await storedRecords(first)).length, 2);
  for (const [at, page] of [first, second].entries()) {
    await page.bringToFront();
    await page.reload();
    await waitFor(page, 'reading');
    assert.equal(await transcript(page), shown[at], `tab ${at + 1} lost its game`);
  }
  assert.deepEqual(errors, []);
  assert.deepEqual(secondErrors, []);
  await context.close();
});

test('a reload keeps the tab\'s own game, a new one included, not a closed tab\'s', async () => {
  const context = await browser.createBrowserContext();
  const { page: first } = await openGame({ context });
  await toCommandPrompt(first);
  const { page: second, errors } = await openGame({ context });
  await paste(second, '2\n');
  await waitFor(second, 'reading');
  await first.close();
  // The second tab's game ends (Ctrl-D twice ends the input); Play again
  // starts a new one, its own.
  await second.focus('#line');
  await second.keyboard.down('Control');
  await second.keyboard.press('d');
  await second.keyboard.press('d');
  await second.keyboard.up('Control');
  await waitFor(second, 'ended');
  await second.click('#again');
  await waitFor(second, 'reading');
  const fresh = await transcript(second);
  await second.reload();
  await waitFor(second, 'reading');
  assert.equal(await transcript(second), fresh, 'the tab took up the closed tab\'s game');
  assert.equal(await notice(second), '');
  assert.equal((await storedRecords(second)).length, 1, 'the closed tab\'s game is not kept');
  assert.deepEqual(errors, []);
  await context.close();
});

test('without Web Locks a closed tab\'s game is taken up by the next tab, and another folder\'s never', async () => {
  const url = served.url('/site/', insecureHost);
  const context = await browser.createBrowserContext();
  const { page: first } = await openPage(browser, { context });
  await first.goto(url);
  await waitFor(first, 'reading');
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

  const { page: next, errors } = await openPage(browser, { context });
  await next.goto(url);
  await waitFor(next, 'reading');
  assert.equal(await transcript(next), shown, 'the closed tab\'s game was not taken up');
  assert.match(await notice(next), /^Your game was kept/);
  assert.equal(await next.evaluate((key) => localStorage.getItem(key), otherKey), other,
    'another folder\'s record was touched');
  assert.equal((await storedRecords(next)).length, 2);
  assert.deepEqual(errors, []);
  await context.close();
});

test('an answer holding ESC, BEL and NUL: neither the screen nor the saved file holds them', async () => {
  const { page, errors, context } = await openGame();
  await toCommandPrompt(page);
  await submit(page, 'v\x1b[31m\x07\x00red');
  await waitFor(page, 'reading');
  const shown = await transcript(page);
  assert.ok(shown.includes('resources): v\u241b[31m\u2407\u2400red\n'), 'the answer is not shown as typed');
  const saved = (await download(context, page, () => page.click('#save'))).toString('utf8');
  assert.equal(saved, shown);
  // eslint-disable-next-line no-control-regex
  assert.doesNotMatch(saved, /[\x00-\x08\x0b-\x1f\x7f]/);
  assert.deepEqual(errors, []);
  await context.close();
});

// The service worker's caches, once it has settled: no worker installing.
async function settledCaches(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    for (let wait = 0; registration.installing !== null && wait < 600; wait += 1) {
      await new Promise((waited) => setTimeout(waited, 100));
    }
    return { names: await caches.keys(), waiting: registration.waiting !== null };
  });
}

test('a service worker update with a file cut short is not installed: the old site plays on', async () => {
  const folders = await serveFolders({ '/sw/': site });
  const url = folders.url('/sw/');
  const newSite = (bytes) => Buffer.from(bytes.toString().replace(/const siteVersion = '[^']*'/,
    "const siteVersion = 'the-new-site'"));
  const context = await browser.createBrowserContext();
  let { page, errors } = await openPage(browser, { context });
  await page.goto(url);
  await waitFor(page, 'reading');
  await page.evaluate(() => navigator.serviceWorker.ready);
  const old = await settledCaches(page);
  assert.equal(old.names.length, 1);

  // A new build half uploaded: its tarnhold.wasm cut short, with status 200.
  folders.alter = (path, bytes) => {
    if (path.endsWith('/sw.js')) return newSite(bytes);
    return path.endsWith('/tarnhold.wasm') ? bytes.subarray(0, 30000) : bytes;
  };
  const halfway = await settledCaches(page);
  assert.deepEqual(halfway, { names: old.names, waiting: false }, 'the new worker was installed');
  for (let visit = 0; visit < 2; visit += 1) {
    await page.close();
    ({ page, errors } = await openPage(browser, { context }));
    await page.goto(url);
    await waitFor(page, 'reading');
    await submit(page, '2');
    await waitFor(page, 'reading');
    assert.deepEqual(errors, [], `visit ${visit + 1}`);
  }

  // The whole new site.
  folders.alter = (path, bytes) => (path.endsWith('/sw.js') ? newSite(bytes) : bytes);
  const whole = await settledCaches(page);
  assert.equal(whole.waiting, true, 'the whole new site is not installed');
  await page.close();
  ({ page, errors } = await openPage(browser, { context }));
  await page.goto(url);
  await waitFor(page, 'reading');
  await page.evaluate(async () => {
    for (let wait = 0; wait < 600; wait += 1) {
      const names = await caches.keys();
      if (names.length === 1 && names[0].endsWith(' the-new-site')) return;
      await new Promise((waited) => setTimeout(waited, 100));
    }
  });
  assert.match((await page.evaluate(() => caches.keys())).join(), /^[^,]* the-new-site$/);
  await submit(page, '2');
  await waitFor(page, 'reading');
  assert.deepEqual(errors, []);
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
    const folders = await serveFolders({ '/broken/': site });
    folders.alter = broken;
    folders.cacheControl = cacheControl;
    const { page, context } = await openPage(browser);
    await page.goto(folders.url('/broken/'));
    await waitFor(page, 'failed');
    assert.match(await notice(page), /^The game could not be loaded/, name);
    assert.ok(await page.$eval('#retry', (button) => !button.hidden && button.offsetHeight > 0), name);
    folders.alter = (path, bytes) => bytes;
    await Promise.all([page.waitForNavigation(), page.click('#retry')]);
    await waitFor(page, 'reading');
    assert.equal(await notice(page), '', name);
    await context.close();
    await folders.close();
  }
  // The page's own scripts not run: the page says so after a while.
  const folders = await serveFolders({ '/blocked/': site });
  folders.alter = (path, bytes) => (path.endsWith('/page.js') ? null : bytes);
  const { page, context } = await openPage(browser);
  await page.goto(folders.url('/blocked/'));
  await page.waitForFunction(() => {
    const stuck = document.getElementById('stuck');
    return stuck.offsetHeight > 0 && getComputedStyle(stuck).visibility === 'visible';
  }, { timeout: 60000 });
  assert.match(await page.$eval('#stuck', (stuck) => stuck.textContent), /has not started/);
  await context.close();
  await folders.close();
});

test('a game that stops on an error in play says so, and Try again brings it back', async () => {
  const { page, errors, context } = await openGame();
  await toCommandPrompt(page);
  const before = await transcript(page);
  await page.evaluate(() => localStorage.setItem('tarnhold-test-throw', '1'));
  await submit(page, 'v');
  await waitFor(page, 'failed');
  assert.match(await notice(page), /^The game stopped on an error/);
  await Promise.all([page.waitForNavigation(), page.click('#retry')]);
  await waitFor(page, 'reading');
  const shown = await transcript(page);
  assert.ok(shown.startsWith(`${before}v\n\nRESOURCE OVERVIEW`), JSON.stringify(shown.slice(before.length)));
  assert.ok(shown.endsWith(commandPrompt));
  assert.deepEqual(errors, []);
  await context.close();
});

test('no Content-Security-Policy violation in a whole game, offline, or on the rules page', async () => {
  const folders = await serveFolders({ '/csp/': site });
  const url = folders.url('/csp/');
  const { page, errors, context } = await openPage(browser);
  await page.goto(url);
  await waitFor(page, 'reading');
  // A score game of 100 turns, typed ahead with more than it needs: it ends
  // as the game takes what is left over for the last key.
  const turns = Array(150).fill('\np 5 y\nh 2 y\nb 1 y\nv\nz\n').join('');
  await paste(page, `2\n\n${turns}\n`);
  await waitFor(page, 'ended');
  assert.ok((await transcript(page)).includes('FINAL SCORE REPORT'));
  await page.evaluate(() => navigator.serviceWorker.ready);
  await settledCaches(page);
  await page.close();
  await folders.close();

  const { page: offline, errors: offlineErrors } = await openPage(browser, { context });
  await offline.setOfflineMode(true);
  await offline.goto(url);
  await waitFor(offline, 'ended');
  await offline.click('#again');
  await waitFor(offline, 'reading');
  await offline.click('header a');
  await offline.waitForSelector('#COMMANDS');
  await offline.goBack();
  await waitFor(offline, 'reading');
  assert.deepEqual(errors, []);
  assert.deepEqual(offlineErrors, []);
  await context.close();
});
