// The record's format: what is checked before a record is replayed, and
// the transcript rebuilt from a replay's output.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkRecord, rebuildTranscript } from '../../record.js';

const build = 'b1';
const good = { format: 1, build, clock: 1e12, lines: ['2', '', 'v'], echoes: [40, 41, 90] };
const stored = (changes) => JSON.stringify({ ...good, ...changes });

test('a record that fits this build is taken as it is, with how it ended', () => {
  const taken = { clock: good.clock, lines: good.lines, echoes: good.echoes };
  const cases = [
    [{}, { ...taken, inputEnded: false, ended: false }],
    [{ ended: true }, { ...taken, inputEnded: false, ended: true }],
    [{ inputEnded: true, ended: true }, { ...taken, inputEnded: true, ended: true }],
    [{ ended: 'yes' }, { ...taken, inputEnded: false, ended: false }],
    // Ctrl-D before the first line.
    [{ lines: [], echoes: [], inputEnded: true },
      { clock: good.clock, lines: [], echoes: [], inputEnded: true, ended: false }],
    [{ lines: ['x'.repeat(4096)], echoes: [0] },
      { clock: good.clock, lines: ['x'.repeat(4096)], echoes: [0], inputEnded: false, ended: false }],
  ];
  for (const [changes, expected] of cases) {
    assert.deepEqual(checkRecord(stored(changes), build), expected, JSON.stringify(changes).slice(0, 40));
  }
});

test('a record that cannot be replayed is refused', () => {
  const refused = {
    'not JSON': '{"format":1,',
    'JSON null': 'null',
    'a string': '"record"',
    'another format': stored({ format: 2 }),
    'another build': stored({ build: 'b2' }),
    'no clock': stored({ clock: undefined }),
    'a clock that is not a number': stored({ clock: '1000' }),
    'no lines': stored({ lines: [], echoes: [] }),
    'lines not a list': stored({ lines: 'v' }),
    'more lines than echoes': stored({ echoes: [40, 41] }),
    'a line that is not text': stored({ lines: ['2', 3, 'v'] }),
    'a line with a line end': stored({ lines: ['2', '\n', 'v'] }),
    'a line longer than the page takes': stored({ lines: ['2', 'x'.repeat(4097), 'v'] }),
    'an echo that goes back': stored({ echoes: [40, 39, 90] }),
    'a negative echo': stored({ lines: ['2'], echoes: [-1] }),
    'an echo that is not whole': stored({ echoes: [40, 41.5, 90] }),
    'an echo out of range': stored({ echoes: [40, 41, 2 ** 60] }),
  };
  for (const [name, text] of Object.entries(refused)) {
    assert.equal(checkRecord(text, build), null, name);
  }
});

// The output given in pieces, as the game writes it.
function rebuilt(lines, echoes, pieces) {
  const rebuild = rebuildTranscript(lines, echoes);
  for (const piece of pieces) rebuild.addOutput(piece);
  return rebuild.finish();
}

test('each line is echoed where it was submitted, wherever the output is cut', () => {
  const output = 'Mode? Begin? > > ';
  const lines = ['2', '', 'v', 'z'];
  const echoes = [6, 13, 17, 17];
  const expected = 'Mode? 2\nBegin? \n> > v\nz\n';
  for (const cutAt of [[], [6], [5, 7], [13], [17], [1, 2, 3, 16]]) {
    const pieces = [];
    let from = 0;
    for (const at of cutAt) {
      pieces.push(output.slice(from, at));
      from = at;
    }
    pieces.push(output.slice(from));
    assert.deepEqual(rebuilt(lines, echoes, pieces), { text: expected, dropped: 0 }, `cut at ${cutAt}`);
  }
  // Lines typed before the game wrote anything.
  assert.deepEqual(rebuilt(['2'], [0], []), { text: '2\n', dropped: 0 });
});

test('a record whose echoes lie past the output does not fit', () => {
  assert.equal(rebuilt(['2', 'v'], [3, 9], ['abc', 'defgh']), null);
  assert.deepEqual(rebuilt(['2', 'v'], [3, 8], ['abc', 'defgh']), { text: 'abc2\ndefghv\n', dropped: 0 });
});

test('the rebuilt transcript keeps what the screen keeps, lines echoed included', () => {
  // 12,500 lines of output, with an echo after each thousandth.
  const lines = [];
  const echoes = [];
  const pieces = [];
  let written = 0;
  for (let at = 0; at < 12500; at += 1) {
    const text = `line ${at}\n`;
    pieces.push(text);
    written += text.length;
    if (at % 1000 === 999) {
      lines.push(`answer ${at}`);
      echoes.push(written);
    }
  }
  const { text, dropped } = rebuilt(lines, echoes, pieces);
  const kept = text.split('\n');
  // 12,512 lines written: the oldest 2,000 go, a thousand at a time.
  assert.equal(dropped, 2000);
  assert.equal(kept.length - 1, 12512 - 2000);
  // Two echoes were among the lines dropped.
  assert.equal(kept[0], 'line 1999');
  assert.equal(kept[kept.length - 2], 'line 12499');
  assert.equal(kept[kept.indexOf('line 11999') + 1], 'answer 11999');
});
