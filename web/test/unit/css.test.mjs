// The site's stylesheets (web/css.cmake): the same rules as the sources,
// without their comments, indentation or blank lines.
// Environment: CMAKE (cmake from PATH if unset).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

function made(input) {
  const folder = mkdtempSync(join(tmpdir(), 'tarnhold-css-'));
  try {
    const output = join(folder, 'made.css');
    const run = spawnSync(process.env.CMAKE || 'cmake',
      [`-DINPUT=${input}`, `-DOUTPUT=${output}`, '-P', join(web, 'css.cmake')], { encoding: 'utf8' });
    return { run, text: run.status === 0 ? readFileSync(output, 'utf8') : null };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The rules alone: no comment, and one blank wherever there was white space.
const rulesOf = (text) => text.replace(/\/\*[\s\S]*?\*\//g, ' ').replace(/\s+/g, ' ').trim();

test('each stylesheet keeps its rules and loses its comments and indentation', () => {
  for (const name of ['style.css', 'rules.css', 'games.css']) {
    const source = join(web, name);
    const { run, text } = made(source);
    assert.equal(run.status, 0, run.stderr);
    assert.doesNotMatch(text, /\/\*|\*\//, name);
    assert.doesNotMatch(text, /^\s/m, `${name}: a line is indented or blank`);
    assert.equal(rulesOf(text), rulesOf(readFileSync(source, 'utf8')), name);
  }
});

test('a comment left open stops the build', () => {
  const folder = mkdtempSync(join(tmpdir(), 'tarnhold-css-'));
  try {
    const input = join(folder, 'open.css');
    writeFileSync(input, 'a {\n  color: red; /* never closed\n}\n');
    const { run } = made(input);
    assert.notEqual(run.status, 0);
    assert.match(run.stderr, /a comment is not closed/);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
