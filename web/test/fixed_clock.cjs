// Preloaded into node with --require: the clock stands still at the seconds
// given in FIXED_CLOCK_SECONDS, so the game's draws, and so a whole game,
// repeat. The page's tests put the same clock in the page.
'use strict';
const { readFileSync } = require('node:fs');
const { join } = require('node:path');
// The native tests' clock, from the one place its value is written.
const header = readFileSync(join(__dirname, '..', '..', 'tests', 'fixed_clock.h'), 'utf8');
const seconds = Number(process.env.FIXED_CLOCK_SECONDS || /FIXED_CLOCK_DEFAULT (\d+)/.exec(header)[1]);
Date.now = function () {
  return seconds * 1000;
};
