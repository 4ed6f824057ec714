// Prints the page's figures: its size (total and gzipped), the time from load to the gate and
// from the gate to the title, and the CPU the browser uses while the music plays and while the
// game waits for a key with nothing playing. Run by `scripts/web.sh bench`.
import {readdirSync, readFileSync, statSync} from 'node:fs';
import {join} from 'node:path';
import {gzipSync} from 'node:zlib';
import {launchBrowser, openPage, servePage, waitFor} from './page_rig.mjs';

const root = process.argv[2] || 'build-web';
const MeasureSeconds = 5;
const TicksPerSecond = 100;  // the kernel's clock ticks in /proc/PID/stat

// The page as a browser loads it from a site to play the built-in game (the one-file page, the
// packing's leftovers and the question files' readers, fetched only with a file, aside), the
// readers, and the one-file page. Each file gzipped on its own, as a server sends it.
const OneFilePage = 'talverin.html';
const FileReaders = ['talverin-files.js', 'talverin-files.wasm'];
// What a class may download to play the built-in game: 300 kB.
const ServedGoalBytes = 300000;
function pageSize() {
  const files = [];
  for (const name of readdirSync(root).sort()) {
    const path = join(root, name);
    if (name === OneFilePage || !statSync(path).isFile()) continue;
    const bytes = readFileSync(path);
    files.push({name, size: bytes.length, gzipped: gzipSync(bytes, {level: 9}).length});
  }
  const sum = (list, key) => list.reduce((total, file) => total + file[key], 0);
  const served = files.filter((file) => !FileReaders.includes(file.name));
  const readers = files.filter((file) => FileReaders.includes(file.name));
  const single = readFileSync(join(root, OneFilePage));
  return {files, total: sum(served, 'size'), gzipped: sum(served, 'gzipped'),
          readers: sum(readers, 'size'), readersGzipped: sum(readers, 'gzipped'),
          single: single.length, singleGzipped: gzipSync(single, {level: 9}).length};
}

// CPU seconds used so far by every process below `pid` (the browser's, below this script).
function treeCpuSeconds(pid) {
  const children = new Map();
  const cpu = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
    cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / TicksPerSecond);
  }
  let sum = -(cpu.get(pid) || 0);
  const stack = [pid];
  while (stack.length > 0) {
    const p = stack.pop();
    sum += cpu.get(p) || 0;
    stack.push(...(children.get(p) || []));
  }
  return sum;
}

async function cpuPercentOver(pid, seconds) {
  const before = treeCpuSeconds(pid);
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  return (100 * (treeCpuSeconds(pid) - before)) / seconds;
}

const size = pageSize();
const kib = (bytes) => (bytes / 1024).toFixed(1);
for (const file of size.files) {
  console.log(`  ${file.name.padEnd(24)} ${String(file.size).padStart(9)} B, gzipped ${String(file.gzipped).padStart(8)} B`);
}
console.log(`page size: ${kib(size.total)} KiB, gzipped ${kib(size.gzipped)} KiB (${size.gzipped} B), ` +
            `${size.gzipped <= ServedGoalBytes ? 'within' : 'over'} the goal of ${ServedGoalBytes} B`);
console.log(`question files' readers, fetched with a file: ${kib(size.readers)} KiB, gzipped ${kib(size.readersGzipped)} KiB`);
console.log(`one-file page (${OneFilePage}): ${kib(size.single)} KiB, gzipped ${kib(size.singleGzipped)} KiB`);

const server = await servePage(root);
const browser = await launchBrowser();
try {
  const pid = process.pid;
  const page = await openPage(browser, server.url + (process.argv[3] || ''));
  const timings = await page.evaluate(() => talverin.timings());
  console.log(`load to gate: ${(timings.gateShown - timings.loadStart).toFixed(1)} ms`);
  const pressed = await page.evaluate(() => performance.now());
  await page.keyboard.press('Enter');
  await waitFor(page, () => talverin.screen()[0].includes('T A L V E R I N'), undefined, 30000, 1);
  const titled = await page.evaluate(() => performance.now());
  console.log(`gate to title: ${(titled - pressed).toFixed(1)} ms (key press to the title's first row)`);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  console.log(`CPU while the opening tune plays: ${(await cpuPercentOver(pid, MeasureSeconds)).toFixed(1)} % of a core`);
  // The opening lasts about 16.2 s; then the count prompt waits with nothing playing.
  await waitFor(page, () => talverin.cursor().row === 24, undefined, 30000);
  await new Promise((resolve) => setTimeout(resolve, 19000 - MeasureSeconds * 1000));
  console.log(`CPU while it waits for a key: ${(await cpuPercentOver(pid, MeasureSeconds)).toFixed(1)} % of a core`);
} finally {
  await browser.close();
  server.close();
}
