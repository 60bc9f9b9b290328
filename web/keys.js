// The row of answer keys on touch screens. The game says what each read
// asks for, by name (src/console_web.cpp), and the row shows the keys that
// fit: the command letters for a command, Y and N for a confirmation,
// digits with a delete key and Enter for a number, Enter alone for Enter,
// one key for the last key press, and none for a name, which the device's
// keyboard types. The row follows the kind of answer only, never the words
// of the question.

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

// Each key types its character into the answer line where the caret is, as
// a keyboard would; the delete key takes the character before the caret;
// Enter sends the line, and so does a letter where a letter is the answer.
// The key for the last key press calls pressLastKey. The keys leave the
// focus where it was, so an on-screen keyboard neither opens nor closes.
export function setUpKeys(keys, answer, { send, pressLastKey }) {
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
    const key = event.target.closest('button[data-key], button[data-delete]');
    if (!key) {
      return;
    }
    if (key.dataset.key === undefined) {
      answer.deleteBack();
      return;
    }
    answer.type(key.dataset.key);
    if (answeredByOneKey.has(document.body.dataset.asked)) {
      send();
    }
  });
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
