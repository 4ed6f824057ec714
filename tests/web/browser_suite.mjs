// The browser suite: the built page in headless Chromium, read as a player sees and hears it.
// Usage: node tests/web/browser_suite.mjs TEST (one of the names below); CTest runs each.
// Environment: TALVERIN_WEB_ROOT (the built page), TALVERIN_EXPECTED_SCREENS, TALVERIN_NOTE_CHECK
// and TALVERIN_PATH (the desktop's programs), TALVERIN_EXAMPLES_DIR (the example question files).
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, writeFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {launchBrowser, openPage, servePage, waitFor} from './page_rig.mjs';

const root = process.env.TALVERIN_WEB_ROOT || 'build-web';
const desktopGame = resolve(process.env.TALVERIN_PATH || 'build/talverin');
// Noon, local time, in the page's time zone (UTC): the seed the expected screens use.
const Noon = new Date('2026-01-01T12:00:00Z');
const CountPrompt = 'There are  250  questions available. How many do you want to be asked? ';

const row = (screen, n) => screen[n - 1].trimEnd();

// The page's colours of every row as the expected screens write them: two hex digits a cell.
async function pageColours(page) {
  return page.evaluate(() => {
    const hex = (n) => (n < 0 ? '?' : n.toString(16));
    return Array.from({length: 25}, (_, r) =>
      talverin.colors(r + 1).map(([fg, bg]) => hex(fg) + hex(bg)).join(''));
  });
}

async function waitForScreen(page, test, what, timeoutMs = 30000, arg = undefined) {
  try {
    await waitFor(page, test, arg, timeoutMs);
  } catch (failure) {
    const shown = await page.evaluate(() => talverin.screen().join('\n'));
    throw new Error(`${what} did not show in ${timeoutMs} ms; the page shows:\n${shown}`);
  }
}

// Waits until the page shows `want`: its rows (`screen`, 25 strings), their colours (`colors`, as
// pageColours writes them) and, when given, the cursor (`cursor`, [row, column]), all at once: the
// emulator parses what the game writes in chunks of its own, so text can stand before the colours
// or the cursor that came with it.
async function waitForWholeScreen(page, want, what, timeoutMs = 60000) {
  await waitForScreen(page, (w) => {
    const hex = (n) => (n < 0 ? '?' : n.toString(16));
    const shown = talverin.screen();
    if (!shown.every((r, i) => r === w.screen[i])) return false;
    for (let r = 0; r < 25; ++r) {
      const line = talverin.colors(r + 1).map(([fg, bg]) => hex(fg) + hex(bg)).join('');
      if (line !== w.colors[r]) return false;
    }
    const c = talverin.cursor();
    return !w.cursor || (c.row === w.cursor[0] && c.column === w.cursor[1]);
  }, what, timeoutMs, want);
}

async function waitForRowText(page, text, timeoutMs) {
  await waitForScreen(page, new Function(
      `return talverin.screen().some((r) => r.trimEnd() === ${JSON.stringify(text)});`),
      JSON.stringify(text), timeoutMs);
}

async function waitForState(page, state, timeoutMs = 60000) {
  await waitFor(page, (s) => talverin.state() === s, state, timeoutMs);
}

async function waitForCountPrompt(page) {
  await waitForRowText(page, CountPrompt.trimEnd(), 30000);
  await waitFor(page, () => talverin.cursor().column === 72, undefined, 5000);
}

async function withPage(query, run, settings = {}) {
  const server = await servePage(root, settings.extra);
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, server.url + query, {clock: Noon, ...settings});
    await run(page, server);
  } finally {
    await browser.close();
    server.close();
  }
}

const tests = {
  // Nothing sounds before the player's gesture; a click opens the gate, starts the sound and
  // the game, whose title and count prompt come in the game's colours.
  async gate() {
    await withPage('', async (page) => {
      assert.equal(await page.evaluate(() => talverin.state()), 'gate');
      assert.equal(await page.evaluate(() => talverin.audioState()), 'none');
      assert.match(await page.textContent('#gate'), /press a key or click to start/);
      await page.click('#gate');
      await waitForState(page, 'running');
      assert.equal(await page.evaluate(() => talverin.gateOpenedBy()), 'click');
      // The emulator draws with the game's cell widths (tests/web/cell_widths_check.mjs).
      assert.equal(await page.evaluate(() => talverin.unicodeVersion()), 'talverin');
      assert.equal(await page.evaluate(() => talverin.audioState()), 'running');
      await waitForCountPrompt(page);
      const screen = await page.evaluate(() => talverin.screen());
      assert.equal(row(screen, 1), '                    T A L V E R I N');
      assert.equal(row(screen, 18),
                   '3. Enter word answers in lower case, with no period afterwards. Capitalize first');
      assert.equal(screen[23], CountPrompt.padEnd(80));
      await waitForWholeScreen(page, {screen, colors: Array(25).fill('f3'.repeat(80))},
                               'the title and the prompt in bright white on cyan', 10000);
      // A screen reader reads the screen's rows from the emulator's accessibility tree, which the
      // emulator fills on its next render, after the rows are drawn.
      const readable = (text) =>
        Array.from(document.querySelectorAll('.xterm-accessibility-tree > div'),
                   (d) => d.textContent).some((row) => row.includes(text));
      await waitForScreen(page, readable, 'the title, readable,', 10000, 'T A L V E R I N');
      await waitForScreen(page, readable, 'the prompt, readable,', 10000, CountPrompt.trim());
    });
  },

  // A whole game of right and wrong answers, another game and out: at every prompt the page
  // shows, row by row and colour by colour, what the game's own run shows on its in-memory
  // screen; the end says so and offers another run.
  async whole_game() {
    const expected = JSON.parse(execFileSync(process.env.TALVERIN_EXPECTED_SCREENS, {encoding: 'utf8'}));
    await withPage('?silent', async (page) => {
      await page.keyboard.press('Enter');
      await waitForState(page, 'running');
      for (const [index, step] of expected.steps.entries()) {
        await waitForWholeScreen(page, step, `prompt ${index + 1}`).catch(async (failure) => {
          // Which rows' colours differ, when the text and the cursor are right.
          const colours = await pageColours(page);
          for (let r = 0; r < 25; ++r) {
            assert.equal(colours[r], step.colors[r], `prompt ${index + 1}, colours of row ${r + 1}`);
          }
          throw failure;
        });
        const line = step.keys.replace('\r', '');
        if (line === 'no such answer') {
          // The wrong answer typed with the line editor's keys, which the emulator sends as
          // a terminal does: Escape erases the line, Backspace and the Left arrow a character.
          await page.keyboard.type('xyz');
          await page.keyboard.press('Escape');
          await page.keyboard.type('no such answex');
          await page.keyboard.press('Backspace');
          await page.keyboard.type('rr');
          await page.keyboard.press('ArrowLeft');
        } else {
          await page.keyboard.type(line);
        }
        await page.keyboard.press('Enter');
      }
      await waitForState(page, 'ended', 60000);
      // The last rows the game wrote may still be on their way through the emulator.
      await waitForWholeScreen(page, {screen: expected.end.screen, colors: expected.end.colors},
                               'the end', 10000).catch(async (failure) => {
        const screen = await page.evaluate(() => talverin.screen());
        expected.end.screen.forEach((line, r) => assert.equal(screen[r], line, `end, row ${r + 1}`));
        const colours = await pageColours(page);
        expected.end.colors.forEach((line, r) => assert.equal(colours[r], line, `end, colours ${r + 1}`));
        throw failure;
      });
      assert.equal(await page.isVisible('#ended'), true);
      assert.match(await page.textContent('#ended'), /The game is over/);
      // The scores the desktop leaves on the shell's screen.
      assert.equal(await page.textContent('#summary'),
                   'Game 1: 1 of 2 right (50 %)\nGame 2: 1 of 1 right (100 %)\n');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
    });
  },

  // ?forgiving: the first question's answer in capitals with spaces around it is right.
  async forgiving() {
    const expected = JSON.parse(execFileSync(process.env.TALVERIN_EXPECTED_SCREENS, {encoding: 'utf8'}));
    await withPage('?silent&forgiving', async (page) => {
      await page.keyboard.press('Enter');
      await waitForCountPrompt(page);
      await page.keyboard.type('1');
      await page.keyboard.press('Enter');
      await waitFor(page, () => talverin.screen()[23].trimEnd().endsWith('?'), undefined, 30000);
      await page.keyboard.type(`  ${expected.firstAnswer.toUpperCase()}  `);
      await page.keyboard.press('Enter');
      await waitForScreen(page, () => talverin.screen().some((r) => r.startsWith('CORRECT ANSWER!')),
                          'the verdict of a right answer', 30000);
    });
  },

  // One wrong answer with real sound, recorded by the page's own output since the gate: every
  // note of the opening tune, the buzz and the closing tune where the desktop's note checker
  // expects it, with the page's timers throttled as in a hidden tab (the tunes are longer than
  // the queue: the game is woken to queue the rest by the worklet, not by a timer).
  async recorded_notes() {
    await withPage('?record', async (page) => {
      await page.keyboard.press('Space');
      await waitForState(page, 'running');
      await waitForCountPrompt(page);
      await page.keyboard.type('1');
      await page.keyboard.press('Enter');
      await waitFor(page, () => talverin.cursor().row === 24 &&
                    talverin.screen()[23].trimEnd().endsWith('?'), undefined, 30000);
      await page.keyboard.type('no such answer');
      // The buzz once the opening has died away, as in the desktop's test, so that each passage
      // begins on an onset of its own; and once the page has let the audio context sleep, so
      // that the buzz wakes it, where a start could be lost.
      await waitFor(page, () => talverin.audioState() === 'suspended', undefined, 60000);
      await page.keyboard.press('Enter');
      await waitForRowText(page, 'Would you like to play again (y/n)?', 60000);
      await page.keyboard.type('n');
      await page.keyboard.press('Enter');
      await waitForState(page, 'ended', 60000);
      const rate = await page.evaluate(() => talverin.sampleRate());
      const samples = await page.evaluate(async () =>
        Array.from(new Uint8Array((await talverin.recording()).buffer), (b) =>
          String.fromCharCode(b)).join(''));
      const dir = mkdtempSync(join(tmpdir(), 'talverin-web-'));
      try {
        const file = join(dir, 'recording.f32');
        writeFileSync(file, Buffer.from(samples, 'latin1'));
        if (process.env.TALVERIN_KEEP_RECORDING) {
          writeFileSync(process.env.TALVERIN_KEEP_RECORDING, Buffer.from(samples, 'latin1'));
        }
        const check = spawnSync(process.env.TALVERIN_NOTE_CHECK, [file, String(rate)],
                                {encoding: 'utf8'});
        process.stdout.write(check.stdout + check.stderr);
        assert.equal(check.status, 0, 'the note checker found notes out of place');
      } finally {
        rmSync(dir, {recursive: true, force: true});
      }
    }, {throttled: true});
  },

  // Ctrl+C ends the game as on the desktop: the queued music plays out with the last row saying
  // so, and a second Ctrl+C (here the page's stop button) cuts it short.
  async break() {
    await withPage('', async (page) => {
      await page.keyboard.press('Enter');
      await waitForState(page, 'running');
      await waitForCountPrompt(page);
      await page.keyboard.type('2');
      await page.keyboard.press('Enter');
      await waitFor(page, () => talverin.screen()[23].trimEnd().endsWith('?'), undefined, 30000);
      await page.keyboard.type('wrong');
      await page.keyboard.press('Enter');
      // The buzz is playing: the break leaves it to play out.
      await page.keyboard.press('Control+C');
      await waitForRowText(page, 'Ending after the music - press Ctrl+C again to stop it now',
                           5000);
      assert.equal(await page.evaluate(() => talverin.state()), 'running');
      const pressed = Date.now();
      await page.click('#stop');
      await waitForState(page, 'ended', 5000);
      assert.ok(Date.now() - pressed < 3000, 'the second break cut the music short');
    });
    // At a prompt with nothing playing, Ctrl+C ends the run at once.
    await withPage('?silent', async (page) => {
      await page.keyboard.press('Enter');
      await waitForCountPrompt(page);
      await page.keyboard.press('Control+C');
      await waitForState(page, 'ended', 5000);
    });
  },

  // A question file picked before the game is read by the game's readers and played; a broken
  // one gets the desktop's own FILE:LINE messages and is not played.
  async question_files() {
    const examples = resolve(process.env.TALVERIN_EXAMPLES_DIR || 'doc/examples');
    const dir = mkdtempSync(join(tmpdir(), 'talverin-web-'));
    try {
      const broken = join(dir, 'broken.csv');
      writeFileSync(broken, 'question,answer,reference\nWho was first?\n"open quote,x,y\n');
      const desktop = spawnSync(desktopGame, ['--check', broken],
                                {encoding: 'utf8', cwd: dir});
      const desktopMessages = desktop.stderr.replaceAll(broken, 'broken.csv');
      assert.notEqual(desktop.status, 0);
      assert.match(desktopMessages, /^broken\.csv:\d+: /m);
      const good = join(examples, 'ruth.csv');
      const goodCheck = spawnSync(desktopGame, ['--check', 'ruth.csv'],
                                  {encoding: 'utf8', cwd: examples});
      const count = Number(/: (\d+) questions?/.exec(goodCheck.stdout)[1]);

      await withPage('', async (page) => {
        await page.setInputFiles('#question-file', broken);
        await waitFor(page, () => document.getElementById('messages').textContent !== '');
        assert.equal(await page.textContent('#messages'), desktopMessages);
        // Dropped on the page, the broken file again, then the good one picked.
        await page.evaluate(() => { document.getElementById('messages').textContent = ''; });
        const dropped = await page.evaluateHandle((text) => {
          const transfer = new DataTransfer();
          transfer.items.add(new File([text], 'broken.csv', {type: 'text/csv'}));
          return transfer;
        }, readFileSync(broken, 'utf8'));
        await page.dispatchEvent('#screen', 'drop', {dataTransfer: dropped});
        await waitFor(page, () => document.getElementById('messages').textContent !== '');
        assert.equal(await page.textContent('#messages'), desktopMessages);
        await page.setInputFiles('#question-file', good);
        await waitFor(page, () => /questions?/.test(document.getElementById('messages').textContent));
        assert.match(await page.textContent('#messages'), new RegExp(`^ruth\\.csv: ${count} question`));
        await page.focus('#gate');
        await page.keyboard.press('Enter');
        await waitForRowText(page,
            `There are  ${count}  questions available. How many do you want to be asked?`, 30000);
      });
      // Named by a relative URL on the same host, with ?forgiving and ?silent.
      await withPage('?silent&forgiving&file=questions/ruth.gift', async (page) => {
        await waitFor(page, () => /questions?/.test(document.getElementById('messages').textContent));
        await page.keyboard.press('Enter');
        await waitForScreen(page, () => /There are +\d+ +questions available/.test(
            talverin.screen().join('')), 'the count prompt of the file', 30000);
      }, {extra: {'/questions/ruth.gift': join(examples, 'ruth.gift')}});
    } finally {
      rmSync(dir, {recursive: true, force: true});
    }
  },

  // A window too narrow for 80 legible columns shows the terminal's notice instead of the game.
  async small_window() {
    await withPage('', async (page) => {
      assert.equal(await page.isVisible('#small-window'), true);
      assert.match(await page.textContent('#small-window'), /80/);
      await page.setViewportSize({width: 1200, height: 800});
      await waitFor(page, () => document.getElementById('small-window').hidden);
    }, {viewport: {width: 400, height: 600}});
  },
};

const name = process.argv[2];
if (!tests[name]) {
  console.error(`usage: browser_suite.mjs {${Object.keys(tests).join('|')}}`);
  process.exit(2);
}
try {
  await tests[name]();
  console.log(`${name}: passed`);
} catch (failure) {
  console.error(`${name}: FAILED\n${failure.stack || failure}`);
  process.exit(1);
}
