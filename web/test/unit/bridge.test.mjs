// The bridge between the game and its host is one list of calls, written
// atop src/console_web.cpp with their contracts: the game calls no other,
// and the page, the node host and the build's list of what a page may hand
// the game name the same calls. The kinds of answer the page shows keys
// for are the ones the game names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { kinds } from '../../keys.js';

const top = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const read = (path) => readFileSync(join(top, path), 'utf8');
const names = (text, pattern) => [...new Set([...text.matchAll(pattern)].map((found) => found[1]))].sort();

const webConsole = read('src/console_web.cpp');
const listed = names(webConsole, /^\/\/ {3}(tarnhold\w+)\(/gm);

test('the game calls the bridge it lists, and nothing else on its module', () => {
  assert.ok(listed.length >= 7, `the listing names ${listed}`);
  // The game's sources, and the page's library linked into it.
  const game = readdirSync(join(top, 'src')).map((name) => read(join('src', name))).join('\n') +
    read('web/clock.js');
  assert.deepEqual(names(game, /Module(?:\.|\[['"])(\w+)/g), listed);
});

test('the page, the node host and the build name the same calls', () => {
  const page = read('web/page.js');
  const module = page.slice(page.indexOf('function gameModule('));
  assert.deepEqual(names(module, /^ {4}(tarnhold\w+):/gm), listed, 'web/page.js');
  // Under node the game reads the clock as emscripten's own time() does.
  assert.deepEqual(names(read('web/node_host.js'), /Module\.(tarnhold\w+) =/g),
    listed.filter((name) => name !== 'tarnholdClock'), 'web/node_host.js');
  const build = /^set\(bridge ([^)]*)\)/m.exec(read('web/web.cmake'));
  assert.deepEqual(build[1].split(/\s+/).filter(Boolean).sort(), listed, 'web/web.cmake');
});

test('the kinds of answer are the game\'s, each named once', () => {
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
});
