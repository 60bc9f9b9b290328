// The scrollback: which lines a transcript keeps, on screen and in a game
// replayed out of sight.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createScrollbackText, createTranscript, cutOldest, droppedLines, dropLines, visibleText,
} from '../../transcript.js';

test('the oldest lines go a thousand at a time past 11,000', () => {
  const cases = [[0, 0], [10999, 0], [11000, 1000], [11999, 1000], [12000, 2000], [1e9, 1e9 - 10000]];
  for (const [written, dropped] of cases) {
    assert.equal(droppedLines(written), dropped, `${written} lines written`);
  }
});

test('dropLines takes whole lines off the front', () => {
  assert.equal(dropLines('a\nb\nc', 0), 'a\nb\nc');
  assert.equal(dropLines('a\nb\nc', 2), 'c');
  assert.equal(dropLines('a\nb\n', 2), '');
});

test('the scrollback as text keeps the same lines however the text comes', () => {
  const all = Array.from({ length: 23456 }, (_, at) => `${at}\n`).join('') + 'prompt: ';
  for (const size of [1, 7, 1000, all.length]) {
    const kept = createScrollbackText();
    for (let from = 0; from < all.length; from += size) kept.add(all.slice(from, from + size));
    assert.equal(kept.dropped(), 13000, `pieces of ${size}`);
    assert.equal(kept.text(), all.slice(all.indexOf('\n13000\n') + 1), `pieces of ${size}`);
  }
});

test('control characters are shown as their pictures, all but the line end and the tab', () => {
  const cases = [
    ['v\x1b[31m\x07\x00\n', 'v\u241b[31m\u2407\u2400\n'],
    ['a\tb\r\n', 'a\tb\u240d\n'],
    ['\x7f\x85\x9f\u00a0é', '\u2421\u00a0é'],
    ['plain', 'plain'],
  ];
  for (const [text, shown] of cases) {
    assert.equal(visibleText(text), shown, JSON.stringify(text));
  }
});

test('the oldest lines go with the pieces that hold them, open questions included', () => {
  const piece = (text) => ({ text, lineEnds: text.split('\n').length - 1 });
  const cases = [
    // A question left open, oldest, with no line end: it goes with its line.
    [['ask? ', 'yes\nnext\n'], 1, { whole: 1, rest: 'next\n' }],
    [['ask? ', 'yes\n', 'more'], 1, { whole: 2, rest: null }],
    [['a\nb', 'c\n', 'd\n'], 2, { whole: 2, rest: null }],
    [['a\nb', 'c\n', 'd\n'], 1, { whole: 0, rest: 'b' }],
    [['', '', 'a\n'], 1, { whole: 3, rest: null }],
    [['a\n'], 0, { whole: 0, rest: null }],
  ];
  for (const [texts, lines, expected] of cases) {
    assert.deepEqual(cutOldest(texts.map(piece), lines), expected, JSON.stringify(texts));
  }
});

// The few calls of the DOM the transcript makes, with nothing drawn: the
// real browsers' tests cover the drawing.
class FakeNode {
  constructor(nodeType) {
    this.nodeType = nodeType;
    this.parent = null;
  }

  get parentNode() {
    return this.parent;
  }

  remove() {
    if (this.parent !== null) {
      this.parent.children.splice(this.parent.children.indexOf(this), 1);
      this.parent = null;
    }
  }
}

class FakeText extends FakeNode {
  constructor(data) {
    super(3);
    this.data = data;
  }

  get textContent() {
    return this.data;
  }
}

class FakeElement extends FakeNode {
  constructor() {
    super(1);
    this.children = [];
    this.className = '';
    this.attributes = {};
    this.scrollTop = 0;
    this.dataset = {};
    const classes = new Set();
    this.classList = {
      toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)),
      contains: (name) => classes.has(name),
    };
  }

  setAttribute(name, value) {
    this.attributes[name] = value;
  }

  appendChild(child) {
    child.remove();
    child.parent = this;
    this.children.push(child);
    return child;
  }

  get textContent() {
    return this.children.map((child) => child.textContent).join('');
  }

  set textContent(text) {
    for (const child of [...this.children]) child.remove();
    if (text !== '') this.appendChild(new FakeText(text));
  }

  get firstChild() {
    return this.children[0] ?? null;
  }

  get scrollHeight() {
    return this.children.length;
  }
}

// Frames run only when the test says so.
const frames = [];
globalThis.document = {
  createElement: () => new FakeElement(),
  createTextNode: (data) => new FakeText(data),
};
globalThis.requestAnimationFrame = (callback) => frames.push(callback);
const runFrames = () => {
  for (const frame of frames.splice(0)) frame();
};
// A clock that moves 3 ms each time it is read: a frame has time to draw a
// few blocks of lines, and a flood is drawn over the frames after it.
let clockMs = 0;
Object.defineProperty(globalThis, 'performance', { value: { now: () => (clockMs += 3) } });
// Runs frames until all is drawn.
const drawAll = (element) => {
  while (frames.length > 0) runFrames();
  assert.equal(element.dataset.drawing, undefined, 'drawn, yet still drawing');
};

// A random number generator of its own, so that a failure can be replayed
// from the seed it names.
function randomFrom(seed) {
  let state = seed >>> 0;
  return (below) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return Math.floor((state / 2 ** 32) * below);
  };
}

// Output as the game writes it: prose, rows of columns, empty lines, lines
// longer than a screen, and questions left open, some finished by a row.
function gameOutput(random, lines) {
  const kinds = [
    () => `The harvest of turn ${random(100)} is in.\n`,
    () => 'Food  12   Wood  3   Stone  40\n',
    () => '\n',
    () => `${'long '.repeat(50 + random(400))}\n`,
    () => `Please enter a command: ${'v'.repeat(random(3))}\n`,
    () => 'How many?  ',
    () => 'x',
  ];
  let text = '';
  for (let at = 0; at < lines; at += 1) text += kinds[random(kinds.length)]();
  return text + 'Please enter a command: ';
}

function splitAt(random, text, most) {
  const pieces = [];
  for (let from = 0; from < text.length;) {
    const size = 1 + random(random(4) === 0 ? most * 20 : most);
    pieces.push(text.slice(from, from + size));
    from += size;
  }
  return pieces;
}

const keptOf = (text) => dropLines(text, droppedLines(text.split('\n').length - 1));

test('the transcript on screen keeps what a replay keeps, however the output is cut', { timeout: 120000 }, () => {
  for (let seed = 1; seed <= 8; seed += 1) {
    const random = randomFrom(seed);
    const output = gameOutput(random, 12000 + random(12000));
    const element = new FakeElement();
    const live = createTranscript(element);
    // Frames come after any number of pieces, a few at a time mostly.
    for (const piece of splitAt(random, output, 1 + random(300))) {
      live.show(piece);
      if (random(3) === 0) runFrames();
    }
    drawAll(element);
    const replayed = createScrollbackText();
    for (const piece of splitAt(random, output, 1 + random(3000))) replayed.add(piece);
    assert.equal(replayed.dropped(), droppedLines(output.split('\n').length - 1), `seed ${seed}`);
    assert.equal(replayed.text(), keptOf(output), `seed ${seed}: the replay`);
    assert.equal(element.textContent, replayed.text(), `seed ${seed}: the screen`);

    // A replay shown as the screen shows it, then played on from there.
    const resumed = new FakeElement();
    const again = createTranscript(resumed);
    again.clear(replayed.dropped());
    again.show(replayed.text());
    const more = gameOutput(random, 3000);
    let shown = output;
    for (const piece of splitAt(random, more, 50)) {
      again.show(piece);
      runFrames();
      shown += piece;
      if (random(1000) === 0) assert.equal(again.text(), keptOf(shown), `seed ${seed}: resumed, drawn or not`);
    }
    drawAll(resumed);
    assert.equal(resumed.textContent, keptOf(output + more), `seed ${seed}: resumed`);
  }
});

test('a row is drawn in cells and a direction control in an isolate, the text kept whole, a block one object to a screen reader', () => {
  const element = new FakeElement();
  const live = createTranscript(element);
  const text = 'Village: \u202eevil\u202c name\nFood  12   Wood  3\u200f\nend';
  live.show(text);
  // The text is the same before it is drawn and after.
  assert.equal(live.text(), text);
  live.draw();
  assert.equal(live.text(), text);
  const isolates = [];
  const cells = [];
  const roles = new Set();
  const walk = (node) => {
    if (node.className === 'isolate') isolates.push(node.textContent);
    if (node.className === 'cell') cells.push(node.textContent);
    if (node.parent !== element && node !== element && node.children) roles.add(node.attributes.role);
    node.children?.forEach(walk);
  };
  walk(element);
  assert.deepEqual(isolates, ['\u202e', '\u202c', '\u200f']);
  assert.deepEqual(cells, ['Food  12', '   Wood  3\u200f']);
  // Within a block, its spans only lay the text out: no object of a screen
  // reader's; the block is one.
  assert.deepEqual([...roles], ['none']);
  assert.deepEqual(element.children.map((block) => [block.className, block.attributes.role]), [['lines', undefined]]);
});

test('a transcript drawn at once into an empty one is one block of its whole lines; the open line and what follows go to blocks of their own', () => {
  const element = new FakeElement();
  const live = createTranscript(element);
  const kept = Array.from({ length: 10500 }, (_, at) => `line ${at}\n`).join('') + 'Command? ';
  live.show(kept);
  live.draw();
  assert.deepEqual(element.children.map((block) => block.textContent.split('\n').length - 1), [10500, 0],
    'its blocks reach the page one by one, or the open line is in the large block');
  // The answer finishes the open line in its block; new lines go to new
  // blocks of fifty, and the scrollback cuts into the large block.
  live.show('v\n'.repeat(600));
  live.draw();
  assert.equal(element.textContent, live.text());
  assert.ok(live.text().startsWith('line 1000\n'));
  assert.equal(element.children[0].textContent.split('\n').length - 1, 10500 - 1000);
  assert.ok(element.children.slice(1).every((block) => block.textContent.split('\n').length - 1 <= 50));
});
