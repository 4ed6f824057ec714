// Packs the built page (scripts/web.sh): talverin-built.js (the question file the page was built
// to play, if any), the service worker's list of the page's files, and talverin.html, the whole
// page in one file (the WebAssembly, scripts, worklet and font inside it) that plays when opened
// from a disk or a mail, where a page cannot fetch the files beside it.
// Usage: node web/pack_page.mjs OUT [QUESTION_FILE]
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';
import {basename, join} from 'node:path';

const [out, bankPath] = process.argv.slice(2);
const here = new URL('.', import.meta.url).pathname;
const read = (name) => readFileSync(join(out, name));
const base64 = (bytes) => Buffer.from(bytes).toString('base64');

// The page's files, as the service worker keeps them.
const PageFiles = ['index.html', 'xterm.css', 'talverin.css', 'xterm.js', 'cell_widths.js',
                   'talverin-game.js', 'talverin-built.js', 'talverin.js', 'talverin.wasm',
                   'speaker.wasm', 'speaker_worklet.js', 'talverin-mono.woff2',
                   'manifest.webmanifest', 'talverin.svg', 'talverin-files.js',
                   'talverin-files.wasm'];

const built = {};
if (bankPath) built.bank = {name: basename(bankPath), data: base64(readFileSync(bankPath))};
const builtScript = (value) =>
  '// What scripts/web.sh built this page with.\nwindow.talverinBuilt = ' +
  JSON.stringify(value) + ';\n';
writeFileSync(join(out, 'talverin-built.js'), builtScript(built));

const version = createHash('sha256');
for (const name of PageFiles) version.update(name).update(read(name));
const worker = readFileSync(join(here, 'talverin_sw.js'), 'utf8')
  .replace('@VERSION@', version.digest('hex').slice(0, 16))
  .replace('@FILES@', JSON.stringify(['./', ...PageFiles]));
writeFileSync(join(out, 'talverin_sw.js'), worker);

// Inline text may not close its own element early.
const inlineScript = (text) => '<script>' + text.replaceAll('</script', '<\\/script') + '</script>';
const inlineStyle = (text) => '<style>' + text.replaceAll('</style', '<\\/style') + '</style>';
// The one-file page has a single game module, the one that also reads question files.
const assets = {
  game: base64(read('talverin-files.wasm')),
  speaker: base64(read('speaker.wasm')),
  worklet: read('speaker_worklet.js').toString('utf8'),
};
const font = 'data:font/woff2;base64,' + base64(read('talverin-mono.woff2'));
let html = read('index.html').toString('utf8');
// A page from a file has neither a manifest nor a worker; its icon goes inside it.
html = html.replace(/<link rel="manifest"[^>]*>\n/, '')
  .replace('href="talverin.svg"', `href="data:image/svg+xml;base64,${base64(read('talverin.svg'))}"`)
  .replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) =>
    inlineStyle(read(name).toString('utf8').replace('url("talverin-mono.woff2")', `url("${font}")`)))
  .replace(/<script src="([^"]+)"><\/script>/g, (_, name) =>
    inlineScript(name === 'talverin-built.js' ? builtScript({...built, assets})
                 : read(name === 'talverin-game.js' ? 'talverin-files.js' : name).toString('utf8')));
writeFileSync(join(out, 'talverin.html'), html);
