// The linter of the page's JavaScript and of its tests: eslint's
// recommended rules, with the globals of where each file runs.
import js from '@eslint/js';
import globals from 'globals';

// The build fills in the site's files where sw.js holds a placeholder that
// is not yet JavaScript: an empty list stands in for them here.
const siteFilesStamp = {
  meta: { name: 'site-files-stamp' },
  preprocess: (text) => [text.replace('{@TARNHOLD_SITE_FILES@}', '{}')],
  postprocess: (messages) => messages.flat(),
};

export default [
  { ignores: ['node_modules/'] },
  js.configs.recommended,
  {
    // The page's modules, in the browser.
    files: ['*.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  {
    // The service worker.
    files: ['sw.js'],
    processor: siteFilesStamp,
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
  {
    // Linked into the game by emscripten: the clock as a library of the
    // game's imports, and the node host as code run before the game.
    files: ['clock.js', 'node_host.js'],
    languageOptions: { sourceType: 'script' },
  },
  {
    files: ['clock.js'],
    languageOptions: {
      globals: { mergeInto: 'readonly', LibraryManager: 'readonly', Module: 'readonly', HEAP32: 'readonly' },
    },
  },
  {
    // The game's loader, which the page's script before it defines.
    files: ['page.js'],
    languageOptions: { globals: { createTarnhold: 'readonly' } },
  },
  {
    // The transcript shows control characters as pictures: its patterns
    // name them on purpose.
    files: ['transcript.js'],
    rules: { 'no-control-regex': 'off' },
  },
  {
    files: ['node_host.js'],
    languageOptions: { globals: { ...globals.node, Module: 'writable' } },
  },
  {
    // The tests run under node and hand functions to the page, which run there.
    files: ['test/**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
  {
    files: ['test/**/*.cjs'],
    languageOptions: { sourceType: 'commonjs', globals: globals.node },
  },
];
