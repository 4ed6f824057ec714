// The page's emulator draws every character the game shows in the cells the game gives it: the
// emulator's own width function (its Unicode service, which places each printed character) run
// over the game's table (stdin of `cell_width_table`), with the page's width provider
// (web/cell_widths.js) active as the page has it, must agree on every character. The same count
// for the emulator's built-in Unicode 6 table is printed for the record.
// Usage: cell_width_table | node tests/web/cell_widths_check.mjs
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import {fileURLToPath} from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const {Terminal} = await import(path.join(root, 'node_modules/@xterm/xterm/lib/xterm.mjs'));
const context = {};
vm.runInNewContext(fs.readFileSync(path.join(root, 'web/cell_widths.js'), 'utf8') +
                   '\nthis.talverinWidthProvider = talverinWidthProvider;', context);

const table = new Map();
for (const line of fs.readFileSync(0, 'utf8').split('\n')) {
  if (!line) continue;
  const [hex, cells] = line.split(' ');
  table.set(parseInt(hex, 16), Number(cells));
}
if (table.size < 100000) {
  console.error(`cell_widths_check: the table has ${table.size} characters, not every one`);
  process.exit(1);
}

// The cells the emulator gives the character after a letter: a mark none, as it joins the letter.
function disagreements(term) {
  const unicode = term._core.unicodeService;
  const differing = [];
  for (const [codePoint, cells] of table) {
    const drawn = unicode.getStringCellWidth('a' + String.fromCodePoint(codePoint)) - 1;
    if (drawn !== cells) differing.push(codePoint);
  }
  return differing;
}

const builtIn = new Terminal({allowProposedApi: true});
const builtInDiffering = disagreements(builtIn);
const page = new Terminal({allowProposedApi: true});
page.unicode.register(context.talverinWidthProvider((codePoint) => {
  const cells = table.get(codePoint);
  return cells === undefined ? -1 : cells;
}));
page.unicode.activeVersion = 'talverin';
const pageDiffering = disagreements(page);
console.log(`characters the game shows: ${table.size}`);
console.log(`the emulator's Unicode ${builtIn.unicode.activeVersion} table differs on ${builtInDiffering.length}`);
console.log(`the page's widths differ on ${pageDiffering.length}`);
if (pageDiffering.length > 0) {
  const hex = (c) => 'U+' + c.toString(16).toUpperCase().padStart(4, '0');
  console.error('the page draws otherwise: ' + pageDiffering.slice(0, 20).map(hex).join(' '));
  process.exit(1);
}
