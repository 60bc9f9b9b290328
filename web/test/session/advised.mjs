// A whole score game of 100 turns played as the rules advise, an answer at
// a time as a phone's keys give them (a letter, a number, Y): planting as
// much as the workers allow each spring, houses before the people need
// them, wood cleared when it runs short, experiments whenever the ore
// allows, several small mining orders, the rest of the workers hunting. It
// reads the game's figures from its screen as a player would, and names the
// village when asked. For the
// tests and the bench: play(send, screen) answers through send(line),
// which resolves once the game asks again, and reads the screen's text
// from screen(); it resolves once the game waits for its last key. Or
// playAdvisedUnderNode, with the site's own game under node.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { createRecordStore } from '../../record.js';
import { createSession } from '../../session.js';

const prompts = Object.fromEntries(readFileSync(new URL('../../../tests/prompts.txt', import.meta.url), 'utf8')
  .split('\n').map((line) => /^(\w+) "(.*)"$/.exec(line)).filter(Boolean).map(([, name, text]) => [name, text]));

export async function playAdvisedGame(sendLine, screen) {
  const asks = (prompt) => screen().endsWith(prompt);
  // Whenever the settlement becomes a village, it is named.
  async function send(line) {
    await sendLine(line);
    if (asks(prompts.villageName)) {
      await sendLine('Bree');
    }
  }
  // A figure of the last resource overview, by its label.
  const figure = (label) => {
    const text = screen();
    const match = new RegExp(`${label}\\s+(-?\\d+)`).exec(text.slice(text.lastIndexOf('OVERVIEW')));
    return match ? Number(match[1]) : 0;
  };
  const available = () => Number(/There are (\d+) workers available\.\n[^\n]*$/.exec(screen())?.[1] ?? 0);
  // A command as a phone gives it: the letter, then its number, then Y.
  async function order(letter, count = 1) {
    await send(letter);
    if (!asks(prompts.confirm) && screen().endsWith('? ')) {
      await send(String(count));
    }
    if (asks(prompts.confirm)) {
      await send('y');
    }
  }
  await send('2');
  await send('');
  while (asks(prompts.menu)) {
    await send('');
    const text = screen();
    const spring = /SPRING/.test(text.slice(text.lastIndexOf('>>TURN')).split('\n')[0]);
    await send('v');
    const people = figure('PEOPLE  : Total');
    const houses = figure('Houses');
    const clear = figure('Clear');
    const forest = figure('Forest');
    if (figure('Ore') >= 200) await order('e');
    if (spring && available() >= 4) {
      await order('p', Math.max(1, Math.min(Math.floor(available() / 8), clear - houses - 2)));
    }
    if (people >= figure('Maximum') - 3 && figure('Wood') >= 50 && available() >= 5) await order('b');
    if (figure('Wood') < 100 && available() >= 4 && forest > 4) await order('c');
    for (let orders = 0; orders < 3 && available() >= 2; orders += 1) await order('m');
    if (available() > 0 && forest > 0) await order('h', Math.min(available(), forest));
    await send('z');
  }
  if (!asks(prompts.lastKey)) throw new Error(`the game did not come to its end: ${screen().slice(-200)}`);
}

// The same game played by the page's session under node, with the site's
// game (siteDir) and the clock reading given, its record kept in memory.
// Resolves to the game once its last key is pressed: { record, listing,
// text }, as session.game() and the screen have them.
export async function playAdvisedUnderNode(siteDir, clock = 1e12) {
  const createGame = createRequire(import.meta.url)(join(resolve(siteDir), 'tarnhold.js'));
  const gameCode = WebAssembly.compile(readFileSync(join(siteDir, 'tarnhold.wasm')));
  const items = new Map();
  const storage = {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => items.set(key, String(value)),
    removeItem: (key) => items.delete(key),
    key: (at) => [...items.keys()][at] ?? null,
    get length() {
      return items.size;
    },
  };
  let text = '';
  let waiting = null;
  const view = new Proxy({
    start: () => {
      text = '';
    },
    output: (written) => {
      text += written;
    },
    echo: (line) => {
      text += `${line}\n`;
    },
    phase: (phase) => {
      if (['reading', 'key', 'ended', 'failed'].includes(phase)) waiting?.(phase);
    },
  }, { get: (calls, name) => calls[name] ?? (() => {}) });
  const store = createRecordStore({ local: () => storage, session: () => null, locks: null, folder: '/' });
  const session = createSession({ view, store, build: 'advised', createGame, gameCode });
  const asked = () => new Promise((settle) => {
    waiting = settle;
  });
  const realNow = Date.now;
  Date.now = () => clock;
  let first;
  try {
    first = asked();
    await session.start();
  } finally {
    Date.now = realNow;
  }
  await first;
  const send = async (line) => {
    const next = asked();
    session.send([line]);
    if (await next === 'failed') throw new Error('the game failed');
  };
  await playAdvisedGame(send, () => text);
  await send('x');
  return { ...session.game(), text };
}
