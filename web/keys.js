// The row of answer keys on touch screens. The game says what each read
// asks for, by name (src/console_web.cpp), and the row shows the keys that
// fit: the command letters for a command, Y and N for a confirmation,
// digits with a delete key and Enter for a number, Enter alone for Enter,
// one key for the last key press, and none for a name, which the device's
// keyboard types. The row follows the kind of answer only, never the words
// of the question.
//
// Two keys save taps: at a command, Again gives the last order confirmed
// once more (the row says data-giving while it does), and at a number
// question of a command, one key gives the number last given there
// (orders.js keeps both).

import { createOrders } from './orders.js';

export const kinds = new Set(['number', 'letter', 'confirmation', 'name', 'enter', 'key']);

// Where one character is the whole answer, a key of the row answers at
// once, as the key and Enter would.
const answeredByOneKey = new Set(['letter', 'confirmation']);

// The kind of answer asked for; a name the page does not know is taken for
// a letter, the answer the row can always type.
function kindOf(asked) {
  return kinds.has(asked) ? asked : 'letter';
}

// What the page says beside the answer line, outside the transcript, for
// a kind of answer.
const hints = {
  name: 'A name is one word: a space ends it, and what follows is read as the next answers.',
};

// How an order is shown on its key: its answers, as the keys name them.
const shownOrder = (lines) => lines.map((line) => line.trim().toUpperCase()).join(' ');

// Each key types its character into the answer line where the caret is, as
// a keyboard would; the delete key takes the character before the caret;
// Enter sends the line, and so does a letter where a letter is the answer.
// The key for the last key press calls pressLastKey. The keys leave the
// focus where it was, so an on-screen keyboard neither opens nor closes.
// A key that sends an answer does so only while the game waits for one
// (waits()): a tap meant for a question already answered answers nothing
// else. Returns what the page tells the row: each game started, each line
// the game takes, each question.
export function setUpKeys(keys, answer, { send, waits, pressLastKey }) {
  const repeat = keys.querySelector('[data-repeat]');
  const number = keys.querySelector('.last-number');
  const yes = keys.querySelector('.yes-no[data-key]').dataset.key;
  const orders = createOrders({ confirms: (line) => line.trim().toLowerCase() === yes });
  let giving = null; // the order being given again, while it goes on
  let questions = 0; // asked so far, so that an answer due is given once
  let asking = null; // the kind of answer asked last

  // Types the answer and sends it, as the player would.
  function give(line) {
    answer.type(line);
    send();
  }

  keys.addEventListener('pointerdown', (event) => {
    if (event.target.closest('button')) {
      event.preventDefault();
    }
  });
  keys.addEventListener('click', (event) => {
    if (event.target.closest('button[data-last-key]')) {
      pressLastKey(event);
      return;
    }
    const key = event.target.closest('button[data-key], button[data-delete], button[data-repeat], ' +
      'button.last-number, button.enter');
    if (!key) {
      return;
    }
    const sends = key.matches('.enter, [data-repeat], .last-number') ||
      (key.dataset.key !== undefined && answeredByOneKey.has(document.body.dataset.asked));
    // A click with no pointer (detail 0) is the form's own, by Enter in the
    // answer line, which types ahead as at a terminal.
    if (sends && event.detail !== 0 && !waits()) {
      event.preventDefault();
      return;
    }
    if (key.matches('.enter')) {
      return; // the form sends the line
    }
    if (key.dataset.repeat !== undefined) {
      giving = orders.again();
      const first = giving(asking);
      if (first === null) {
        stopGiving();
        return;
      }
      keys.dataset.giving = '';
      give(first);
    } else if (key === number) {
      give(number.dataset.number);
    } else if (key.dataset.key === undefined) {
      answer.deleteBack();
    } else {
      answer.type(key.dataset.key);
      if (answeredByOneKey.has(document.body.dataset.asked)) {
        send();
      }
    }
  });

  // What the two keys offer now, for the question asked: each is shown
  // only where it fits, and keeps its place in the row.
  function offer(kind) {
    const last = kind === 'letter' ? orders.last : null;
    if (last === null) {
      delete repeat.dataset.order;
    } else {
      repeat.dataset.order = last.join('\n');
      repeat.querySelector('.order').textContent = shownOrder(last);
    }
    const given = orders.numberFor(kind);
    if (given === null) {
      delete number.dataset.number;
    } else {
      number.dataset.number = given;
      number.querySelector('.number').textContent = given.trim();
    }
  }

  // The order given again is done, or stops.
  function stopGiving() {
    giving = null;
    delete keys.dataset.giving;
  }

  return {
    // A game starts, new or brought back from its record (or null).
    start(record) {
      orders.rebuild(record);
      stopGiving();
    },
    // The game has taken the line, at a question of this kind.
    given(line, kind) {
      orders.given(line, kind);
    },
    // The game asks: the keys offer what fits, and an order being given
    // again goes on with its next answer, once the page has shown the
    // question, if the game asks for that answer's kind; otherwise it
    // stops there, as the player's own typing would.
    asked(kind) {
      questions += 1;
      asking = kind;
      offer(kind);
      const next = giving?.(kind) ?? null;
      if (next === null) {
        stopGiving();
        return;
      }
      const question = questions;
      setTimeout(() => {
        if (question === questions && waits()) {
          give(next);
        } else {
          stopGiving();
        }
      });
    },
  };
}

// A read waits for the player: the keys that fit show, a device keyboard
// opened for a number shows digits, and the hint for the kind of answer, if
// any, is said. (The answer line's description, the question, is the
// announcer's.)
export function showAnswerKeys(asked, answer, hint) {
  const kind = kindOf(asked);
  document.body.dataset.asked = kind;
  answer.expect(kind);
  hint.textContent = hints[kind] ?? '';
}
