// The orders the player gives, as the page sees them: each line the game
// took and the kind of question it answered, never the game's words. An
// order runs from a command letter (a line given where the game asks for a
// letter) to its confirmation. The last order confirmed can be given again
// whole, each answer only where the game asks for its kind again; and at a
// number question of a command, the number last given there is at hand.

import { kindOfLetter } from './record.js';

// A command's numbers are kept by its letter, in either case, and by the
// place of the number in the order, so that each of two number questions
// has its own.
const numberPlace = (letter, at) => `${letter.trim().toLowerCase()} ${at}`;

// confirms(line): whether an answer to a confirmation says yes.
export function createOrders({ confirms }) {
  let order = null; // the order being given: [{ line, kind }], or null
  let numbersGiven = 0; // in the order being given
  let last = null; // the last order confirmed
  const numbers = new Map();

  function given(line, kind) {
    if (kind === 'letter') {
      order = [{ line, kind }];
      numbersGiven = 0;
      return;
    }
    if (order === null) {
      return;
    }
    if (kind === 'number' || kind === 'confirmation') {
      order.push({ line, kind });
    } else {
      order = null;
      return;
    }
    if (kind === 'number' && line.trim() !== '') {
      numbers.set(numberPlace(order[0].line, numbersGiven), line);
      numbersGiven += 1;
    }
    if (kind === 'confirmation') {
      if (confirms(line)) {
        last = order;
      }
      order = null;
    }
  }

  function forget() {
    order = null;
    numbersGiven = 0;
    last = null;
    numbers.clear();
  }

  return {
    // A line the game has taken, at a question of this kind.
    given,
    // A new game: nothing given yet.
    forget,
    // A game brought back: its record's lines, with the kinds they met.
    rebuild(record) {
      forget();
      if (typeof record?.kinds !== 'string') {
        return;
      }
      record.lines.forEach((line, at) => given(line, kindOfLetter(record.kinds[at])));
    },
    // The answers of the last order confirmed, or null.
    get last() {
      return last === null ? null : last.map((step) => step.line);
    },
    // At a number question of a command, the number last given at the same
    // place of the same command, or null.
    numberFor(kind) {
      if (kind !== 'number' || order === null) {
        return null;
      }
      return numbers.get(numberPlace(order[0].line, numbersGiven)) ?? null;
    },
    // The last order confirmed, to be given again: a function that takes
    // the kind of each question the game asks from its command letter on,
    // and gives the order's answer for it, or null once the game asks for
    // another kind than the order's next answer, or the order is done.
    again() {
      const steps = last ?? [];
      let at = 0;
      return (kind) => {
        const step = steps[at];
        if (step === undefined || step.kind !== kind) {
          at = steps.length;
          return null;
        }
        at += 1;
        return step.line;
      };
    },
  };
}
