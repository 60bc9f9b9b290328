// What the announcer makes of the game's text: replies, final lines and
// figures as they are said, and the keys the rules page tells of.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { figuresText, finalLines, listeningHelp, listeningKeys, replyText } from '../../announce.js';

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

test('the final lines are the last three paragraphs with words, whatever blanks follow', () => {
  const cases = [
    ['', ''],
    ['A\n\nB\nC\n\n  \n\nD\n\nPress any key . . .\n', 'B\nC\nD\nPress any key . . .'],
    ['Report\n\nScore: 12\nRank: village\n  \n\n', 'Report\nScore: 12\nRank: village'],
    ['one paragraph\nof two lines', 'one paragraph\nof two lines'],
  ];
  for (const [text, said] of cases) assert.equal(finalLines(text), said, JSON.stringify(text));
});

test('figures are said as their cells, label and number, a row a line', () => {
  assert.equal(figuresText([]), '');
  assert.equal(figuresText([['LAND : Total   25', '    Houses     3', '   Wood 50  '], []]),
    'LAND : Total 25, Houses 3, Wood 50');
  assert.equal(figuresText([['Food 80'], ['  '], ['Ore 0', ' Tools 1']]), 'Food 80\nOre 0, Tools 1');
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
