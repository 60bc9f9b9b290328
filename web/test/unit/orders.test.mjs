// The orders the page sees given, from the lines the game took and the
// kinds of question they met: the last order confirmed, to be given again,
// and the number last given at each number question of a command.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createOrders } from '../../orders.js';
import { kindLetter } from '../../record.js';

const confirms = (line) => line.trim().toLowerCase() === 'y';

// Lines as "line@kind", the kind by its first letter: l letter, n number,
// c confirmation, e enter, w name (a word).
const kindsByLetter = { l: 'letter', n: 'number', c: 'confirmation', e: 'enter', w: 'name' };
function given(orders, steps) {
  for (const step of steps) {
    const at = step.lastIndexOf('@');
    orders.given(step.slice(0, at), kindsByLetter[step.slice(at + 1)]);
  }
}

test('the last order confirmed is kept whole; one cancelled, refused or never confirmed is not', () => {
  const cases = [
    // lines given, the order kept
    [['m@l', '1@n', 'y@c'], ['m', '1', 'y']],
    [['e@l', 'Y@c'], ['e', 'Y']],
    [['t@l', '3@n', '2@n', 'y@c'], ['t', '3', '2', 'y']],
    [['b@l', '1@n', 'y@c', 'm@l', '1@n', 'n@c'], ['b', '1', 'y']],
    [['b@l', '1@n', 'y@c', 'm@l', '50@n', 'v@l'], ['b', '1', 'y']],
    [['b@l', '1@n', 'y@c', 'z@l', '@e', '@e'], ['b', '1', 'y']],
    [['m 1 y@l', 'v@l'], null],
    [['m@l', '@n', '1@n', 'y@c'], ['m', '', '1', 'y']],
    [['m@l', '1@n', '@c', 'y@c'], null],
    [['2@n', '@e', 'y@c'], null],
    [['m@l', '1@n', 'Tarn@w', 'y@c'], null],
    [[], null],
  ];
  for (const [steps, kept] of cases) {
    const orders = createOrders({ confirms });
    given(orders, steps);
    assert.deepEqual(orders.last, kept, steps.join(' '));
  }
});

test('at a number question of a command the number last given at the same place is offered', () => {
  const cases = [
    // lines given before, then the kind asked, the number offered
    [['m@l', '1@n', 'y@c', 'm@l'], 'number', '1'],
    [['m@l', '1@n', 'y@c', 'M@l'], 'number', '1'],
    [['m@l', '1@n', 'y@c', 'm@l'], 'letter', null],
    [['m@l', '1@n', 'y@c', 'b@l'], 'number', null],
    [['m@l', '50@n', 'v@l', 'm@l'], 'number', '50'],
    [['m@l', '1@n', 'n@c', 'm@l'], 'number', '1'],
    [['m@l', ' 12 @n', 'y@c', 'm@l'], 'number', ' 12 '],
    [['m@l', '2@n', 'y@c', 'm@l', '@n'], 'number', '2'],
    [['t@l', '3@n', '2@n', 'y@c', 't@l'], 'number', '3'],
    [['t@l', '3@n', '2@n', 'y@c', 't@l', '1@n'], 'number', '2'],
    [['t@l', '3@n', '2@n', 'y@c', 't@l', '3@n', '5@n'], 'number', null],
    [['m@l', '1@n', 'y@c', 'z@l', '@e'], 'number', null],
    [['m@l', '1@n', 'y@c'], 'number', null],
    [[], 'number', null],
  ];
  for (const [steps, kind, offered] of cases) {
    const orders = createOrders({ confirms });
    given(orders, steps);
    assert.equal(orders.numberFor(kind), offered, `${steps.join(' ')} then ${kind}`);
  }
});

test('an order given again gives each answer while the game asks for its kind, and stops where it does not', () => {
  const cases = [
    // the order kept, the kinds asked, the answers given (null: none)
    [['t@l', '3@n', '2@n', 'y@c'], ['letter', 'number', 'number', 'confirmation', 'letter'],
      ['t', '3', '2', 'y', null]],
    [['m@l', '9@n', 'y@c'], ['letter', 'letter', 'confirmation'], ['m', null, null]],
    [['m@l', '9@n', 'y@c'], ['letter', 'number', 'letter', 'confirmation'], ['m', '9', null, null]],
    [['m@l', '9@n', 'y@c'], ['number'], [null]],
    [[], ['letter'], [null]],
  ];
  for (const [steps, asked, answers] of cases) {
    const orders = createOrders({ confirms });
    given(orders, steps);
    const again = orders.again();
    assert.deepEqual(asked.map((kind) => again(kind)), answers, steps.join(' '));
  }
});

test('a game brought back has its orders back from its record; a new game has none', () => {
  const orders = createOrders({ confirms });
  const lines = ['2', '', '', 'b', '1', 'y', 'm', '3', 'n', 'm'];
  const kinds = ['number', 'enter', 'enter', 'letter', 'number', 'confirmation', 'letter', 'number',
    'confirmation', 'letter'];
  orders.rebuild({ lines, kinds: kinds.map(kindLetter).join('') });
  assert.deepEqual(orders.last, ['b', '1', 'y']);
  assert.equal(orders.numberFor('number'), '3');
  // A record of an older format says no kinds.
  orders.rebuild({ lines, kinds: null });
  assert.equal(orders.last, null);
  given(orders, ['m@l', '1@n', 'y@c', 'm@l']);
  orders.forget();
  assert.deepEqual([orders.last, orders.numberFor('number')], [null, null]);
});
