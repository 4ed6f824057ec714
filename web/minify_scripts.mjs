// Minifies the page's scripts in place in the built page (scripts/web.sh), with Debian's terser:
// what a class downloads is the code without its comments and with short local names. Top-level
// names stay, as the page's scripts share them; property names stay, as the browser's and the
// emscripten glue's are read by name.
// Usage: node web/minify_scripts.mjs FILE...
import {readFileSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';

// Debian installs terser as a node module of its own, outside any node_modules of the project.
const {minify} = createRequire('/usr/share/nodejs/')('terser');

for (const file of process.argv.slice(2)) {
  const code = readFileSync(file, 'utf8');
  const result = await minify(code, {ecma: 2020, compress: true, mangle: true});
  if (typeof result.code !== 'string') throw new Error(`${file}: terser gave no code`);
  writeFileSync(file, result.code + '\n');
}
