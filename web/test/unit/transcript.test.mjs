// The scrollback: which lines a transcript keeps.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createScrollbackText, droppedLines, dropLines, visibleText } from '../../transcript.js';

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
