// The record's format: what is checked before a record is replayed, where a
// replay gives each line, and the transcript it rebuilds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkRecord, createOutputHash, createRecordStore, createReplay, emptyProof, proofOf } from '../../record.js';
import { memoryStorage } from '../memory_storage.mjs';

const build = 'b1';
const good = {
  format: 3, build, clock: 1e12, lines: ['2', '', 'v'], asks: [1, 3, 4], kinds: 'nel', proof: 'p1',
};
const stored = (changes) => JSON.stringify({ ...good, ...changes });
const taken = {
  format: 3, clock: good.clock, lines: good.lines, asks: good.asks, kinds: good.kinds, echoes: null,
  pending: [], inputEnded: false, ended: false, proof: 'p1', build,
};
// A record of the second format: each line placed by where it was echoed.
const older = { format: 2, build, clock: 1e12, lines: ['2', '', 'v'], echoes: [40, 41, 90], proof: 'p1' };

test('a record is taken as it is, with how it ended and what proves its game, whatever build stored it', () => {
  const cases = [
    [{}, taken],
    [{ ended: true }, { ...taken, ended: true }],
    [{ inputEnded: true, ended: true }, { ...taken, inputEnded: true, ended: true }],
    [{ ended: 'yes' }, taken],
    [{ pending: ['h 2 y', 'z'] }, { ...taken, pending: ['h 2 y', 'z'] }],
    // Ctrl-D before the first line, and lines sent before the game asked.
    [{ lines: [], asks: [], kinds: '', inputEnded: true },
      { ...taken, lines: [], asks: [], kinds: '', inputEnded: true }],
    [{ lines: [], asks: [], kinds: '', pending: ['2'] },
      { ...taken, lines: [], asks: [], kinds: '', pending: ['2'] }],
    [{ lines: ['x'.repeat(4096)], asks: [1], kinds: 'n' },
      { ...taken, lines: ['x'.repeat(4096)], asks: [1], kinds: 'n' }],
    // Lines given at one question, as a burst of an older page's was.
    [{ asks: [1, 1, 1] }, { ...taken, asks: [1, 1, 1] }],
    [{ build: 'b2' }, { ...taken, build: 'b2' }],
  ];
  for (const [changes, expected] of cases) {
    assert.deepEqual(checkRecord(stored(changes)), expected, JSON.stringify(changes).slice(0, 40));
  }
  // The older formats, placed by their echoes.
  const placed = { ...taken, format: 2, asks: null, kinds: null, echoes: older.echoes };
  assert.deepEqual(checkRecord(JSON.stringify(older)), placed);
  assert.deepEqual(checkRecord(JSON.stringify({ ...older, format: 1, proof: undefined })),
    { ...placed, format: 1, proof: null });
});

test('a record that cannot be replayed is refused', () => {
  const refused = {
    'not JSON': '{"format":3,',
    'JSON null': 'null',
    'a string': '"record"',
    'another format': stored({ format: 4 }),
    'no proof': stored({ proof: undefined }),
    'no build': stored({ build: undefined }),
    'no clock': stored({ clock: undefined }),
    'a clock that is not a number': stored({ clock: '1000' }),
    'no lines': stored({ lines: [], asks: [], kinds: '' }),
    'lines not a list': stored({ lines: 'v' }),
    'more lines than questions': stored({ asks: [1, 3] }),
    'more lines than kinds': stored({ kinds: 'ne' }),
    'a kind the game has not': stored({ kinds: 'nex' }),
    'a question before the first': stored({ asks: [0, 3, 4] }),
    'a question that goes back': stored({ asks: [1, 4, 3] }),
    'a question that is not whole': stored({ asks: [1, 3.5, 4] }),
    'a question out of range': stored({ asks: [1, 3, 2 ** 60] }),
    'a line that is not text': stored({ lines: ['2', 3, 'v'] }),
    'a line with a line end': stored({ lines: ['2', '\n', 'v'] }),
    'a line longer than the page takes': stored({ lines: ['2', 'x'.repeat(4097), 'v'] }),
    'a pending line that is not text': stored({ pending: [7] }),
    'pending lines not a list': stored({ pending: 'z' }),
    'the second format without its proof': JSON.stringify({ ...older, proof: undefined }),
    'the second format placed by questions': JSON.stringify({ ...good, format: 2 }),
    'an echo that goes back': JSON.stringify({ ...older, echoes: [40, 39, 90] }),
    'a negative echo': JSON.stringify({ ...older, lines: ['2'], echoes: [-1] }),
    'more lines than echoes': JSON.stringify({ ...older, echoes: [40, 41] }),
  };
  for (const [name, text] of Object.entries(refused)) {
    assert.equal(checkRecord(text), null, name);
  }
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
  assert.equal(hashOf(''), emptyProof);
  // The proof kept games hold: a page that hashed otherwise would find every
  // one of them reworded.
  assert.equal(hashOf('Mode? Begin? > > \u00e9\u2400\n'), '1mudgeh.17gjgbt');
});

// A game played against a replay: its reads, each after the output given,
// at the question given ({ output, ask, kind }); at each the replay gives
// the lines due. Returns what it gave at each read, and what finish() says.
function play(record, reads, more = '') {
  const replay = createReplay(checkRecord(JSON.stringify(record)));
  const hash = createOutputHash();
  const gave = [];
  for (const { output, ask, kind } of reads) {
    replay.output(output);
    hash.add(output);
    const given = replay.due(ask, kind, hash.state());
    gave.push(given);
    if (given === null) break;
  }
  replay.output(more);
  return { gave, shown: replay.finish() };
}

test('each line is given at the question it was given at, and echoed where the output stands', () => {
  const output = ['Mode? ', 'Begin? ', 'Menu? ', 'Command? '];
  const reads = [
    { output: output[0], ask: 1, kind: 'number' },
    { output: output[1], ask: 3, kind: 'enter' },
    { output: output[2], ask: 4, kind: 'enter' },
    { output: output[3], ask: 5, kind: 'letter' },
  ];
  const record = { ...good, lines: ['2', '', '', 'v'], asks: [1, 3, 4, 5], kinds: 'neel' };
  record.proof = hashOf(output.join(''));
  assert.deepEqual(play(record, reads, 'Done.'), {
    gave: [['2'], [''], [''], ['v']],
    shown: { text: 'Mode? 2\nBegin? \nMenu? \nCommand? v\nDone.', dropped: 0, exact: true },
  });
  // Lines given at one question go together, as typed ahead.
  assert.deepEqual(play({ ...record, asks: [1, 1, 1, 1] }, reads.slice(0, 1)).gave, [['2', '', '', 'v']]);
  // The same questions with other words: the same game, not word for word.
  const reworded = reads.map((read) => ({ ...read, output: read.output.toUpperCase() }));
  assert.deepEqual(play(record, reworded).shown,
    { text: 'MODE? 2\nBEGIN? \nMENU? \nCOMMAND? v\n', dropped: 0, exact: false });
});

test('a replay that asks otherwise than the record is not the game recorded', () => {
  const record = { ...good, lines: ['2', 'v'], asks: [1, 4], kinds: 'nl', proof: 'p' };
  const cases = [
    // The game waits at a question where the player gave no line.
    ['waits before the line', [{ output: 'a', ask: 1, kind: 'number' }, { output: 'b', ask: 3, kind: 'enter' }]],
    // The line's question comes, but of another kind.
    ['another kind', [{ output: 'a', ask: 1, kind: 'number' }, { output: 'b', ask: 4, kind: 'number' }]],
    ['another kind at the first', [{ output: 'a', ask: 1, kind: 'letter' }]],
    // The game has gone past the line's question without waiting there.
    ['past the question', [{ output: 'a', ask: 1, kind: 'number' }, { output: 'b', ask: 5, kind: 'letter' }]],
  ];
  for (const [name, reads] of cases) {
    const { gave, shown } = play(record, reads);
    assert.equal(gave.at(-1), null, name);
    assert.equal(shown, null, name);
  }
  // A replay that ends before the last line is given does not fit either.
  assert.equal(play(record, [{ output: 'a', ask: 1, kind: 'number' }]).shown, null);
});

test('a record of the older formats gives its lines where they were echoed, and is proven by its output', () => {
  const output = 'Mode? Begin? > > ';
  const lines = ['2', '', 'v'];
  const echoes = [6, 13, 17];
  const expected = { text: 'Mode? 2\nBegin? \n> > v\n', dropped: 0, exact: true };
  const reads = (text) => [
    { output: text.slice(0, 6), ask: 1, kind: 'number' },
    { output: text.slice(6, 13), ask: 3, kind: 'enter' },
    { output: text.slice(13), ask: 4, kind: 'letter' },
  ];
  const record = { ...older, lines, echoes, proof: hashOf(output) };
  assert.deepEqual(play(record, reads(output)), { gave: [['2'], [''], ['v']], shown: expected });
  assert.deepEqual(play({ ...record, format: 1, proof: undefined }, reads(output)).shown, expected);
  assert.equal(play(record, reads('Mode? Begin! > > ')).shown.exact, false);
  // An echo past where the game waits: the game waits where no line was given.
  assert.equal(play({ ...record, echoes: [6, 14, 17] }, reads(output)).gave[1], null);
});

test('lines sent past a finished game\'s end, as an older page kept them, are not the game\'s', () => {
  const record = { ...older, lines: ['z', 'x', ''], echoes: [4, 30, 30], ended: true };
  const replay = createReplay(checkRecord(JSON.stringify(record)));
  replay.output('End?');
  assert.deepEqual(replay.due(1, 'letter', ''), ['z']);
  replay.output(' Press any key to continue . . .');
  assert.equal(replay.finish(), null, 'lines left over, before the last key');
  replay.pastEnd();
  assert.ok(replay.finish() !== null);
});

test('the rebuilt transcript keeps what the screen keeps, lines echoed included', () => {
  // 12,500 lines of output, with a line given after each thousandth.
  const lines = [];
  const asks = [];
  const reads = [];
  let pending = '';
  for (let at = 0; at < 12500; at += 1) {
    pending += `line ${at}\n`;
    if (at % 1000 === 999) {
      lines.push(`answer ${at}`);
      asks.push(lines.length);
      reads.push({ output: pending, ask: lines.length, kind: 'letter' });
      pending = '';
    }
  }
  const record = { ...good, lines, asks, kinds: 'l'.repeat(lines.length) };
  const { shown } = play(record, reads, pending);
  const kept = shown.text.split('\n');
  // 12,512 lines written: the oldest 2,000 go, a thousand at a time.
  assert.equal(shown.dropped, 2000);
  assert.equal(kept.length - 1, 12512 - 2000);
  // Two lines given were among the lines dropped.
  assert.equal(kept[0], 'line 1999');
  assert.equal(kept[kept.length - 2], 'line 12499');
  assert.equal(kept[kept.indexOf('line 11999') + 1], 'answer 11999');
});

test('a keeper stores its game as it goes, keeps the last good copy when a save fails, and says a failure once', () => {
  const local = memoryStorage();
  const store = createRecordStore({
    local: () => local,
    session: () => memoryStorage(),
    locks: null,
    folder: '/a|b/',
  });
  const keeper = store.newKeeper(build);
  keeper.gave(['2'], 1, 'number', [1, 2]);
  keeper.waiting(['v', 'z']);
  assert.equal(keeper.save(), null);
  const key = `tarnhold-game-/a|b/|${keeper.id}`;
  const first = JSON.parse(local.getItem(key));
  assert.deepEqual({ ...first, clock: 0 }, {
    format: 3, build, clock: 0, lines: ['2'], asks: [1], kinds: 'n', proof: proofOf([1, 2]), pending: ['v', 'z'],
  });
  local.full(true);
  keeper.gave(['v'], 4, 'letter', [3, 4]);
  assert.equal(keeper.save(), 'full');
  assert.equal(keeper.save(), null, 'said again');
  assert.deepEqual(JSON.parse(local.getItem(key)), first, 'the last good copy is gone');
  local.full(false);
  assert.equal(keeper.save(), null);
  keeper.finish();
  keeper.save();
  assert.deepEqual(JSON.parse(local.getItem(key)).lines, ['2', 'v']);
  assert.equal(JSON.parse(local.getItem(key)).proof, proofOf([3, 4]));
  assert.equal(JSON.parse(local.getItem(key)).ended, true);
  assert.equal(JSON.parse(local.getItem(key)).pending, undefined, 'lines sent past the end are kept');
  keeper.drop();
  assert.equal(local.getItem(key), null);
});
