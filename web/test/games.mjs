// What the browser tests do with a player's games, in a tab of engine.mjs:
// the Games panel, the files it saves and the files Open game is given,
// Your games as listed, the page watching a game, and another version of
// the site. The game's own moves are game.mjs's.
import assert from 'node:assert/strict';
import { waitUntil } from './engine.mjs';
import { until } from './game.mjs';

export async function openPanel(tab) {
  await tab.click('#games-button');
  await until(tab, () => document.getElementById('games').open);
}

// Runs act(), which makes the page save a file, and resolves to the file:
// { name, text }. The download itself is cancelled, and its bytes read in
// the page, in every engine alike: from the file the page made its link
// to, as the page's own policy lets no script fetch a link to a file.
export async function savedFile(tab, act) {
  await tab.evaluate(() => {
    window.tarnholdTestSaved = null;
    const made = new Map();
    const makeLink = URL.createObjectURL;
    URL.createObjectURL = (file) => {
      const link = makeLink(file);
      made.set(link, file);
      return link;
    };
    const cancel = (event) => {
      const link = event.target;
      if (link instanceof HTMLAnchorElement && link.download && made.has(link.href)) {
        event.preventDefault();
        document.removeEventListener('click', cancel, true);
        URL.createObjectURL = makeLink;
        made.get(link.href).text().then((text) => {
          window.tarnholdTestSaved = { name: link.download, text };
        });
      }
    };
    document.addEventListener('click', cancel, true);
  });
  await act();
  return waitUntil(() => tab.evaluate(() => window.tarnholdTestSaved), 'a file saved');
}

// Gives Open game the file, as a player picking it would.
export async function openFile(tab, name, text) {
  await tab.evaluate((fileName, content) => {
    const input = document.getElementById('game-file');
    const files = new DataTransfer();
    files.items.add(new File([content], fileName, { type: 'application/json' }));
    input.files = files.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, name, text);
}

// Your games as the open panel lists them: each one's words, whether it is
// the best score, and its buttons.
export const yourGames = (tab) => tab.evaluate(() => [...document.querySelectorAll('#your-games li')]
  .filter((item) => !item.classList.contains('none'))
  .map((item) => ({
    text: item.querySelector('p').textContent,
    best: item.classList.contains('best'),
    buttons: [...item.querySelectorAll('button')].map((button) => button.textContent),
  })));

// Clicks the button of that label of the game listed at that place.
export async function clickGameButton(tab, at, label) {
  await tab.evaluate((place, name) => {
    const item = document.querySelectorAll('#your-games li')[place];
    const button = [...item.querySelectorAll('button')].find((found) => found.textContent === name);
    button.dataset.testClick = '';
    button.addEventListener('click', () => delete button.dataset.testClick, { capture: true, once: true });
  }, at, label);
  // The click may load another page (Watch): nothing is asked of this one
  // after it.
  await tab.click('[data-test-click]');
}

// Waits until the page watching a game has shown it, or refused it, and
// resolves to which ('ready' or 'refused').
export async function watching(tab) {
  await until(tab, () => ['ready', 'refused'].includes(document.body.dataset.watch), [], 60000);
  return tab.evaluate(() => document.body.dataset.watch);
}

// Where the watcher is, as the page says it.
export const watchPlace = (tab) => tab.evaluate(() => document.getElementById('watch-place').textContent);
// What the announcer says last.
export const announced = (tab) => tab.evaluate(() => document.getElementById('announcer').textContent);

// Waits until the transcript, drawn, is the text given.
export async function shows(tab, text, what) {
  try {
    await until(tab, (wanted) => document.getElementById('transcript').textContent === wanted, [text], 30000);
  } catch {
    const shown = await tab.evaluate(() => document.getElementById('transcript').textContent);
    assert.equal(shown.slice(-300), text.slice(-300), what);
    assert.equal(shown.length, text.length, what);
  }
}

// page.js as another build would have it: the build stamped in it, the
// one string of sixteen hexadecimal digits in the page's script, renamed.
export function withBuild(bytes, buildName) {
  const text = bytes.toString();
  const stamped = text.match(/(["'`])[0-9a-f]{16}\1/g);
  assert.equal(stamped?.length, 1, 'no one build stamped in page.js');
  return Buffer.from(text.replace(stamped[0], JSON.stringify(buildName)));
}

// Another version of the game: page.js names another build, and the game
// itself may write a line of its own otherwise.
export function newVersion(buildName, changed) {
  return (path, bytes) => {
    if (path.endsWith('/page.js')) {
      return withBuild(bytes, buildName);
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
