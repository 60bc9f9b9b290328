// The game's behaviour in the engine named by ENGINE (chromium, firefox or
// webkit; chromium if unset), through engine.mjs, so that every engine a
// player may have runs the same tests: the page must show what a terminal
// shows, byte for byte, keep the game across reloads and tabs, play offline,
// and meet no console error, page error or CSP violation.
//
// Environment: ENGINE, SITE_DIR (the built site, which the tests serve),
// NODE_GAME (the same WebAssembly game for node), NATIVE_GAME; each engine's
// own in engines/NAME.mjs.
//
// Every test opens a context of its own, with storage of its own, so that
// no test resumes another's game. Whole games are typed ahead, as one line;
// lines go one at a time only where that is what is tested.
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { launchEngine, serveSite, waitUntil } from './engine.mjs';
import { finalLines, listeningHelp, replyText, spoken } from '../announce.js';
import {
  ahead, answered, asked, clockSeconds, endTurnsToLastKey, endedText, focused, inputHandled, keptRecord, lineValue, linesToLastKey, notice,
  paste, prompts, recordKeys, runNode, state, submitAndWait, submitEach, toCommandPrompt, toLastKey, transcript,
  until, waitFor, withoutEchoes,
} from './game.mjs';

const engineName = process.env.ENGINE || 'chromium';
let engine;
let site;

before(async () => {
  site = await serveSite(process.env.SITE_DIR);
  engine = await launchEngine(engineName);
  console.log(`# ${engineName} ${engine.version}`);
});

after(async () => {
  await engine?.close();
  await site?.close();
});

// The contexts a test opened: one that fails leaves them open, and WebKit
// opens no other while one is.
const opened = new Set();

afterEach(async () => {
  for (const context of opened) await context.close();
});

// A context of its own, closed once however often it is closed.
async function newContext() {
  const context = await engine.newContext();
  let closing = null;
  const own = {
    ...context,
    close() {
      opened.delete(own);
      closing ??= context.close();
      return closing;
    },
  };
  opened.add(own);
  return own;
}

// A tab in a context of its own, or in the context given.
async function openTab({ context } = {}) {
  const inContext = context ?? (await newContext());
  return { tab: await inContext.newTab(), context: inContext };
}

// A fresh tab with the game loaded and waiting for a line.
async function openGame({ context, url = site.url, ...options } = {}) {
  const opened = await openTab({ context });
  await opened.tab.goto(url, options);
  await waitFor(opened.tab, 'reading');
  return opened;
}

async function noErrors(...tabs) {
  for (const tab of tabs) assert.deepEqual(await tab.errors(), []);
}

// Each prompt with the kind of answer the page is told the game waits for,
// which picks the keys a touch screen shows.
test('the first turn of score mode, typed key by key, shows what the native game shows at a terminal', async () => {
  const { tab, context } = await openGame();
  const answers = [
    [prompts.mode, '2', 'number'],
    [prompts.begin, '', 'enter'],
    [prompts.menu, '', 'enter'],
  ];
  for (const [prompt, answer, kind] of answers) {
    assert.ok((await transcript(tab)).endsWith(prompt), `no prompt ${prompt}`);
    assert.equal(await asked(tab), kind, prompt);
    await submitAndWait(tab, answer, { typed: true });
  }
  assert.equal(await asked(tab), 'letter', 'the command prompt');
  assert.equal(await focused(tab), 'line');

  // A terminal shows each answer, then a line end, right after its prompt.
  const native = spawnSync(process.env.NATIVE_GAME, { input: '2\n\n\n' }).stdout.toString();
  let expected = native.slice(0, native.indexOf(prompts.command) + prompts.command.length);
  let from = 0;
  for (const [prompt, answer] of answers) {
    const at = expected.indexOf(prompt, from) + prompt.length;
    expected = expected.slice(0, at) + answer + '\n' + expected.slice(at);
    from = at + answer.length + 1;
  }
  assert.equal(await transcript(tab), expected);
  await noErrors(tab);
  await context.close();
});

// Keys pressed as soon as the page has loaded, before the game asks, are
// typed into the answer line, a kept game's as a new one's.
test('the answer line has the focus once the page has loaded: keys pressed at once are the answer', async () => {
  const { tab, context } = await openTab();
  for (const [load, at] of [['open', prompts.mode], ['reload', prompts.begin]]) {
    await (load === 'open' ? tab.goto(site.url) : tab.reload());
    await tab.press('2');
    await waitFor(tab, 'reading');
    assert.equal(await focused(tab), 'line', load);
    assert.equal(await lineValue(tab), '2', load);
    await answered(tab, () => tab.press('Enter'));
    const shown = await transcript(tab);
    assert.equal(shown.slice(shown.indexOf(at) + at.length, shown.indexOf(at) + at.length + 2), '2\n', load);
  }
  await noErrors(tab);
  await context.close();
});

// A score game of 100 turns that hunts, plants, builds and ends its turns.
function scoreGameLines() {
  const lines = ['2', ''];
  for (let turn = 0; turn < 150; turn += 1) {
    lines.push('', 'p 5 y', 'h 2 y', 'b 1 y', 'v', 'z');
  }
  return lines;
}

test('a whole game in the page writes what the same game writes under node; then Play again', async () => {
  const { tab, context } = await openGame({ clock: clockSeconds });
  const line = ahead(linesToLastKey(scoreGameLines()));
  const at = await submitAndWait(tab, line);
  assert.equal(await state(tab), 'key');
  const output = withoutEchoes(await transcript(tab), [{ at, line }]);
  assert.ok(output.includes('FINAL SCORE REPORT'), 'the game did not reach its end');
  assert.ok(output.endsWith(prompts.lastKey));
  assert.equal(output + '\n', runNode(line + '\n'));

  await tab.press('x');
  await waitFor(tab, 'ended');
  assert.ok((await transcript(tab)).endsWith(endedText));
  assert.deepEqual(await tab.evaluate(() => ({
    again: !document.getElementById('again').hidden && document.getElementById('again').offsetHeight > 0,
    answer: document.getElementById('answer').offsetHeight,
  })), { again: true, answer: 0 }, 'no Play again, or the input line stays');
  await tab.click('#again');
  await waitFor(tab, 'reading');
  const fresh = await transcript(tab);
  assert.ok(fresh.startsWith('>>TARNHOLD\n') && fresh.endsWith(prompts.mode));
  assert.equal(await focused(tab), 'line');
  await noErrors(tab);
  await context.close();
});

test('lines typed ahead play as if typed one by one, and Up and Down recall them', async () => {
  const lines = ['2', '', '', 'b', '1', 'y', 'h 2 y', 'z', '', 'z', '', 'v'];
  const games = [];
  const { tab: typedAhead, context: otherContext } = await openGame({ clock: clockSeconds });
  const line = ahead(lines);
  const at = await submitAndWait(typedAhead, line);
  games.push(withoutEchoes(await transcript(typedAhead), [{ at, line }]));
  await noErrors(typedAhead);
  await otherContext.close();

  const { tab, context } = await openGame({ clock: clockSeconds });
  const echoes = await submitEach(tab, lines, { typed: true });
  games.push(withoutEchoes(await transcript(tab), echoes));
  assert.ok(games[0].includes('Building complete.'));
  assert.ok(games[0].includes('>>TURN 3 : AUTUMN, YEAR 1'));
  assert.equal(games[1], games[0]);

  // Blank lines and repeats are not recalled.
  await tab.press('ArrowUp');
  assert.equal(await lineValue(tab), 'v');
  await tab.press('ArrowUp');
  assert.equal(await lineValue(tab), 'z');
  await tab.press('ArrowUp');
  assert.equal(await lineValue(tab), 'h 2 y');
  await tab.press('ArrowDown');
  await tab.press('ArrowDown');
  assert.equal(await lineValue(tab), 'v');
  await tab.press('ArrowDown');
  assert.equal(await lineValue(tab), '');
  await tab.press('ArrowUp');
  const before = await transcript(tab);
  await tab.press('Enter');
  await until(tab, (length) => document.getElementById('transcript').textContent.length > length &&
    document.body.dataset.state === 'reading', [before.length]);
  // V again shows the overview again.
  const view = before.slice(echoes[echoes.length - 1].at + 2);
  assert.ok(view.includes('RESOURCE OVERVIEW'));
  assert.equal(await transcript(tab), `${before}v\n${view}`);
  await noErrors(tab);
  await context.close();
});

test('Ctrl-D on an empty line ends the input as at a console, when pressed twice in a row', async () => {
  const { tab, context } = await openGame();
  const hint = () => tab.evaluate(() => document.getElementById('hint').textContent);
  await tab.evaluate(() => document.getElementById('line').focus());
  const before = await transcript(tab);
  // The first press says how, beside the answer line; another key between
  // the two takes it back.
  for (const between of ['ArrowUp', null]) {
    await tab.press('d', { control: true });
    assert.match(await hint(), /Ctrl\+D again/);
    assert.equal(await state(tab), 'reading');
    if (between !== null) {
      await tab.press(between);
      assert.equal(await hint(), '');
    }
  }
  assert.equal(await transcript(tab), before);
  await tab.press('d', { control: true });
  await waitFor(tab, 'ended');
  assert.equal(await hint(), '');
  const shown = await transcript(tab);
  assert.ok(
    shown.endsWith(`${prompts.mode}\nThe input has ended.\nThe game has ended.\n`),
    `ends with ${JSON.stringify(shown.slice(-80))}`,
  );
  assert.ok(await tab.evaluate(() => !document.getElementById('again').hidden));
  await noErrors(tab);
  await context.close();
});

// A score game that views its figures often: some 13,000 lines, past the
// scrollback bound of 11,000 twice.
function viewingGameLines() {
  const lines = ['2', ''];
  for (let turn = 0; turn < 100; turn += 1) lines.push('', 'v', 'h', '2', 'y', ...Array(7).fill('v'), 'z');
  return lines;
}

// Answers each line in the page once the game asks for it, as a player
// does: never typed ahead. The answer goes in a task after the page says
// that the game waits, whatever the pace of the browser's frames or timers
// (a browser on a loaded machine, or in a window it deems out of sight,
// draws a frame or runs a timer a second or more apart): the transcript is
// drawn as frames come, and checked once all is drawn. Sets
// window.tarnholdPaced to 'done' when all are answered and the game asks
// again or waits for its last key, or to what went wrong.
function answerPaced(lines) {
  const line = document.getElementById('line');
  const waiting = () => ['reading', 'key', 'ended', 'failed'].includes(document.body.dataset.state);
  const nextTask = () => new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => done();
    channel.port2.postMessage(null);
  });
  const asking = () => new Promise((done) => {
    const watch = new MutationObserver(() => {
      if (waiting()) {
        watch.disconnect();
        nextTask().then(() => done(document.body.dataset.state));
      }
    });
    watch.observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
    if (waiting()) {
      watch.disconnect();
      nextTask().then(() => done(document.body.dataset.state));
    }
  });
  window.tarnholdPaced = 'answering';
  (async () => {
    for (const [at, text] of lines.entries()) {
      const state = await asking();
      if (state !== 'reading') {
        window.tarnholdPaced = `the game is ${state} before line ${at}`;
        return;
      }
      line.value = text;
      line.form.requestSubmit();
      // The page takes the line at once and runs the game.
      if (document.body.dataset.state === 'reading') {
        window.tarnholdPaced = `line ${at} was not taken`;
        return;
      }
    }
    await asking();
    window.tarnholdPaced = 'done';
  })();
}

// The transcript a terminal with the page's scrollback shows for the game's
// output with the lines echoed where the game read them: the first ones where
// given ({ at, line }), each later one at the end of the next question (each
// of those lines makes the game ask anew); the oldest lines go a thousand at
// a time once more than 11,000 are written.
function scrolledBack(output, placed, lines) {
  const questions = Object.values(prompts);
  let text = '';
  let from = 0;
  const echo = (at, line) => {
    text += output.slice(from, at) + line + '\n';
    from = at;
  };
  for (const { at, line } of placed) echo(at, line);
  for (const line of lines) {
    const next = Math.min(...questions.map((question) => {
      const at = output.indexOf(question, from);
      return at === -1 ? Infinity : at + question.length;
    }));
    echo(next, line);
  }
  text += output.slice(from);
  const written = text.split('\n').length - 1;
  const dropped = written < 11000 ? 0 : Math.floor((written - 10000) / 1000) * 1000;
  let start = 0;
  for (let left = dropped; left > 0; left -= 1) start = text.indexOf('\n', start) + 1;
  return { text: text.slice(start), dropped };
}

test('a long game answered one question at a time keeps answering past the scrollback, and a reload shows the same', async () => {
  const lines = linesToLastKey(viewingGameLines());
  // Most of the game typed ahead, the last 300 answers paced, over two
  // trims of the scrollback.
  const typed = ahead(lines.slice(0, lines.length - 300));
  const paced = lines.slice(lines.length - 300);
  const { tab, context } = await openGame({ clock: clockSeconds });
  await submitAndWait(tab, typed);
  assert.equal(await state(tab), 'reading');
  await tab.evaluate(answerPaced, paced);
  await until(tab, () => window.tarnholdPaced !== 'answering', [], 240000);
  assert.equal(await tab.evaluate(() => window.tarnholdPaced), 'done');
  assert.equal(await state(tab), 'key');

  const output = runNode([typed, ...paced].map((text) => `${text}\n`).join('')).slice(0, -1);
  const { record } = await keptRecord(tab);
  assert.deepEqual(record.lines, [typed, ...paced]);
  // The typed line answers the mode's question; the first paced line is
  // read where the game's input of the typed line alone ends.
  const afterTyped = runNode(`${typed}\n`).length - '\nThe input has ended.\n'.length;
  const expected = scrolledBack(output, [
    { at: output.indexOf(prompts.mode) + prompts.mode.length, line: typed },
    { at: afterTyped, line: paced[0] },
  ], paced.slice(1));
  assert.ok(expected.dropped >= 2000, `only ${expected.dropped} lines dropped`);
  const shown = await transcript(tab);
  assert.ok(shown === expected.text, `the transcript differs from line ${
    shown.slice(0, [...shown].findIndex((character, at) => character !== expected.text[at])).split('\n').length}`);

  await tab.reload();
  await waitFor(tab, 'key');
  assert.ok((await transcript(tab)) === expected.text, 'the replay shows another transcript');
  await noErrors(tab);
  await context.close();
});

test('a direction control in an answer cannot reorder its line, and the text keeps its bytes', async () => {
  const { tab, context } = await openGame();
  await toCommandPrompt(tab);
  const before = await transcript(tab);
  const answer = 'v \u202eCD\u202a';
  await submitAndWait(tab, answer);
  const shown = await transcript(tab);
  assert.ok(shown.startsWith(`${before}${answer}\n`), 'the answer is not echoed as it was typed');
  // Where C and D stand on the screen: left to right, as the override that
  // comes before them no longer reaches them.
  const [c, d] = await tab.evaluate((at) => {
    const texts = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
    let seen = 0;
    const boxes = [];
    while (texts.nextNode() && boxes.length < 2) {
      const node = texts.currentNode;
      for (let offset = 0; offset < node.data.length && boxes.length < 2; offset += 1) {
        if (seen + offset >= at) {
          const range = document.createRange();
          range.setStart(node, offset);
          range.setEnd(node, offset + 1);
          boxes.push(range.getBoundingClientRect().left);
        }
      }
      seen += node.data.length;
    }
    return boxes;
  }, before.length + answer.indexOf('CD'));
  assert.ok(c < d, `C at ${c}, D at ${d}: the line was reordered`);
  // A copy of the whole transcript holds the text as it is, lines out of
  // view included: the page's own copy, by a copy event as the browser's
  // Copy makes it (Firefox drops the data given to one a script makes, so
  // it is handed the data as the browser's own carries it).
  const copied = await tab.evaluate(() => {
    window.getSelection().selectAllChildren(document.getElementById('transcript'));
    const data = new DataTransfer();
    const event = new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true });
    if (event.clipboardData !== data) Object.defineProperty(event, 'clipboardData', { value: data });
    document.getElementById('transcript').dispatchEvent(event);
    window.getSelection().removeAllRanges();
    return data.getData('text/plain');
  });
  assert.equal(copied, shown);
  await noErrors(tab);
  await context.close();
});

// A score game that builds, hunts and ends its turns, in three parts.
function keptGameLines() {
  const lines = ['2', ''];
  for (let turn = 0; turn < 100; turn += 1) lines.push('', turn % 4 === 0 ? 'p 5 y' : 'h 2 y', 'v', 'z');
  return lines;
}

test('a game is kept across a reload and a closed and reopened tab, and plays on as the same game', async () => {
  const lines = keptGameLines();
  const used = linesToLastKey(lines);
  const parts = [ahead(used.slice(0, 40)), ahead(used.slice(40, 150)), ahead(used.slice(150))];
  const echoes = [];
  const { tab, context } = await openGame({ clock: clockSeconds });
  echoes.push({ at: await submitAndWait(tab, parts[0]), line: parts[0] });
  const before = await transcript(tab);

  // The clock has moved on by a day: the game must not notice.
  await tab.reload({ clock: clockSeconds + 86400 });
  await waitFor(tab, 'reading');
  assert.equal(await transcript(tab), before, 'the transcript changed on a reload');
  assert.ok((await notice(tab)).length > 0, 'no notice of the kept game');
  await tab.evaluate(() => document.getElementById('line').focus());
  await tab.press('ArrowUp');
  assert.equal(await lineValue(tab), parts[0]);
  echoes.push({ at: await submitAndWait(tab, parts[1]), line: parts[1] });
  const middle = await transcript(tab);
  await noErrors(tab);
  await tab.close();

  // Another tab, another day.
  const { tab: again } = await openTab({ context });
  await again.goto(site.url, { clock: clockSeconds + 2 * 86400 });
  await waitFor(again, 'reading');
  assert.equal(await transcript(again), middle, 'the transcript changed in a new tab');
  echoes.push({ at: await submitAndWait(again, parts[2]), line: parts[2] });
  assert.equal(await state(again), 'key');
  const output = withoutEchoes(await transcript(again), echoes);
  assert.ok(output.includes('FINAL SCORE REPORT'), 'the game did not reach its end');
  assert.equal(output + '\n', runNode(parts.map((part) => part + '\n').join('')));
  assert.equal((await recordKeys(again)).length, 1);
  await again.press('x');
  await waitFor(again, 'ended');
  assert.equal((await recordKeys(again)).length, 1, 'the finished game is not kept');
  await noErrors(again);
  await context.close();
});

test('two tabs play two games at once and keep each its own record', async () => {
  const { tab: first, context } = await openGame();
  const fresh = await transcript(first);
  await toCommandPrompt(first);
  // A second tab while the first plays: a new game, not the first one's.
  const { tab: second } = await openTab({ context });
  await second.goto(site.url);
  await waitFor(second, 'reading');
  assert.equal(await transcript(second), fresh);
  await submitAndWait(second, '1');
  const secondShown = await transcript(second);
  await submitAndWait(first, 'v');
  assert.equal((await recordKeys(first)).length, 2);
  const shown = [await transcript(first), secondShown];
  assert.notEqual(shown[0], shown[1]);
  for (const [at, tab] of [first, second].entries()) {
    await tab.reload();
    await waitFor(tab, 'reading');
    assert.equal(await transcript(tab), shown[at], `tab ${at + 1} lost its game`);
  }
  await noErrors(first, second);
  await context.close();
});

// The other ways a record can be damaged are the record's own unit tests';
// this one shows only in a replay, against the game's real output.
test('a record whose lines lie past the game\'s questions is dropped and a new game starts with a notice', async () => {
  const { tab, context } = await openGame();
  const fresh = await transcript(tab);
  await toCommandPrompt(tab);
  await tab.evaluate(() => {
    const key = Object.keys(localStorage).find((stored) => stored.startsWith('tarnhold-game-'));
    const record = JSON.parse(localStorage.getItem(key));
    record.asks = record.asks.map((ask) => ask + 1000);
    localStorage.setItem(key, JSON.stringify(record));
  });
  await tab.reload();
  await waitFor(tab, 'reading');
  assert.equal(await transcript(tab), fresh, 'no fresh game');
  const said = await notice(tab);
  assert.ok(said.length > 0 && !said.includes('\n'), `notice ${JSON.stringify(said)}`);
  assert.equal((await recordKeys(tab)).length, 0, 'the damaged record is kept');
  // The new game is kept in its turn.
  await submitAndWait(tab, '2');
  assert.equal((await recordKeys(tab)).length, 1);
  await noErrors(tab);
  await context.close();
});

test('where storage is refused the game goes on unsaved and the page says so once', async () => {
  const { tab, context } = await openGame({ refuseStorage: true });
  const fresh = await transcript(tab);
  await submitAndWait(tab, '2');
  assert.ok((await notice(tab)).length > 0, 'nothing said');
  for (const line of ['', '', 'v']) {
    await submitAndWait(tab, line);
    assert.equal(await notice(tab), '', 'said again');
  }
  assert.ok((await transcript(tab)).includes('RESOURCE OVERVIEW'));
  await tab.reload();
  await waitFor(tab, 'reading');
  assert.equal(await transcript(tab), fresh);
  await noErrors(tab);
  await context.close();
});

test('a paste sends each line it holds as an answer, as if typed one by one; the rest stays in the line', async () => {
  const typed = await openGame({ clock: clockSeconds });
  await submitEach(typed.tab, ['2', '', '', 'v']);
  const oneByOne = { transcript: await transcript(typed.tab), record: (await keptRecord(typed.tab)).record };
  await typed.context.close();

  const { tab, context } = await openGame({ clock: clockSeconds });
  // Line ends of every kind, an empty line, and a part with no line end.
  await paste(tab, '2\r\n\n\rv\nb 1');
  assert.equal(await lineValue(tab), 'b 1');
  await until(tab, (question) => document.body.dataset.state === 'reading' &&
    document.getElementById('transcript').textContent.endsWith(question), [prompts.command]);
  // Each line is echoed where the game read it, and kept as if typed then.
  assert.equal(await transcript(tab), oneByOne.transcript);
  assert.deepEqual((await keptRecord(tab)).record, oneByOne.record);
  assert.equal(await lineValue(tab), 'b 1');
  await tab.press('Enter');
  await waitFor(tab, 'reading');
  assert.ok((await transcript(tab)).includes(`${prompts.command}b 1\n`));
  await noErrors(tab);
  await context.close();
});

test('a reload in the middle of a long paste loses nothing: the lines not yet given are kept and played after', async () => {
  const pasted = Array(20000).fill('v');
  const { tab, context } = await openGame({ clock: clockSeconds });
  await toCommandPrompt(tab);
  await paste(tab, `${pasted.join('\n')}\n`);
  // The record kept meanwhile holds lines given and lines still to give.
  await until(tab, () => {
    const key = Object.keys(localStorage).find((stored) => stored.startsWith('tarnhold-game-'));
    return JSON.parse(localStorage.getItem(key)).pending?.length > 0;
  });
  await tab.reload();
  await waitFor(tab, 'reading');
  const { record } = await keptRecord(tab);
  assert.deepEqual(record.lines, ['2', '', '', ...pasted]);
  assert.equal(record.pending, undefined);
  // Each V answers the command question after the one before.
  const asked = record.asks.slice(3);
  assert.ok(asked.every((ask, at) => ask === asked[0] + at), 'a line given at another question');
  assert.ok((await transcript(tab)).endsWith(prompts.command));
  assert.match(await notice(tab), /kept/);
  await noErrors(tab);
  await context.close();
});

// Score mode, ending every turn, to the end of the game.
function endingTurns() {
  const lines = ['2', ''];
  for (let turn = 0; turn < 100; turn += 1) lines.push('', 'z');
  return linesToLastKey(lines);
}

test('a finished game stays until Play again, across a reload or a new tab; then a fresh game', async () => {
  const endings = [
    // The first Enter is the last key; the second, once the game has
    // ended, must not start a game.
    ['two Enter presses at the end', 'reload', async (tab) => {
      await toLastKey(tab);
      assert.equal(await asked(tab), 'key');
      await tab.press('Enter');
      await waitFor(tab, 'ended');
      await tab.press('Enter');
    }],
    // A line sent by the answer form with no key event (as a script, an
    // assistive tool or a form filler sends it) is the last key; a line
    // sent after the end is no one's.
    ['a line sent by the form alone, then an empty one', 'reload', async (tab) => {
      await toLastKey(tab);
      const sendByForm = (text) => tab.evaluate((value) => {
        const line = document.getElementById('line');
        line.value = value;
        line.form.requestSubmit();
      }, text);
      await sendByForm('z');
      await waitFor(tab, 'ended');
      await sendByForm('');
    }],
    // The first line past the end is the last key, as at a terminal; the
    // rest are dropped.
    ['forty lines pasted past the end', 'new tab', async (tab) => {
      await paste(tab, `${[...endingTurns(), ...Array(40).fill('z')].join('\n')}\n`);
    }],
  ];
  for (const [name, where, end] of endings) {
    const { tab, context } = await openGame({ clock: clockSeconds });
    const fresh = await transcript(tab);
    await end(tab);
    await waitFor(tab, 'ended');
    // A key taken wrongly would have started another game by the time a
    // key pressed after it is seen.
    await inputHandled(tab);
    const final = await transcript(tab);
    assert.ok(final.endsWith(endedText), `${name}: ${JSON.stringify(final.slice(-100))}`);
    assert.ok(final.includes('Game over.'), name);
    assert.equal(await state(tab), 'ended', name);
    // Play again does not take the focus: the final transcript has it.
    assert.equal(await focused(tab), 'transcript', name);
    assert.ok(await tab.evaluate(() => !document.getElementById('again').hidden), name);

    let shown = tab;
    if (where === 'reload') {
      await tab.reload();
    } else {
      await noErrors(tab);
      await tab.close();
      ({ tab: shown } = await openTab({ context }));
      await shown.goto(site.url);
    }
    await waitFor(shown, 'ended');
    assert.equal(await transcript(shown), final, `${name}: the finished game changed in a ${where}`);
    assert.equal(await notice(shown), '', name);
    await shown.click('#again');
    await waitFor(shown, 'reading');
    assert.equal(await transcript(shown), fresh, `${name}: something typed reached the next game`);
    assert.equal(await focused(shown), 'line', name);
    assert.equal((await recordKeys(shown)).length, 0, `${name}: the finished game's record stays`);
    await shown.reload();
    await waitFor(shown, 'reading');
    assert.equal(await transcript(shown), fresh, name);
    await noErrors(shown);
    await context.close();
  }
});

// The file Save transcript downloads is kept_test.mjs's, in Chromium; here
// the file is not saved: a listener after the page's own cancels it, and
// counts the saves.
const cancelSaves = (tab) => tab.evaluate(() => {
  globalThis.saves = 0;
  document.addEventListener('click', (event) => {
    if (event.target.download) {
      event.preventDefault();
      globalThis.saves += 1;
    }
  });
});

test('a modifier alone, Tab or a click on the page\'s controls is not the last key; a click elsewhere is', async () => {
  const { tab, context } = await openGame({ clock: clockSeconds });
  await toLastKey(tab);
  for (const key of ['Shift', 'Control', 'Alt', 'Meta', 'Tab']) await tab.press(key);
  await cancelSaves(tab);
  for (const control of ['#save', '#larger', '#smaller']) await tab.click(control);
  assert.equal(await tab.evaluate(() => globalThis.saves), 1);
  assert.equal(await state(tab), 'key');
  assert.ok((await transcript(tab)).endsWith(prompts.lastKey));
  await tab.click('#transcript');
  await waitFor(tab, 'ended');
  assert.ok((await transcript(tab)).endsWith(endedText));
  await noErrors(tab);
  await context.close();
});

test('after Save transcript, A+ or A-, the focus is back in the answer line, and at the last key Enter ends the game', async () => {
  const { tab, context } = await openGame({ clock: clockSeconds });
  await cancelSaves(tab);
  // Clicked, or reached with Tab and pressed with Enter.
  for (const control of ['#save', '#larger', '#smaller']) {
    await tab.click(control);
    assert.equal(await focused(tab), 'line', `after a click on ${control}`);
    await tab.evaluate((id) => document.querySelector(id).focus(), control);
    await tab.press('Enter');
    assert.equal(await focused(tab), 'line', `after Enter on ${control}`);
  }
  assert.equal(await tab.evaluate(() => globalThis.saves), 2);
  // At its limit, A+ still takes the focus and says it goes no further.
  for (let press = 0; press < 10; press += 1) await tab.click('#larger');
  assert.deepEqual(await tab.evaluate(() => {
    const larger = document.getElementById('larger');
    larger.focus();
    return { focused: document.activeElement === larger, limit: larger.getAttribute('aria-disabled') };
  }), { focused: true, limit: 'true' });
  await tab.evaluate(() => document.getElementById('line').focus());
  await toLastKey(tab);
  await tab.click('#save');
  assert.equal(await tab.evaluate(() => globalThis.saves), 3);
  await tab.press('Enter');
  await waitFor(tab, 'ended');
  assert.equal(await tab.evaluate(() => globalThis.saves), 3, 'Enter saved again');
  assert.ok((await transcript(tab)).endsWith(endedText));
  await noErrors(tab);
  await context.close();
});

test('a half-typed answer comes back after a reload; the notice follows the text size', async () => {
  const { tab, context } = await openGame();
  await toCommandPrompt(tab);
  await tab.type('#line', 'b 1');
  await tab.reload();
  await waitFor(tab, 'reading');
  assert.equal(await lineValue(tab), 'b 1');
  assert.match(await notice(tab), /kept/);
  const sizes = () => tab.evaluate(() => ['notice', 'transcript']
    .map((id) => parseFloat(getComputedStyle(document.getElementById(id)).fontSize)));
  const [noticeBefore, textBefore] = await sizes();
  await tab.click('#larger');
  const [noticeAfter, textAfter] = await sizes();
  assert.ok(textAfter > textBefore, `the text is ${textAfter} px, was ${textBefore} px`);
  assert.ok(Math.abs(noticeAfter / noticeBefore - textAfter / textBefore) < 0.02,
    `the notice is ${noticeAfter} px, was ${noticeBefore} px`);
  // Submitted, it plays on, and is no longer kept.
  await tab.press('Enter');
  await waitFor(tab, 'reading');
  assert.ok((await transcript(tab)).includes(`${prompts.command}b 1\n`));
  await tab.reload();
  await waitFor(tab, 'reading');
  assert.equal(await lineValue(tab), '');
  await noErrors(tab);
  await context.close();
});

test('a half-typed answer is its folder\'s and its game\'s: not in another folder, nor in the game that replaces a dropped record', async () => {
  const folders = await serveSite({ '/a/': process.env.SITE_DIR, '/b/': process.env.SITE_DIR });
  const { tab, context } = await openGame({ url: folders.urlOf('/a/') });
  await toCommandPrompt(tab);
  await tab.type('#line', 'h');
  await tab.goto(folders.urlOf('/b/'));
  await waitFor(tab, 'reading');
  assert.equal(await lineValue(tab), '', 'another folder\'s half-typed answer');
  await tab.goto(folders.urlOf('/a/'));
  await waitFor(tab, 'reading');
  assert.equal(await lineValue(tab), 'h', 'the folder\'s own half-typed answer is lost');
  // The game's record cannot be used: a new game starts without it.
  await tab.evaluate(() => {
    const key = Object.keys(localStorage).find((stored) => stored.startsWith('tarnhold-game-'));
    const record = JSON.parse(localStorage.getItem(key));
    record.asks = record.asks.map((ask) => ask + 1000);
    localStorage.setItem(key, JSON.stringify(record));
  });
  for (const reload of ['the reload that drops the record', 'the next reload']) {
    await tab.reload();
    await waitFor(tab, 'reading');
    assert.equal(await lineValue(tab), '', `the dropped game's half-typed answer, at ${reload}`);
  }
  await noErrors(tab);
  await context.close();
  await folders.close();
});

test('a second visit plays offline, the rules included', async () => {
  const own = await serveSite(process.env.SITE_DIR);
  const { tab, context } = await openGame({ url: own.url });
  const online = await transcript(tab);
  await tab.evaluate(async () => {
    await navigator.serviceWorker.ready;
  });
  await own.close();
  await noErrors(tab);
  await tab.close();

  const { tab: again } = await openTab({ context });
  await again.goto(own.url);
  await waitFor(again, 'reading');
  assert.equal(await transcript(again), online);
  await submitAndWait(again, '2');
  await again.click('header a');
  await until(again, () => document.getElementById('COMMANDS') !== null);
  assert.ok(await again.evaluate(() => document.querySelector('main').textContent.includes('Build houses')));
  await noErrors(again);
  await context.close();
});

// A file of the page cut short once, as a complete response that the
// browser's HTTP cache keeps ten minutes, as many hosts serve files: the
// page's own Try again gets past it, or the message a page shows when its
// script never ran whole, without a hard reload. The cut first script
// (start.js) keeps no page from playing.
test('each file of the page cut short once, and kept by the HTTP cache, is got past by Try again or the page\'s message', async () => {
  const files = ['index.html', 'start.js', 'style.css', 'page.js', 'tarnhold.js', 'tarnhold.wasm'];
  for (const file of files) {
    const folders = await serveSite({ '/cut/': process.env.SITE_DIR });
    folders.cacheControl = 'max-age=600';
    let served = 0;
    folders.alter = (path, bytes) => {
      if (path !== `/cut/${file}`) return bytes;
      served += 1;
      return served === 1 ? bytes.subarray(0, bytes.length / 2) : bytes;
    };
    const { tab, context } = await openTab();
    await tab.goto(folders.url, { clock: clockSeconds });
    // What the page offers once loaded (Try again, its message, or the
    // game), or whether it is the one wanted.
    const offers = (wanted) => {
      const visible = (element) => element !== null && element.offsetHeight > 0 &&
        getComputedStyle(element).visibility === 'visible';
      const offered = document.readyState !== 'complete' ? false
        : (visible(document.getElementById('retry')) && '#retry') ||
          (visible(document.getElementById('stuck')) && '#stuck a') ||
          (document.body.dataset.state === 'reading' && 'the game');
      return wanted === undefined ? offered : offered === wanted;
    };
    await until(tab, offers);
    const offered = await tab.evaluate(offers);
    const servedBefore = served;
    assert.ok(servedBefore >= 1, `${file}: not fetched`);
    if (offered === 'the game') {
      // Only where the first script alone was cut, or where the browser
      // fetched the file again of itself (WebKit does the game's code).
      assert.ok(file === 'start.js' || servedBefore > 1, `${file}: cut short, and nothing said`);
    } else {
      await tab.click(offered);
      await until(tab, offers, ['the game']);
      assert.ok(served > servedBefore, `${file}: not fetched anew`);
    }
    assert.ok(await tab.evaluate(() =>
      getComputedStyle(document.documentElement).getPropertyValue('--style-end').trim() === '1'), file);
    await submitAndWait(tab, '2');
    assert.ok((await transcript(tab)).endsWith(prompts.begin), file);
    await context.close();
    await folders.close();
  }
});

// So that "no errors" above means something: each kind of error the tests
// look for is seen when the page meets it.
test('the tests see a console error, a page error and a CSP violation in the page', async () => {
  const { tab, context } = await openGame();
  await tab.evaluate(() => {
    console.error('a console error');
    setTimeout(() => {
      throw new Error('a page error');
    });
    const policy = document.createElement('meta');
    policy.httpEquiv = 'Content-Security-Policy';
    policy.content = "img-src 'none'";
    document.head.append(policy);
    new Image().src = 'icon-192.png?blocked';
  });
  const kinds = ['a console error', 'a page error', 'CSP violation: img-src'];
  let errors = '';
  await waitUntil(async () => {
    errors = (await tab.errors()).join('\n');
    return kinds.every((seen) => errors.includes(seen));
  }, 'every kind of error seen', 30000).catch(() => {
    assert.fail(`not every one of ${kinds.join(', ')} seen in:\n${errors}`);
  });
  await context.close();
});

// What a screen reader is given to say: the announcer's one message, and
// the transcript, which is not live.
const heard = (tab) => tab.evaluate(() => {
  const region = document.getElementById('announcer');
  return {
    text: region.textContent,
    messages: region.children.length,
    elements: region.querySelectorAll('*').length,
  };
});
const lineDescription = (tab) => tab.evaluate(() => {
  const line = document.getElementById('line');
  return line.getAttribute('aria-describedby').split(' ')
    .map((id) => document.getElementById(id).textContent).join(' ').trim();
});
const openQuestion = (shown) => shown.slice(shown.lastIndexOf('\n') + 1).trim();

// The cells of the last table drawn, as the figures key says them.
const lastFigures = (tab) => tab.evaluate(() => {
  const tables = document.querySelectorAll('#transcript .row.table');
  return tables[tables.length - 1].textContent.split('\n')
    .map((row) => row.split(/(?<=\d) {2,}/).map((cell) => cell.trim().replace(/ +/g, ' '))
      .filter(Boolean).join(', '))
    .filter(Boolean).join('\n');
});

test('each answer\'s reply is announced alone, once, without the echo, the question last; Alt+Q and Alt+R say the question and the figures', async () => {
  const { tab, context } = await openGame({ clock: clockSeconds });
  assert.deepEqual(await tab.evaluate(() => {
    const region = document.getElementById('announcer');
    return {
      transcript: document.getElementById('transcript').getAttribute('aria-live'),
      live: region.getAttribute('aria-live'),
      atomic: region.getAttribute('aria-atomic'),
      label: region.hasAttribute('aria-label') || region.hasAttribute('aria-labelledby'),
      help: document.getElementById('listening').textContent,
    };
  }), {
    transcript: 'off', live: 'polite', atomic: 'true', label: false,
    help: 'Alt+Q says the question again; Alt+R says the last figures.',
  });
  let shown = await transcript(tab);
  assert.equal((await heard(tab)).text, `${listeningHelp}\n${replyText(shown)}`, 'the keys, then the introduction');
  assert.equal(await lineDescription(tab), '', 'a description changed under the focus');

  for (const [answer, words] of [['2', /begin the game/], ['', /Houses/], ['', /command/], ['b', /house/], ['1', /Y or N/], ['n', /command/]]) {
    const at = await submitAndWait(tab, answer, { typed: true });
    shown = await transcript(tab);
    assert.equal(shown.slice(at, at + answer.length + 1), `${answer}\n`);
    const reply = shown.slice(at + answer.length + 1);
    const said = await heard(tab);
    assert.equal(said.text, replyText(reply), `after ${JSON.stringify(answer)}`);
    assert.deepEqual([said.messages, said.elements], [1, 1], 'one message, not cells');
    assert.match(said.text, words);
    assert.ok(said.text.endsWith(openQuestion(shown)), 'the question is not last');
    assert.equal(await lineDescription(tab), '', 'a description changed under the focus');
  }

  // The keys say again, and type nothing.
  await tab.press('q', { alt: true });
  await until(tab, (question) => document.getElementById('announcer').textContent === question,
    [openQuestion(shown)]);
  await tab.press('r', { alt: true });
  const figures = await lastFigures(tab);
  assert.match(figures, /Houses \d+/);
  // Answered since, they are the last overview, of the turn it was drawn in.
  await until(tab, (said) => document.getElementById('announcer').textContent === said,
    [`${spoken.lastFigures(1)}\n${figures}`]);
  assert.equal(await lineValue(tab), '');
  assert.equal(await state(tab), 'reading');
  assert.equal(await transcript(tab), shown);
  // Drawn since the last answer, they are the figures now.
  await submitAndWait(tab, 'v', { typed: true });
  shown = await transcript(tab);
  await tab.press('r', { alt: true });
  await until(tab, (said) => document.getElementById('announcer').textContent === said,
    [`${spoken.figuresNow(1)}\n${await lastFigures(tab)}`]);

  // The page's buttons give the focus back to the answer line, which is then
  // described by the question.
  await tab.evaluate(() => document.addEventListener('click', (event) => {
    if (event.target.download) event.preventDefault();
  }));
  await tab.click('#save');
  assert.equal(await focused(tab), 'line');
  for (const button of ['larger', 'smaller']) {
    await tab.evaluate((id) => document.getElementById(id).focus(), button);
    assert.equal(await lineDescription(tab), openQuestion(shown));
    await tab.press('Enter');
    await until(tab, () => document.activeElement.id === 'line');
  }
  await noErrors(tab);
  await context.close();
});

test('a kept game announces its question, a finished one its final lines, the end and Play again, each once', async () => {
  const { tab, context } = await openGame({ clock: clockSeconds });
  await toLastKey(tab);
  const question = prompts.lastKey;
  assert.ok((await heard(tab)).text.endsWith(`\n${question}`));
  await tab.reload();
  await waitFor(tab, 'key');
  const kept = 'Your game was kept: it goes on where you left it.';
  assert.equal(await notice(tab), kept);
  assert.equal((await heard(tab)).text, `${kept}\n${listeningHelp}\n${question}`);
  assert.equal(await focused(tab), 'line');
  // Brought back at its last key, the game said only its question: its
  // final lines come with the end, not the prompt for the key.
  await tab.press('x');
  await waitFor(tab, 'ended');
  const ending = `${spoken.ended}\n${spoken.again}`;
  const final = (await heard(tab)).text;
  assert.ok(final.endsWith(`\n${ending}`), final);
  const shown = await transcript(tab);
  assert.equal(final, `${finalLines(shown.slice(0, -'The game has ended.\n'.length))}\n${ending}`);
  assert.ok(!final.includes(question), final);
  // A finished game is not said to go on: its end says what it is.
  await tab.reload();
  await waitFor(tab, 'ended');
  assert.equal(await notice(tab), '');
  assert.equal((await heard(tab)).text, `${listeningHelp}\n${final}`);
  assert.equal(await focused(tab), 'transcript');
  await tab.click('#again');
  await waitFor(tab, 'reading');
  assert.equal(await focused(tab), 'line');
  assert.equal((await heard(tab)).text, replyText(await transcript(tab)), 'the keys told again');
  // Played to its end, the end is said alone: the final lines were said
  // as the game asked for its last key. (The service worker served the
  // page: in WebKit its clock is not the test's.)
  await endTurnsToLastKey(tab);
  assert.ok((await heard(tab)).text.endsWith(`\n${question}`));
  await tab.press('x');
  await waitFor(tab, 'ended');
  assert.equal((await heard(tab)).text, ending);
  await noErrors(tab);
  await context.close();
});
