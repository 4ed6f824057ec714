// Writes the page's xterm.js from the terminal library's ES module build, which is a quarter
// smaller than its UMD build for the same library, as the classic script the page loads (a
// module script would not load from a page opened from a disk): the module's code unchanged,
// inside a strict function, with the class it exports as the global Terminal, as the UMD build
// gives it.
// Usage: node web/xterm_script.mjs XTERM.MJS OUT.js
import {readFileSync, writeFileSync} from 'node:fs';

const [from, to] = process.argv.slice(2);
const module = readFileSync(from, 'utf8');
// The module's one export, at its end, and the map of its sources that the page does not serve.
const end = /export\s*\{\s*([\w$]+)\s+as\s+Terminal\s*\}\s*;?\s*(\/\/# sourceMappingURL=\S*\s*)?$/;
const found = module.match(end);
if (!found || /^\s*(import|export)\b/m.test(module.slice(0, found.index)) ||
    module.includes('import.meta')) {
  throw new Error(`${from}: not a module with Terminal as its only export; see web/xterm_script.mjs`);
}
writeFileSync(to, 'var Terminal = function () {\n"use strict";\n' + module.slice(0, found.index) +
                  `\nreturn ${found[1]};\n}.call(undefined);\n`);
