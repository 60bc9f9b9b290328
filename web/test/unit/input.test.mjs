// The input line's logic: the bytes typed ahead, the history, and a paste
// cut into lines.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { boundLine, createHistory, createLineQueue, createTypedInput, longestLine, splitPaste } from '../../input.js';

const decoded = (bytes) => new TextDecoder().decode(bytes);

test('a paste submits each line it ends and leaves the rest in the line', () => {
  const cases = [
    // text (before the caret + pasted + after it), lines, rest
    ['v', [], 'v'],
    ['v\n', ['v'], ''],
    ['2\n\n\nb 1 y', ['2', '', ''], 'b 1 y'],
    ['h 2 y\r\nz\r\n', ['h 2 y', 'z'], ''],
    ['old\rmac\r', ['old', 'mac'], ''],
    ['\n\n', ['', ''], ''],
    ['a\r\n\r\nb', ['a', ''], 'b'],
    ['', [], ''],
  ];
  for (const [text, lines, rest] of cases) {
    assert.deepEqual(splitPaste(text), { lines, rest }, JSON.stringify(text));
  }
});

test('typed lines are read in order, in pieces of the room given', () => {
  const input = createTypedInput();
  assert.equal(input.ready(), false);
  input.addLines(['2', '']);
  input.addLines(['b 1 y']);
  assert.equal(input.ready(), true);
  assert.equal(decoded(input.take(3)), '2\n\n');
  assert.equal(decoded(input.take(100)), 'b 1 y\n');
  assert.equal(input.take(100).length, 0);
  assert.equal(input.ready(), false);
  // Not ASCII: the bytes of UTF-8, split anywhere.
  input.addLines(['é']);
  assert.deepEqual([...input.take(1), ...input.take(5)], [0xc3, 0xa9, 0x0a]);
  // Lines of every length, added while others are half read: each byte
  // once, in order, however the buffer grows.
  const lines = Array.from({ length: 40 }, (_, at) => `${at}${'é€x'.repeat(at * at)}`);
  let read = [];
  for (const [at, line] of lines.entries()) {
    input.addLines(at % 3 === 0 ? [line, ''] : [line]);
    read.push(...input.take(at * 37));
  }
  while (input.ready()) read.push(...input.take(1000));
  read = decoded(Uint8Array.from(read));
  assert.equal(read, lines.map((line, at) => (at % 3 === 0 ? `${line}\n\n` : `${line}\n`)).join(''));
});

test('a waiting read wakes once when lines come or the input ends', () => {
  const input = createTypedInput();
  let woken = 0;
  input.whenReady(() => {
    woken += 1;
  });
  input.addLines(['z']);
  input.addLines(['z']);
  assert.equal(woken, 1, 'woken again without waiting again');
  input.take(100);
  input.whenReady(() => {
    woken += 1;
  });
  input.end();
  assert.equal(woken, 2);
  assert.equal(input.ended, true);
  assert.equal(input.ready(), true, 'a read at the end returns at once');
  assert.equal(input.take(10).length, 0);
});

test('queued lines come out in order, each once, however many are queued while others are taken', () => {
  const queue = createLineQueue(['a', 'b']);
  const taken = [];
  for (let at = 0; at < 5000; at += 1) {
    queue.push(String(at));
    if (at % 3 !== 0) taken.push(queue.shift());
    assert.equal(queue.length, at + 3 - taken.length);
  }
  assert.deepEqual(queue.lines(), ['a', 'b', ...Array.from({ length: 5000 }, (_, at) => String(at))].slice(taken.length));
  while (queue.length > 0) taken.push(queue.shift());
  assert.deepEqual(taken, ['a', 'b', ...Array.from({ length: 5000 }, (_, at) => String(at))]);
  queue.push('z');
  queue.clear();
  assert.equal(queue.length, 0);
  assert.deepEqual(queue.lines(), []);
});

test('clear drops what is typed ahead', () => {
  const input = createTypedInput();
  input.addLines(['z', 'z', 'z']);
  input.clear();
  assert.equal(input.ready(), false);
  assert.equal(input.take(10).length, 0);
});

test('Up and Down walk the history; empty and repeated lines are kept once', () => {
  const history = createHistory();
  assert.equal(history.recall(-1), null, 'nothing before the first line');
  for (const text of ['2', '', '', 'v', 'v', 'b 1 y']) history.remember(text);
  const steps = [
    [-1, 'b 1 y'], [-1, 'v'], [-1, '2'], [-1, null], [1, 'v'], [1, 'b 1 y'], [1, ''], [1, null],
  ];
  for (const [step, expected] of steps) {
    assert.equal(history.recall(step), expected, `step ${step} to ${expected}`);
  }
  // Submitting a line starts again from the newest.
  history.recall(-1);
  history.recall(-1);
  history.remember('z');
  assert.equal(history.recall(-1), 'z');
});

test('a line is cut at the longest the page takes, and says so', () => {
  assert.equal(longestLine, 4096);
  const cases = [['', ''], ['v', 'v'], ['q'.repeat(4096), 'q'.repeat(4096)], ['q'.repeat(4097), 'q'.repeat(4096)],
    ['é'.repeat(5000), 'é'.repeat(4096)]];
  for (const [text, taken] of cases) {
    assert.deepEqual(boundLine(text), { text: taken, cut: text !== taken }, `${text.length} characters`);
  }
});
