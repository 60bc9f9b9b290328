// The bridge between the game and its host is one list of calls, in
// web/session.js: the game calls no other, and the session's module, the
// node host and the build hand the game the same calls. The kinds of answer
// the page shows keys for, and the record's letters for them, are the ones
// the game names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { kinds } from '../../keys.js';
import { kindLetter } from '../../record.js';
import { bridgeCalls, createSession } from '../../session.js';

const top = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const read = (path) => readFileSync(join(top, path), 'utf8');
const names = (text, pattern) => [...new Set([...text.matchAll(pattern)].map((found) => found[1]))].sort();
const listed = [...bridgeCalls].sort();

test('the game calls the bridge listed, and nothing else on its module', () => {
  // The game's sources, and the page's library linked into it.
  const game = readdirSync(join(top, 'src')).map((name) => read(join('src', name))).join('\n') +
    read('web/clock.js');
  assert.deepEqual(names(game, /Module(?:\.|\[['"])(\w+)/g), listed);
});

test('the session\'s module, the node host and the build answer the same calls', async () => {
  // The module the session hands the game, caught as the game would get it.
  let module = null;
  const session = createSession({
    view: new Proxy({}, { get: () => () => {} }),
    store: { claim: async () => ({ keeper: { clock: 0, id: 'a' }, record: null, dropped: false }) },
    build: 'b',
    createGame: (given) => {
      module = given;
      return new Promise(() => {});
    },
    gameCode: new Promise(() => {}),
  });
  await session.start();
  const runtime = ['instantiateWasm', 'onAbort', 'print', 'printErr'];
  assert.deepEqual(Object.keys(module).sort(), [...listed, ...runtime].sort(), 'web/session.js');
  // Under node the game reads the clock as emscripten's own time() does.
  assert.deepEqual(names(read('web/node_host.js'), /Module\.(tarnhold\w+) =/g),
    listed.filter((name) => name !== 'tarnholdClock'), 'web/node_host.js');
  // The build takes the list from web/session.js itself.
  assert.match(read('web/web.cmake'), /file\(READ \$\{PROJECT_SOURCE_DIR\}\/web\/session\.js/);
});

test('the kinds of answer are the game\'s, each named once', () => {
  const webConsole = read('src/console_web.cpp');
  const enumerated = /enum class Answer \{([^}]*)\}/.exec(read('src/console_platform.h'))[1]
    .split(',').map((name) => name.trim()).sort();
  const answerName = webConsole.slice(webConsole.indexOf('answerName('));
  // Each case and the name it gives, which is the case's own.
  const cases = [...answerName.slice(0, answerName.indexOf('\n}\n'))
    .matchAll(/case platform::Answer::(\w+):\s*return "(\w+)";/g)];
  for (const [, kind, name] of cases) {
    assert.equal(name, kind, `answerName() names ${kind} "${name}"`);
  }
  assert.deepEqual(cases.map((found) => found[1]).sort(), enumerated, 'answerName()');
  assert.deepEqual([...kinds].sort(), enumerated, 'web/keys.js');
  const letters = enumerated.map(kindLetter);
  assert.ok(!letters.includes('?'), `web/record.js has no letter for ${enumerated[letters.indexOf('?')]}`);
  assert.equal(new Set(letters).size, letters.length, 'two kinds share a letter in web/record.js');
});
