// The record's format: what is checked before a record is replayed, and
// the transcript rebuilt from a replay's output.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkRecord, createOutputHash, rebuildTranscript } from '../../record.js';

const build = 'b1';
const good = { format: 2, build, clock: 1e12, lines: ['2', '', 'v'], echoes: [40, 41, 90], proof: 'p1' };
const stored = (changes) => JSON.stringify({ ...good, ...changes });

test('a record is taken as it is, with how it ended and what proves its game, whatever build stored it', () => {
  const taken = { clock: good.clock, lines: good.lines, echoes: good.echoes, proof: 'p1', build };
  const cases = [
    [{}, { ...taken, inputEnded: false, ended: false }],
    [{ ended: true }, { ...taken, inputEnded: false, ended: true }],
    [{ inputEnded: true, ended: true }, { ...taken, inputEnded: true, ended: true }],
    [{ ended: 'yes' }, { ...taken, inputEnded: false, ended: false }],
    // Ctrl-D before the first line.
    [{ lines: [], echoes: [], inputEnded: true },
      { clock: good.clock, lines: [], echoes: [], inputEnded: true, ended: false, proof: 'p1', build }],
    [{ lines: ['x'.repeat(4096)], echoes: [0] },
      { clock: good.clock, lines: ['x'.repeat(4096)], echoes: [0], inputEnded: false, ended: false, proof: 'p1', build }],
    [{ build: 'b2' }, { ...taken, build: 'b2', inputEnded: false, ended: false }],
    // The first format: no proof, only the build.
    [{ format: 1, proof: undefined }, { ...taken, proof: null, inputEnded: false, ended: false }],
  ];
  for (const [changes, expected] of cases) {
    assert.deepEqual(checkRecord(stored(changes)), expected, JSON.stringify(changes).slice(0, 40));
  }
});

test('a record that cannot be replayed is refused', () => {
  const refused = {
    'not JSON': '{"format":1,',
    'JSON null': 'null',
    'a string': '"record"',
    'another format': stored({ format: 3 }),
    'no proof': stored({ proof: undefined }),
    'no build': stored({ build: undefined }),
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
    assert.equal(checkRecord(text), null, name);
  }
});

// The output given in pieces, as the game writes it.
// The game reads all the lines it was given before its output and after
// each piece.
function rebuilt(lines, echoes, pieces, proof = null) {
  const rebuild = rebuildTranscript({ lines, echoes, proof });
  const input = { addLines() {}, end() {}, ended: false };
  rebuild.feed(input);
  for (const piece of pieces) {
    rebuild.addOutput(piece);
    rebuild.feed(input);
  }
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

const hashOf = (text) => {
  const hash = createOutputHash();
  hash.add(text);
  return hash.value();
};

test('the output hash tells outputs apart, however the output is cut', () => {
  const whole = hashOf('Mode? Begin? > > ');
  const inPieces = createOutputHash();
  for (const piece of ['Mode', '? Begin? ', '', '> > ']) inPieces.add(piece);
  assert.equal(inPieces.value(), whole);
  const others = ['Mode? Begin? > >', 'Mode? Begin? >  >', 'mode? Begin? > > ', '', 'Mode? Begin? > > \n'];
  const values = new Set([whole, ...others.map(hashOf)]);
  assert.equal(values.size, others.length + 1);
});

test('a replay is kept only when its output up to the last echo is the one proven', () => {
  const output = 'Mode? Begin? > > ';
  const lines = ['2', '', 'v'];
  const echoes = [6, 13, 17];
  const expected = { text: 'Mode? 2\nBegin? \n> > v\n', dropped: 0 };
  const cases = [
    ['the same output', output, hashOf(output), expected],
    ['more output after the last echo', output, hashOf(output), { ...expected, text: `${expected.text}Done.` }, 'Done.'],
    ['a word changed before the last echo', 'Mode? Begin! > > ', hashOf(output), null],
    ['the proof of another game', output, hashOf('Mode? Begin? >>> '), null],
    ['no proof, of the first format', output, null, expected],
  ];
  for (const [name, played, proof, result, after = ''] of cases) {
    const pieces = [played.slice(0, 9), played.slice(9), after];
    assert.deepEqual(rebuilt(lines, echoes, pieces, proof), result, name);
  }
});

test('a replay gives the game each line once the output comes where it was submitted', () => {
  const lines = ['2', 'v', 'z'];
  const echoes = [6, 12, 12];
  // The game's output, each part ending where the game waits for a line.
  const replay = (parts, inputEnded = false) => {
    const rebuild = rebuildTranscript({ lines, echoes, proof: null, inputEnded });
    const given = [];
    let ended = false;
    const input = { addLines: (added) => given.push(added), end: () => { ended = true; }, get ended() { return ended; } };
    for (const part of parts) {
      rebuild.addOutput(part);
      rebuild.feed(input);
    }
    return { given, ended, shown: rebuild.finish()?.text ?? null };
  };
  assert.deepEqual(replay(['Mode? ', 'Turn? ', 'end']),
    { given: [['2'], ['v', 'z']], ended: false, shown: 'Mode? 2\nTurn? v\nz\nend' });
  assert.deepEqual(replay(['Mode? ', 'Turn? '], true),
    { given: [['2'], ['v', 'z']], ended: true, shown: 'Mode? 2\nTurn? v\nz\n' });
  // The game waits at 10, before the player gave another line: another game.
  assert.deepEqual(replay(['Mode? ', 'Go? ']), { given: [['2']], ended: false, shown: null });
  assert.deepEqual(replay(['Mode? ', 'Turn']), { given: [['2']], ended: false, shown: null });
});
