// The page's script made one file at build time (web/bundle.cmake): each
// module once, after the modules it imports, without imports, exports,
// comment lines, blank lines or indentation, and the same program as the
// modules.
// Environment: CMAKE (cmake from PATH if unset).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const script = join(web, 'bundle.cmake');

// Bundles the modules given ({ name: text }) from the entry; the folder is
// removed after the check has seen the result.
async function bundled(modules, entry, check) {
  const folder = mkdtempSync(join(tmpdir(), 'tarnhold-bundle-'));
  try {
    for (const [name, text] of Object.entries(modules)) {
      writeFileSync(join(folder, name), text);
    }
    const output = join(folder, 'bundle.mjs');
    const run = spawnSync(process.env.CMAKE || 'cmake',
      [`-DSOURCE=${folder}`, `-DENTRY=${entry}`, `-DOUTPUT=${output}`, '-P', script], { encoding: 'utf8' });
    return await check(run, output);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

test('modules come once each, after what they import, and run as the modules do', async () => {
  const modules = {
    'main.js': [
      '// The entry.',
      "import { twice } from './twice.js';",
      'import {',
      '  base,',
      '  // the unit',
      '  unit,',
      "} from './base.js';",
      '',
      '',
      "const text = 'a line // that is not a comment';",
      'globalThis.bundleResult = { value: twice(base + unit), text };',
    ].join('\n'),
    'twice.js': "import { base } from './base.js';\n// Doubles.\nexport function twice(value) {\n  return 2 * value + base - base;\n}\n",
    'base.js': 'export const base = 20;\n  // One more.\nexport const unit = 1;\n',
  };
  await bundled(modules, 'main.js', async (run, output) => {
    assert.equal(run.status, 0, run.stderr);
    const text = readFileSync(output, 'utf8');
    assert.doesNotMatch(text, /^\s*(import|export)\b/m);
    assert.doesNotMatch(text, /^\s*\/\/ (The entry|Doubles|One more|the unit)/m);
    assert.doesNotMatch(text, /\n\n/);
    assert.doesNotMatch(text, /^ /m, 'a line is indented');
    assert.equal(text.match(/const base = 20/g).length, 1);
    assert.ok(text.indexOf('const base') < text.indexOf('function twice'));
    assert.ok(text.indexOf('function twice') < text.indexOf('globalThis.bundleResult'));
    await import(pathToFileURL(output));
    assert.deepEqual(globalThis.bundleResult, { value: 42, text: 'a line // that is not a comment' });
  });
});

test('a name declared at the top of two modules stops the build, naming it', async () => {
  const modules = {
    'main.js': "import { shown } from './other.js';\nfunction format(value) {\n  return value;\n}\nshown(format(1));\n",
    'other.js': 'function format(value) {\n  return `${value}`;\n}\nexport function shown(value) {\n  return format(value);\n}\n',
  };
  await bundled(modules, 'main.js', (run) => {
    assert.notEqual(run.status, 0);
    assert.match(run.stderr, /format is declared at the top of main\.js and of another/);
  });
});

test("the page's own modules make one module that parses, each module after those it imports", async () => {
  const sources = {};
  for (const name of readdirSync(web).filter((file) => file.endsWith('.js'))) {
    sources[name] = readFileSync(join(web, name), 'utf8');
  }
  await bundled(sources, 'page.js', (run, output) => {
    assert.equal(run.status, 0, run.stderr);
    const text = readFileSync(output, 'utf8');
    const checked = spawnSync(process.execPath, ['--check', output], { encoding: 'utf8' });
    assert.equal(checked.status, 0, checked.stderr);
    const at = (declaration) => {
      const found = text.indexOf(declaration);
      assert.notEqual(found, -1, declaration);
      return found;
    };
    assert.ok(at('function createScrollbackText(') < at('function claimRecord('));
    assert.ok(at('const longestLine') < at('function claimRecord('));
    assert.ok(at('function claimRecord(') < at('await claimRecord(build)'));
  });
});
