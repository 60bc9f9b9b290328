// A game watched: the places the watcher goes to, by answer and by turn, in
// a game played again (here one made up: the game's own is the session
// tests'), and what a screen reader is told of each step.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createWatchedGame } from '../../watch.js';
import { stepSaid } from '../../announce.js';

// A made-up game: its text, each answer echoed where it was given, and its
// turns where each began.
function madeUp(parts) {
  let text = '';
  const steps = [];
  const turns = [];
  for (const part of parts) {
    if (typeof part === 'number') {
      turns.push({ turn: part, at: text.length });
    } else if (part.answer !== undefined) {
      steps.push({ line: part.answer, at: text.length });
      text += `${part.answer}\n`;
    } else {
      text += part;
    }
  }
  return { text, steps, turns };
}

test('a game with no turn and no answer has one place, its start', () => {
  const watched = createWatchedGame(madeUp(['Pick a mode: ']));
  assert.deepEqual([watched.places, watched.last, watched.turnCount], [1, 0, 0]);
  assert.equal(watched.shown(0), 'Pick a mode: ');
  assert.deepEqual([watched.turnAt(0), watched.turnBack(0), watched.turnOn(0)], [0, 0, 0]);
  assert.equal(watched.placeOfTurn(1), null);
});

test('turns that begin with no answer between them are each placed, and back and on skip none', () => {
  // The people gone at once: turns 2 and 3 begin at the same answer.
  const watched = createWatchedGame(madeUp([
    'mode? ', { answer: '2' }, 'go? ', { answer: '' }, 1, 'T1 menu? ', { answer: '' }, 'cmd? ', { answer: 'z' },
    2, 'T2\n', 3, 'T3 menu? ', { answer: '' }, 'key',
  ]));
  assert.equal(watched.last, 5);
  assert.deepEqual([1, 2, 3].map((turn) => watched.placeOfTurn(turn)), [2, 4, 4]);
  assert.deepEqual([0, 1, 2, 3, 4, 5].map(watched.turnAt), [0, 0, 1, 1, 3, 3]);
  assert.deepEqual([0, 1, 2, 3, 4, 5].map(watched.turnOn), [2, 2, 4, 4, 5, 5]);
  assert.deepEqual([0, 1, 2, 3, 4, 5].map(watched.turnBack), [0, 0, 0, 2, 2, 4]);
  assert.equal(watched.shown(4), 'mode? 2\ngo? \nT1 menu? \ncmd? z\nT2\nT3 menu? ');
  assert.deepEqual(watched.step(4), { line: 'z', added: 'z\nT2\nT3 menu? ', reply: 'T2\nT3 menu? ' });
  assert.equal(watched.shown(5), `${watched.shown(4)}\nkey`);
});

test('a step is said as its answer, Enter for none, then the reply without its blanks', () => {
  const cases = [
    ['h 2 y', '\nHUNT\n\n  You have 12   \n\nCommit? ', 'Answer: h 2 y\nHUNT\nYou have 12\nCommit?'],
    ['', '\n>>TURN 2\n', 'Answer: Enter\n>>TURN 2'],
    ['  ', '', 'Answer: Enter'],
    ['Bree', 'Named.', 'Answer: Bree\nNamed.'],
  ];
  for (const [line, reply, said] of cases) assert.equal(stepSaid(line, reply), said, JSON.stringify(line));
});
