// The row of answer keys on touch screens. The game says what each read
// asks for (a number, a letter, a name, Enter or the last key), and the row
// shows the keys that fit: digits with a delete key and Enter, the command
// letters with Y and N, Enter alone, or none, for the device's keyboard.
// The row follows the kind of answer only, never the words of the question.

// In the order of the game's own list of answers (console_platform.h).
const kinds = ['number', 'letter', 'name', 'enter', 'key'];

// Each key types its character into the answer line where the caret is, as
// a keyboard would; the delete key takes the character before the caret;
// Enter submits the form. The keys leave the focus where it was, so an
// on-screen keyboard neither opens nor closes.
export function setUpKeys(keys, line) {
  keys.addEventListener('pointerdown', (event) => {
    if (event.target.closest('button')) {
      event.preventDefault();
    }
  });
  keys.addEventListener('click', (event) => {
    const key = event.target.closest('button[data-key], button[data-delete]');
    if (!key) {
      return;
    }
    let start = line.selectionStart ?? line.value.length;
    const end = line.selectionEnd ?? line.value.length;
    if (key.dataset.key === undefined && start === end) {
      start = Math.max(start - 1, 0);
    }
    line.setRangeText(key.dataset.key ?? '', start, end, 'end');
    line.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

// A read waits for the player: the keys that fit show, a device keyboard
// opened for a number shows digits, and the answer line is described by
// the question, the line the game left open.
export function showAnswerKeys(answer, question, line, description) {
  const kind = kinds[answer] ?? 'letter';
  document.body.dataset.asked = kind;
  line.inputMode = kind === 'number' ? 'numeric' : 'text';
  description.textContent = question.trim();
}
