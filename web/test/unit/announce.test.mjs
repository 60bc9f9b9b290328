// What the announcer makes of the game's text: replies, final lines and
// figures as they are said, and the keys the rules page tells of.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createFiguresWatch, figuresText, finalLines, listeningHelp, listeningKeys, replyText, spoken }
  from '../../announce.js';

test('a reply is said line by line, without blanks at the ends of lines or empty lines', () => {
  const cases = [
    ['', ''],
    ['\n\n  \n', ''],
    ['Press enter to begin the game.', 'Press enter to begin the game.'],
    ['  SPRING   \n\nWood 50   \nHouses? ', 'SPRING\nWood 50\nHouses?'],
    ['a\r\nb', 'a\nb'],
  ];
  for (const [text, said] of cases) assert.equal(replyText(text), said, JSON.stringify(text));
});

test('the final lines are the last three paragraphs with words before the last line, whatever blanks follow', () => {
  const cases = [
    ['', ''],
    ['Press any key . . .', ''],
    ['A\n\nB\nC\n\n  \n\nD\n\nPress any key . . .\n', 'A\nB\nC\nD'],
    ['A\n\nB\nC\n\n  \n\nD\n\nPress any key . . .\n\n  \n', 'A\nB\nC\nD'],
    ['A\n\nB\n\nC\nD\n\nE\n\nPress any key . . .', 'B\nC\nD\nE'],
    ['Report\n\nScore: 12\nRank: village\nPress any key . . .\n', 'Report\nScore: 12\nRank: village'],
  ];
  for (const [text, said] of cases) assert.equal(finalLines(text), said, JSON.stringify(text));
});

test('figures are said as their cells, label and number, a row a line', () => {
  assert.equal(figuresText([]), '');
  assert.equal(figuresText([['LAND : Total   25', '    Houses     3', '   Wood 50  '], []]),
    'LAND : Total 25, Houses 3, Wood 50');
  assert.equal(figuresText([['Food 80'], ['  '], ['Ore 0', ' Tools 1']]), 'Food 80\nOre 0, Tools 1');
});

test('the figures are said as the figures now until an answer, then as the last overview of their turn', () => {
  const row = 'LAND    : Total   25  Houses    3  Clear    10\n';
  // Each case: the watch's calls in order, and what it says before the figures.
  const cases = [
    ['nothing drawn', [], ''],
    ['prose only', [['output', 'Press enter.\n', 3]], ''],
    ['a table drawn', [['output', `>OVERVIEW\n\n${row}\nPress enter. `, 3]], spoken.figuresNow(3)],
    ['a table, then an answer', [['output', row, 3], ['answered']], spoken.lastFigures(3)],
    ['then another table', [['output', row, 3], ['answered'], ['output', row, 4]], spoken.figuresNow(4)],
    // Split in its double blank: neither piece is a row alone.
    ['a row in two pieces', [['output', 'LAND  : Total   25 ', 5], ['output', ' Houses 3\n', 5]], spoken.figuresNow(5)],
    ['a row not yet ended', [['output', row.trim(), 5]], ''],
    ['a table before the first turn', [['output', row, 0]], spoken.figuresNowNoTurn],
    ['and an answer since', [['output', row, 0], ['answered']], spoken.lastFiguresNoTurn],
    ['prose after the table, no answer', [['output', row, 2], ['output', 'Wood is low.\n', 2]], spoken.figuresNow(2)],
  ];
  for (const [name, calls, heading] of cases) {
    const watch = createFiguresWatch();
    for (const [call, ...given] of calls) watch[call](...given);
    assert.equal(watch.heading(), heading, name);
  }
  assert.match(spoken.lastFigures(12), /last overview, from turn 12/);
  assert.doesNotMatch(spoken.lastFigures(12), /now/);
});

test('the listening keys are no command of the game and are told in the help and the rules', () => {
  const manual = readFileSync(new URL('../../../man/tarnhold.6', import.meta.url), 'utf8');
  const commands = [...manual.matchAll(/^\.TP\n\.B ([A-Z])$/gm)].map((found) => found[1]);
  assert.ok(commands.length >= 10, 'no commands found in the manual page');
  for (const { code, name } of Object.values(listeningKeys)) {
    const letter = code.replace(/^Key/, '');
    assert.ok(!commands.includes(letter) && !'YN'.includes(letter), `${name} is a command`);
    assert.equal(name, `Alt+${letter}`);
    assert.ok(listeningHelp.includes(name), `the help does not tell ${name}`);
    assert.ok(manual.includes(name.replace('+', '\\(pl')) || manual.includes(name), `the rules do not tell ${name}`);
  }
});
