// The game played by ear, in the browser ORCA_ENGINE (firefox or chromium),
// with Orca reading the page: run by orca.sh, which starts Orca with its
// debug log at ORCA_LOG. Keys go to the browser's window as a player types
// them (xdotool), and what Orca spoke is read from its log: each reply once,
// without the echo and without a label before it, the question last, the
// overview not cell by cell; the keys that say things again told with the
// first question; and at the moments around the play (Play again, a game
// brought back, late or finished, the way back from the browser's toolbar)
// Orca in focus mode, so that the first key typed is an answer, and what it
// says true and said once. ORCA_GAME=whole plays a whole 100-turn game by
// ear instead, answer by answer. Every game here starts at the fixed clock
// of the native tests, so that its answers play the same game every time;
// what was said, per kind of answer, is reported beside what the console
// prints for the same answers (the game's own output, as the page shows
// it).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { serveSite } from './engine.mjs';
import { clockSeconds, paste, prompts } from './game.mjs';

const engineName = process.env.ORCA_ENGINE || 'firefox';
const orcaLog = process.env.ORCA_LOG;
const wholeGame = process.env.ORCA_GAME === 'whole';
let site;
let browser;
let page;
let profile;

// The page's clock stands at the native tests' own, so that the answers
// below play the same game every time, and as the native game plays them.
function fixClock(seconds) {
  const RealDate = Date;
  globalThis.Date = class extends RealDate {
    constructor(...when) {
      if (when.length === 0) super(seconds * 1000);
      else super(...when);
    }
    static now() {
      return seconds * 1000;
    }
  };
}

before(async () => {
  site = await serveSite(process.env.SITE_DIR);
  if (engineName === 'chromium') {
    profile = mkdtempSync(join(tmpdir(), 'tarnhold-orca-'));
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: false,
      args: ['--no-sandbox', '--force-renderer-accessibility', '--no-first-run', '--disable-gpu',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--window-position=0,0', '--window-size=1000,800', `--user-data-dir=${profile}`],
    });
  } else {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: false,
      // The page asks to keep its storage for good as the first game ends;
      // the player here has allowed it before, so that no prompt of the
      // browser's own takes the keys from the page.
      extraPrefsFirefox: {
        'accessibility.force_disabled': -1,
        'dom.storageManager.prompt.testing': true,
        'dom.storageManager.prompt.testing.allow': true,
      },
    });
  }
  [page] = await browser.pages();
  page ??= await browser.newPage();
  await page.evaluateOnNewDocument(fixClock, clockSeconds);
  // The browser's window has the focus, as it has when a player opens it.
  const pid = String(browser.process().pid);
  const windows = xdotool('search', '--sync', '--onlyvisible', '--pid', pid).split('\n');
  xdotool('windowfocus', '--sync', windows[windows.length - 1]);
  // In a browser just started, the page says its first question, unless
  // Orca is still busy with the address bar (Chromium's, at times), so it
  // is awaited but not required: each test hears its own page's first
  // question. The wait matters: without it, a Firefox just started at
  // times did not take the first answer typed.
  const from = logText().length;
  await page.goto(site.url);
  await page.waitForFunction(() => document.body.dataset.state === 'reading', { timeout: 60000 });
  await waitToHear(from, prompts.mode).catch(() => {});
  // A new window's keys go to its address bar; F6 gives them to the page,
  // which keeps them over the pages the test opens after it. (Typed into
  // the address bar faster than a player types, an address floods Orca,
  // which then drops what a page says.)
  await f6ToPage();
});

// F6 goes from the address bar towards the page, through the browser's
// other bars on the way, if any. What Orca says of each is left to the
// test: a reader busy with the bar it leaves may say it late, or not at
// all.
async function f6ToPage() {
  const hasFocus = () => page.evaluate(() => document.hasFocus());
  for (let presses = 0; presses < 4 && !await hasFocus(); presses += 1) {
    xdotool('key', 'F6');
    await page.waitForFunction(() => document.hasFocus(), { timeout: 5000, polling: 100 }).catch(() => {});
  }
  assert.ok(await hasFocus(), 'F6 did not give the keys to the page');
}

after(async () => {
  report();
  await browser?.close();
  await site?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

// What Orca spoke, an utterance each, since the log held `from` characters.
const logText = () => readFileSync(orcaLog, 'utf8');
function spokenSince(from) {
  return [...logText().slice(from).matchAll(/SPEECH OUTPUT: '([\s\S]*?)'(?: voice=\S+)? ?\{/g)]
    .map((found) => found[1])
    .filter((said) => said.trim() !== '');
}
const plain = (text) => text.replace(/\s+/g, ' ').trim();

// Waits until Orca has spoken something that includes the words, from the
// log's `from` characters on; fails after the limit.
async function waitToHear(from, words, timeout = 30000) {
  const started = Date.now();
  while (!spokenSince(from).some((said) => plain(said).includes(plain(words)))) {
    if (Date.now() - started > timeout) {
      assert.fail(`Orca did not say ${JSON.stringify(words)}; it said ${JSON.stringify(spokenSince(from))}`);
    }
    await new Promise((waited) => setTimeout(waited, 200));
  }
}

// Has the page say a marker of the test's own, in a live region of its
// own, and waits until Orca has spoken it: anything said twice or late for
// what came before the marker is said before it. Resolves to all Orca
// spoke before the marker. A region just made may not be known to Orca yet
// on a loaded machine: the marker is then set again, twice at most.
let markers = 0;
async function saidUpToMarker(from) {
  markers += 1;
  const marker = `Marker ${'abcdefghijklmnopqrstuvwxyz'[markers % 26]} of the test.`;
  for (let tries = 1; ; tries += 1) {
    await page.evaluate(async (text) => {
      let region = document.getElementById('test-marker');
      if (region === null) {
        region = document.createElement('div');
        region.id = 'test-marker';
        region.setAttribute('aria-live', 'polite');
        document.body.append(region);
      }
      region.textContent = '';
      await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
      region.textContent = text;
    }, marker);
    try {
      await waitToHear(from, marker, tries < 3 ? 10000 : 30000);
      break;
    } catch (error) {
      if (tries === 3) throw error;
    }
  }
  const said = spokenSince(from);
  const at = said.findIndex((utterance) => plain(utterance).includes(plain(marker)));
  // Orca may say what came late in the marker's own utterance.
  const before = plain(said[at]).slice(0, plain(said[at]).indexOf(plain(marker))).trim();
  return [...said.slice(0, at), ...(before === '' ? [] : [before])];
}

// Waits until Orca has spoken something that includes the words, then for
// the marker; resolves to all Orca spoke before the marker.
async function heard(from, words) {
  await waitToHear(from, words);
  return saidUpToMarker(from);
}

const xdotool = (...args) => execFileSync('xdotool', args).toString().trim();

// Keys as the player types them, to the window that has the focus.
function typeAnswer(text) {
  if (text !== '') xdotool('type', '--delay', '60', '--', text);
  xdotool('key', 'Return');
}

// Reloads the page as a player does, with F5, and resolves once the new
// page has loaded: until then the old one answers for it.
async function reloadByKey() {
  const loaded = page.waitForNavigation({ waitUntil: 'load', timeout: 60000 });
  xdotool('key', 'F5');
  await loaded;
}

// A new game: the site's storage emptied, then the game's page opened
// again. (No options in the address's fragment: a reader treats a page
// with one as a place within a page.)
async function openNewGame() {
  // What the page before it said, late, is said before this game's first.
  await saidUpToMarker(logText().length);
  await page.evaluate(() => {
    localStorage.clear();
    sessionStorage.clear();
  });
  const from = logText().length;
  await page.goto(site.url);
  return { from, game: await waitsAfter(0) };
}

// The page's state, once the game waits for the player, or has ended,
// after `written` characters of transcript.
async function waitsAfter(written, states = ['reading']) {
  await page.waitForFunction((length, wanted) => wanted.includes(document.body.dataset.state) &&
    document.getElementById('transcript').textContent.length > length, { timeout: 60000 }, written, states);
  return page.evaluate(() => {
    const shown = document.getElementById('transcript').textContent;
    return {
      state: document.body.dataset.state,
      kind: document.body.dataset.asked,
      written: shown.length,
      shown,
      question: shown.slice(shown.lastIndexOf('\n') + 1).trim(),
      reply: document.getElementById('announcer').textContent,
      cells: [...document.querySelectorAll('#transcript .cell')].map((cell) => cell.textContent.trim()),
      focus: document.activeElement.id,
    };
  });
}

// What every reply must sound like: once, whole, without a label or the
// echo, its question last, the overview's cells not one by one.
function checkReply(said, game, answer) {
  const label = said.filter((utterance) => /^The game\b/.test(utterance.trim()));
  assert.deepEqual(label, [], 'an utterance starts with the label');
  const withQuestion = said.filter((utterance) => plain(utterance).includes(game.question));
  assert.equal(withQuestion.length, 1, `the question said ${withQuestion.length} times: ${JSON.stringify(said)}`);
  const reply = plain(game.reply);
  const whole = said.filter((utterance) => plain(utterance) === reply);
  assert.equal(whole.length, 1, `the reply not said once, whole: ${JSON.stringify(said)}`);
  assert.ok(plain(said[said.length - 1]).endsWith(game.question), 'the question is not last');
  if (answer !== '') {
    assert.ok(!said.some((utterance) => utterance.trim().startsWith(`${answer} `)), 'the echo was said');
  }
  const cells = said.filter((utterance) => game.cells.includes(utterance.trim()));
  assert.deepEqual(cells, [], 'overview cells said one by one');
}

// What was said for each answer, beside what the console prints for it:
// { kind, said, printed }, the kind of answer the game asked for.
const measures = [];

// The seconds espeak-ng takes to say a text at its own rate (Orca's speech
// here), from the length of the sound it makes.
function secondsToSay(text) {
  if (text.trim() === '') return 0;
  const sound = execFileSync('espeak-ng', ['--stdout', '--stdin'], { input: text, maxBuffer: 1 << 28 });
  return (sound.length - 44) / (22050 * 2);
}

// Per kind of answer: how many, the characters and seconds Orca said, and
// the characters and seconds of what the console prints for the same
// answers (the page's transcript is the native game's output, byte for
// byte, as the browser tests check).
function report() {
  if (measures.length === 0) return;
  const kinds = new Map();
  for (const { kind, said, printed } of measures) {
    const row = kinds.get(kind) ?? { answers: 0, said: '', printed: '' };
    row.answers += 1;
    row.said += `${said}\n`;
    row.printed += printed;
    kinds.set(kind, row);
  }
  const lines = [`By ear in ${engineName}, per kind of answer: answers, characters and seconds said; the console's`];
  for (const [kind, row] of kinds) {
    lines.push([kind.padEnd(8), String(row.answers).padStart(4),
      String(row.said.length).padStart(8), secondsToSay(row.said).toFixed(1).padStart(8),
      String(row.printed.length).padStart(8), secondsToSay(row.printed).toFixed(1).padStart(8)].join(' '));
  }
  console.log(lines.join('\n'));
}

// Types an answer as a player does, at once, and checks that the game took
// it (Orca in browse mode would have taken the keys for its own commands)
// and that its reply was said as every reply is.
async function answerAtOnce(game, answer) {
  const from = logText().length;
  typeAnswer(answer);
  const next = await waitsAfter(game.written, ['reading', 'key']);
  assert.equal(next.shown.slice(game.written, game.written + answer.length + 1), `${answer}\n`,
    `the answer ${JSON.stringify(answer)} was not taken`);
  const said = await heard(from, next.question);
  // Orca left focus mode as the keys came (it does so when they stop it
  // reading the page out): the keys after these would be its commands.
  assert.ok(!said.some((utterance) => /^browse mode$/i.test(plain(utterance))),
    `Orca went to browse mode as ${JSON.stringify(answer)} was typed: ${JSON.stringify(said)}`);
  checkReply(said, next, answer);
  // Orca's log sets the lines of an utterance in by a margin of its own.
  const words = said.map((utterance) => utterance.replace(/\n\s+/g, '\n')).join('\n');
  measures.push({ kind: game.kind, said: words, printed: next.shown.slice(game.written + answer.length + 1) });
  return next;
}

// The answers of a score game that hunts every turn and lasts its 100
// turns at this clock: the mode, Enter to begin, then a turn's answers.
const turnAnswers = ['', 'h', '6', 'y', 'z'];
function huntingGame(turns) {
  return ['2', '', ...Array.from({ length: turns }, () => turnAnswers).flat()];
}
// A score game that only ends its turns, until its people are gone.
const idleTurn = ['', 'z'];

// Lines pasted as the game's answers, the way to a moment under test: the
// game takes them one by one, and its last reply is said.
async function pasteAnswers(game, lines, states = ['reading']) {
  await paste(page, `${lines.join('\n')}\n`);
  return waitsAfter(game.written, states);
}

// Plays idle turns until the game waits for its last key.
async function toLastKey(game) {
  let now = game;
  while (now.state !== 'key') now = await pasteAnswers(now, idleTurn, ['reading', 'key']);
  return now;
}

test(`the first turns by ear in ${engineName}: the keys told with the first question, each reply once, Alt+Q and Alt+R`,
  { skip: wholeGame }, async () => {
    let { from, game } = await openNewGame();
    const first = await heard(from, game.question);
    const keys = first.filter((utterance) => /Alt\+Q.*Alt\+R|Alt Q.*Alt R/i.test(plain(utterance)));
    assert.equal(keys.length, 1, `the keys not told once with the first question: ${JSON.stringify(first)}`);
    assert.ok(plain(first[first.length - 1]).endsWith(game.question), 'the question is not last');

    let overviewSaid = false;
    for (const answer of ['2', '']) {
      game = await answerAtOnce(game, answer);
      overviewSaid ||= game.reply.includes('Houses');
    }
    assert.ok(overviewSaid, 'the overview was not said in its reply');

    // The figures just drawn are the figures now; once answered, the
    // last overview is said to be of its turn, from before the answers.
    from = logText().length;
    xdotool('key', 'alt+r');
    const now = await heard(from, 'Houses');
    assert.ok(now.some((utterance) => /now, turn 1\b/.test(plain(utterance))), JSON.stringify(now));
    for (const answer of ['', 'b']) game = await answerAtOnce(game, answer);
    from = logText().length;
    xdotool('key', 'alt+r');
    const old = await heard(from, 'Houses');
    assert.ok(old.some((utterance) => /last overview, from turn 1\b/.test(plain(utterance))), JSON.stringify(old));
    assert.ok(!old.some((utterance) => /\bnow\b/.test(utterance)), JSON.stringify(old));

    // The question again, alone.
    from = logText().length;
    xdotool('key', 'alt+q');
    const again = await heard(from, game.question);
    assert.deepEqual(again.map(plain), [game.question]);

    // A reload says that the game was kept, and its question, not the
    // transcript; the keys told again; the next key typed is an answer.
    from = logText().length;
    await reloadByKey();
    await page.waitForFunction(() => document.getElementById('notice')?.textContent.includes('kept') &&
      document.body.dataset.state === 'reading', { timeout: 60000 });
    const reloaded = await heard(from, game.question);
    assert.ok(reloaded.some((utterance) => /kept/.test(utterance)), 'no word that the game was kept');
    assert.ok(reloaded.some((utterance) => /Alt\+Q.*Alt\+R|Alt Q.*Alt R/i.test(plain(utterance))),
      `the keys not told again: ${JSON.stringify(reloaded)}`);
    assert.ok(!reloaded.some((utterance) => /begin the game|for command menu/.test(utterance)),
      `the transcript was read: ${JSON.stringify(reloaded)}`);
    game = await waitsAfter(0);
    await answerAtOnce(game, '1');
  });

test(`the end in ${engineName}: said once and true, Play again the next stop for Tab, and the first key after it an answer`,
  { skip: wholeGame }, async () => {
    let { from, game } = await openNewGame();
    await heard(from, game.question);
    game = await pasteAnswers(game, ['2', '']);
    from = logText().length;
    game = await toLastKey(game);
    await heard(from, prompts.lastKey);

    // The last key: the end is said, not the final lines again.
    from = logText().length;
    xdotool('key', 'x');
    await waitsAfter(game.written, ['ended']);
    const ending = await heard(from, 'Play again');
    assert.ok(!ending.some((utterance) => utterance.includes(prompts.lastKey)),
      `the final lines said again: ${JSON.stringify(ending)}`);
    assert.equal(ending.filter((utterance) => utterance.includes('The game has ended.')).length, 1);
    await tabToPlayAgain();
    await backToTranscript();

    // Brought back finished: its final lines, that it has ended, Play
    // again; never that it goes on.
    from = logText().length;
    const reloadedAt = from;
    await reloadByKey();
    const finished = await waitsAfter(0, ['ended']);
    const back = await heard(from, 'Play again');
    const told = back.filter((utterance) => utterance.includes('The game has ended.'));
    assert.equal(told.length, 1, JSON.stringify(back));
    assert.ok(!told[0].includes(prompts.lastKey), `the prompt for the last key said: ${told[0]}`);
    assert.ok(!back.some((utterance) => /goes on|kept/.test(utterance)), JSON.stringify(back));
    assert.equal(finished.focus, 'transcript');

    // Play again, and an answer typed at once. Firefox may tell Orca of
    // the page as loaded before it tells it of the focus the page gave
    // while loading, and Orca then reads the page out from its top; the
    // first key stops it where it read, not where the focus is. Known and
    // reported: Play again is then reached by its own focus.
    if (engineName === 'firefox' && /WEB: Doing SayAll/.test(logText().slice(reloadedAt))) {
      console.log(`# ${engineName}: Orca read the finished game's page out as it loaded; Tab to Play again not tried`);
      const stopped = logText().length;
      xdotool('key', 'Escape'); // stops reading, silently
      await new Promise((waited) => setTimeout(waited, 500));
      await page.focus('#again');
      await heard(stopped, 'Play again');
    } else {
      await tabToPlayAgain();
    }
    from = logText().length;
    xdotool('key', 'Return');
    game = await waitsAfter(0);
    await heard(from, game.question);
    await answerAtOnce(game, '2');
  });

// Tab goes from the finished transcript to Play again, and Orca says it.
async function tabToPlayAgain() {
  const from = logText().length;
  xdotool('key', 'Tab');
  await heard(from, 'Play again');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
}

async function backToTranscript() {
  const from = logText().length;
  xdotool('key', 'shift+Tab');
  await heard(from, 'Transcript');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'transcript');
}

test(`a game brought back late in ${engineName}: after 20 turns a reload says the notice and the question, and the next key is an answer`,
  { skip: wholeGame }, async () => {
    let { from, game } = await openNewGame();
    await heard(from, game.question);
    game = await pasteAnswers(game, huntingGame(19));
    from = logText().length;
    await reloadByKey();
    await page.waitForFunction(() => document.getElementById('notice')?.textContent.includes('kept') &&
      document.body.dataset.state === 'reading', { timeout: 60000 });
    game = await waitsAfter(0);
    const reloaded = await heard(from, game.question);
    assert.ok(reloaded.some((utterance) => /kept/.test(utterance)), `no word that the game was kept: ${JSON.stringify(reloaded)}`);
    assert.ok(plain(reloaded[reloaded.length - 1]).endsWith(game.question), 'the question is not last');
    await answerAtOnce(game, '');
  });

test(`the way back from the toolbar in ${engineName}: the question said once, and the next key an answer`,
  { skip: wholeGame }, async () => {
    let { from, game } = await openNewGame();
    await heard(from, game.question);
    game = await answerAtOnce(game, '2');
    from = logText().length;
    xdotool('key', 'ctrl+l');
    await waitToHear(from, '');
    from = logText().length;
    await f6ToPage();
    const back = await heard(from, 'Your answer');
    const questions = back.filter((utterance) => plain(utterance).includes(game.question));
    assert.ok(questions.length <= 1, `the question said twice: ${JSON.stringify(back)}`);
    await answerAtOnce(game, '');
  });

// The whole game, answer by answer, to its end: ORCA_GAME=whole.
test(`a whole game by ear in ${engineName}`, { skip: !wholeGame }, async () => {
  let { from, game } = await openNewGame();
  await heard(from, game.question);
  for (const answer of huntingGame(100)) {
    game = await answerAtOnce(game, answer);
    if (game.state === 'key') break;
  }
  assert.equal(game.state, 'key', 'the game did not come to its end');
  from = logText().length;
  xdotool('key', 'x');
  await waitsAfter(game.written, ['ended']);
  const ending = await heard(from, 'Play again');
  assert.ok(!ending.some((utterance) => utterance.includes(prompts.lastKey)), JSON.stringify(ending));
});
