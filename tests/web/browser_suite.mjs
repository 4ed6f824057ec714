// The browser suite: the built page in headless Chromium, read as a player sees and hears it.
// Usage: node tests/web/browser_suite.mjs TEST (one of the names below); CTest runs each.
// Environment: TALVERIN_WEB_ROOT (the built page), TALVERIN_EXPECTED_SCREENS, TALVERIN_NOTE_CHECK
// and TALVERIN_PATH (the desktop's programs), TALVERIN_EXAMPLES_DIR (the example question files).
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import {copyFileSync, cpSync, mkdtempSync, readFileSync, writeFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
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

// One wrong answer with real sound, recorded by the page's own output since the gate: every
// note of the opening tune, the buzz and the closing tune where the desktop's note checker
// expects it. `cpuSlowdown`: the browser's CPU throttled by that factor.
const SlowCpuRate = 6;
async function playRecordedGame(settings) {
  const {cpuSlowdown, ...pageSettings} = settings;
  await withPage('?record', async (page) => {
    if (cpuSlowdown) {
      const session = await page.context().newCDPSession(page);
      await session.send('Emulation.setCPUThrottlingRate', {rate: cpuSlowdown});
    }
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
  }, pageSettings);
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
      // The built-in game has not downloaded the readers of a teacher's question files.
      assert.deepEqual(await page.evaluate(() => performance.getEntriesByType('resource')
          .map((entry) => entry.name).filter((name) => name.includes('talverin-files'))), []);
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
      // The sound control, by keyboard: muted, then at half volume; the browser keeps it.
      await waitFor(page, () => talverin.soundLevel() === 1);
      await page.focus('#mute');
      await page.keyboard.press('Space');
      await waitFor(page, () => talverin.soundLevel() === 0 &&
                    document.getElementById('mute').getAttribute('aria-pressed') === 'true');
      await page.focus('#volume');
      for (let step = 0; step < 10; ++step) await page.keyboard.press('ArrowLeft');
      await waitFor(page, () => talverin.soundLevel() === 0.5);
      await page.reload();
      await page.waitForFunction(() => window.talverin && document.activeElement?.id === 'gate');
      assert.equal(await page.inputValue('#volume'), '50');
      assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'false');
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
      // Each verdict told to a screen reader once, in turn, with the answer a wrong one missed.
      const told = await page.evaluate(() => talverin.verdicts());
      assert.deepEqual(told.map((verdict) => verdict.split('!')[0]), ['CORRECT ANSWER', 'Sorry', 'CORRECT ANSWER']);
      assert.match(told[1], /^Sorry! This answer is not correct\. The correct answer is /);
      // The answers are kept in the browser's storage as the terminal game's history lines: the
      // time, the game, the source, the question's digest and the verdict.
      const kept = await page.evaluate(() => localStorage.getItem('talverin.history'));
      const lines = kept.split('\n');
      assert.equal(lines.pop(), '', 'the last line ends with its newline');
      const fields = lines.map((line) => line.split('\t'));
      assert.deepEqual(fields.map(([time, game, source, , verdict]) =>
        [time, game.slice(game.lastIndexOf('.')), source, verdict]), [
        ['2026-01-01T12:00:00Z', '.1', 'built-in', 'right'],
        ['2026-01-01T12:00:00Z', '.1', 'built-in', 'wrong'],
        ['2026-01-01T12:00:00Z', '.2', 'built-in', 'right'],
      ]);
      fields.forEach(([, , , digest]) => assert.match(digest, /^sha256:[0-9a-f]{64}$/));
      // The next day, ?review says all three are due (a right answer comes back after a day) and
      // asks the miss first, due since it was given.
      const missed = expected.steps.find((step) => step.keys === 'no such answer\r');
      const missedQuestion = missed.screen[missed.cursor[0] - 1].trimEnd();
      await page.clock.setFixedTime(new Date(Noon.getTime() + 24 * 3600 * 1000));
      const review = new URL(page.url());
      review.search = '?silent&review';
      await page.goto(review.href);
      await waitFor(page, () => window.talverin && document.activeElement?.id === 'gate',
                    undefined, 30000);
      await page.keyboard.press('Enter');
      await waitForState(page, 'running');
      await waitForRowText(page, '3 questions are due for review.', 30000);
      await waitForCountPrompt(page);
      await page.keyboard.type('1');
      await page.keyboard.press('Enter');
      await waitForRowText(page, 'Question # 1', 30000);
      await waitForRowText(page, missedQuestion, 30000);
    });
  },

  // ?forgiving: the first question's answer in capitals with spaces around it is right. With
  // ?no-history, nothing of it is kept (an answer is kept before its verdict shows).
  async forgiving() {
    const expected = JSON.parse(execFileSync(process.env.TALVERIN_EXPECTED_SCREENS, {encoding: 'utf8'}));
    await withPage('?silent&forgiving&no-history', async (page) => {
      await page.keyboard.press('Enter');
      await waitForCountPrompt(page);
      await page.keyboard.type('1');
      await page.keyboard.press('Enter');
      await waitFor(page, () => talverin.screen()[23].trimEnd().endsWith('?'), undefined, 30000);
      await page.keyboard.type(`  ${expected.firstAnswer.toUpperCase()}  `);
      await page.keyboard.press('Enter');
      await waitForScreen(page, () => talverin.screen().some((r) => r.startsWith('CORRECT ANSWER!')),
                          'the verdict of a right answer', 30000);
      assert.equal(await page.evaluate(() => localStorage.getItem('talverin.history')), null);
    });
  },

  // One wrong answer with real sound, recorded by the page's own output since the gate: every
  // note of the opening tune, the buzz and the closing tune where the desktop's note checker
  // expects it, with the page's timers throttled as in a hidden tab (the tunes are longer than
  // the queue: the game is woken to queue the rest by the worklet, not by a timer).
  async recorded_notes() {
    await playRecordedGame({throttled: true});
  },

  // The same game on a CPU six times slower, as a school's old laptop: every note whole, the
  // opening's first among them.
  async slow_cpu() {
    await playRecordedGame({cpuSlowdown: SlowCpuRate});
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
      // Files in other encodings and shapes: the page's converter (emscripten's libc) gives the
      // desktop's verdicts, word for word.
      const utf16 = join(dir, 'unicode.txt');
      writeFileSync(utf16, Buffer.concat([Buffer.from([0xff, 0xfe]),
        Buffer.from('Question\tAnswer\nWho gleaned?\tRuth\n', 'utf16le')]));
      const undefined1252 = join(dir, 'undefined.csv');
      writeFileSync(undefined1252, Buffer.from([0x51, 0x2c, 0x81, 0x61, 0x0a]));
      for (const file of [join(examples, 'ruth-windows-1252.csv'),
                          join(examples, 'ruth-flashcards.txt'), utf16, undefined1252]) {
        const name = file.slice(file.lastIndexOf('/') + 1);
        const run = spawnSync(desktopGame, ['--check', name],
                              {encoding: 'utf8', cwd: file.slice(0, file.lastIndexOf('/'))});
        await withPage('', async (page) => {
          await page.setInputFiles('#question-file', file);
          await waitFor(page, () => document.getElementById('messages').textContent !== '');
          assert.equal(await page.textContent('#messages'), run.stdout + run.stderr, name);
        });
      }
      // Named by a relative URL on the same host, with ?forgiving and ?silent.
      await withPage('?silent&forgiving&file=questions/ruth.gift', async (page) => {
        await waitFor(page, () => /questions?/.test(document.getElementById('messages').textContent));
        await page.keyboard.press('Enter');
        await waitForScreen(page, () => /There are +\d+ +questions available/.test(
            talverin.screen().join('')), 'the count prompt of the file', 30000);
      }, {extra: {'/questions/ruth.gift': join(examples, 'ruth.gift')}});
      // The terminal's --category and --count: one chapter's questions, the first game's count
      // given, so that the first question comes while the opening's time still runs; without
      // sound a break there ends the run at once, with nothing to play out.
      const chapter = spawnSync(desktopGame, ['--check', 'ruth.gift', '--category', 'Chapter 2'],
                                {encoding: 'utf8', cwd: examples});
      assert.equal(chapter.status, 0);
      await withPage('?silent&file=questions/ruth.gift&category=Chapter%202&count=1', async (page) => {
        await waitFor(page, () => document.getElementById('messages').textContent !== '');
        assert.equal(await page.textContent('#messages'), chapter.stdout);
        await page.keyboard.press('Enter');
        await waitForScreen(page, () => talverin.screen().some((r) => r.startsWith('Question #')),
                            'the first question without the count prompt', 30000);
        await page.keyboard.press('Control+C');
        await waitForState(page, 'ended', 5000);
        assert.ok(!(await page.evaluate(() => talverin.screen().join('\n'))).includes('Ending after'));
      }, {extra: {'/questions/ruth.gift': join(examples, 'ruth.gift')}});
      // One more than the chapter has: the page says the range it takes, with no --help to ask.
      const inChapter = Number(/: (\d+) questions?\n$/.exec(chapter.stdout)[1]);
      await withPage(`?silent&file=questions/ruth.gift&category=Chapter%202&count=${inChapter + 1}`,
                     async (page) => {
        await waitFor(page, () => document.getElementById('messages').textContent !== '');
        await page.keyboard.press('Enter');
        await waitForState(page, 'ended', 30000);
        assert.equal(await page.textContent('#summary'),
                     `count=${inChapter + 1}: the number of questions to ask, a whole number ` +
                     `from 1 to ${inChapter}, the questions available\n`);
      }, {extra: {'/questions/ruth.gift': join(examples, 'ruth.gift')}});
    } finally {
      rmSync(dir, {recursive: true, force: true});
    }
  },

  // The Moodle XML example in the page as on the desktop (read by the same libxml2, built for the
  // page): the desktop's --check report, and the same three questions at noon with the verdicts
  // the desktop's end-to-end test sees (tests/e2e/game_examples_test.cpp).
  async xml_file() {
    const examples = resolve(process.env.TALVERIN_EXAMPLES_DIR || 'doc/examples');
    const check = spawnSync(desktopGame, ['--check', 'ruth-moodle.xml'],
                            {encoding: 'utf8', cwd: examples});
    assert.equal(check.status, 0);
    await withPage('?silent&file=questions/ruth-moodle.xml', async (page) => {
      await waitFor(page, () => /questions?/.test(document.getElementById('messages').textContent));
      assert.equal(await page.textContent('#messages'), check.stdout);
      await page.keyboard.press('Enter');
      await waitForRowText(page, 'This game asks the 25 questions of ruth-moodle.', 30000);
      await waitForRowText(page,
          'There are  25  questions available. How many do you want to be asked?', 30000);
      await page.keyboard.type('3');
      await page.keyboard.press('Enter');
      const asked = [
        ['In whose part of the field did Ruth happen to glean? ', 'boaz',
         ['CORRECT ANSWER! Excellent. It\'s in Ruth 2:3']],
        ['About what measure of barley did Ruth glean on her first day? ', 'an omer',
         ['Sorry! This answer is not correct.', 'The correct answer is ephah. Look up Ruth 2:17']],
        ['What was the name of the son of Boaz and Ruth? ', 'OBED',
         ['CORRECT ANSWER! Excellent. It\'s in Ruth 4:17']],
      ];
      for (const [prompt, typed, verdict] of asked) {
        await waitForScreen(page, new Function(`return talverin.screen().some((r) =>
            r.trimEnd() === ${JSON.stringify(prompt.trimEnd())}) && talverin.cursor().row <= 24 &&
            talverin.screen()[talverin.cursor().row - 1].trimEnd() ===
            ${JSON.stringify(prompt.trimEnd())};`), JSON.stringify(prompt), 60000);
        await page.keyboard.type(typed);
        await page.keyboard.press('Enter');
        for (const row of verdict) await waitForRowText(page, row, 30000);
      }
      await waitForRowText(page, 'You answered  2 questions correctly, out of  3  asked.', 60000);
    }, {extra: {'/questions/ruth-moodle.xml': join(examples, 'ruth-moodle.xml')}});
  },

  // A window too narrow for 80 legible columns (narrower than the smallest phone's) shows the
  // terminal's notice instead of the game.
  async small_window() {
    await withPage('', async (page) => {
      assert.equal(await page.isVisible('#small-window'), true);
      assert.match(await page.textContent('#small-window'), /80/);
      await page.setViewportSize({width: 1200, height: 800});
      await waitFor(page, () => document.getElementById('small-window').hidden);
    }, {viewport: {width: 240, height: 400}});
  },

  // A phone: the whole screen and the controls in the window, upright and on its side, and a
  // game played by touch and an on-screen keyboard, whose text comes as input events with no
  // key events; the verdict told to a screen reader once; leaving mid-game asks first.
  async phone() {
    const expected = JSON.parse(execFileSync(process.env.TALVERIN_EXPECTED_SCREENS, {encoding: 'utf8'}));
    await withPage('?silent', async (page) => {
      await page.tap('#gate');
      await waitForCountPrompt(page);
      for (const size of [{width: 844, height: 390}, {width: 320, height: 568},
                          {width: 390, height: 844}]) {
        await page.setViewportSize(size);
        await waitFor(page, () => {
          const box = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
          const controls = document.getElementById('controls').getBoundingClientRect();
          const page = document.documentElement;
          return box.left >= 0 && box.top >= 0 && box.right <= innerWidth &&
                 box.bottom <= innerHeight && controls.right <= innerWidth &&
                 controls.bottom <= innerHeight && controls.left >= 0 &&
                 page.scrollWidth <= innerWidth && page.scrollHeight <= innerHeight &&
                 document.getElementById('small-window').hidden;
        }, undefined, 10000);
      }
      // A tap on the screen gives the keyboard's focus to the game.
      await page.tap('#screen');
      await waitFor(page, () => document.activeElement?.classList.contains('xterm-helper-textarea'));
      const leaveAsks = () => page.evaluate(() => {
        const leaving = new Event('beforeunload', {cancelable: true});
        window.dispatchEvent(leaving);
        return leaving.defaultPrevented;
      });
      assert.equal(await leaveAsks(), true, 'leaving mid-game asks first');
      // The count through an input method's composition, as a phone's keyboard composes a word.
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Input.imeSetComposition', {text: '1', selectionStart: 1, selectionEnd: 1});
      await cdp.send('Input.insertText', {text: '1'});
      await waitForRowText(page, CountPrompt + '1', 5000);
      await page.keyboard.insertText('\n');
      await waitFor(page, () => talverin.screen()[23].trimEnd().endsWith('?'), undefined, 30000);
      // The answer, a stray letter taken back with the keyboard's backspace, and its Enter.
      await page.keyboard.insertText(expected.firstAnswer + 'q');
      await page.evaluate(() => document.activeElement.dispatchEvent(
          new InputEvent('input', {inputType: 'deleteContentBackward', bubbles: true})));
      await page.keyboard.insertText('\n');
      await waitForRowText(page, 'Would you like to play again (y/n)?', 30000);
      await waitFor(page, () => talverin.verdicts().length > 0);
      const [verdict] = await page.evaluate(() => talverin.verdicts());
      assert.match(verdict, /^CORRECT ANSWER! Excellent\./);
      const shown = await page.evaluate(() => talverin.screen().map((r) => r.trim()));
      assert.ok(shown.includes(verdict), 'the verdict told is the one shown');
      // The answer to another game pasted, as from a phone's clipboard.
      await page.evaluate(() => {
        const clipboard = new DataTransfer();
        clipboard.setData('text/plain', 'n');
        document.activeElement.dispatchEvent(
            new ClipboardEvent('paste', {clipboardData: clipboard, bubbles: true, cancelable: true}));
      });
      await waitForRowText(page, 'Would you like to play again (y/n)? n', 5000);
      await page.keyboard.insertText('\n');
      await waitForState(page, 'ended', 30000);
      assert.equal(await page.textContent('#summary'), 'Game 1: 1 of 1 right (100 %)\n');
      assert.deepEqual(await page.evaluate(() => talverin.verdicts()), [verdict], 'told once');
      assert.equal(await page.textContent('#verdict'), verdict);
      assert.equal(await leaveAsks(), false, 'an ended game is left without asking');
    }, {viewport: {width: 390, height: 844}, touch: true});
  },

  // A hidden tab, its timers held to a second: the count prompt shows when the game's clock
  // says (as long after the game's start as in a visible tab), with sound and without (a prompt held by a timer comes most of a
  // second late; the allowance is generous so that a loaded machine does not fail it).
  async hidden_tab() {
    const LatenessAllowedMs = 400;
    const promptAfterGate = async (query, hidden) => {
      let shownMs;
      await withPage(query, async (page) => {
        await page.evaluate(() => talverin.watchRow('There are'));
        await page.keyboard.press('Enter');
        await waitFor(page, () => talverin.rowShownAt('There are') !== null, undefined, 30000);
        shownMs = await page.evaluate(() =>
          talverin.rowShownAt('There are') - talverin.timings().gameStarted);
      }, {hidden});
      return shownMs;
    };
    const visible = await promptAfterGate('?silent', false);
    for (const query of ['?silent', '']) {
      const hidden = await promptAfterGate(query, true);
      console.log(`count prompt after the game's start: visible ${visible.toFixed(0)} ms, hidden` +
                  ` (${query || 'with sound'}) ${hidden.toFixed(0)} ms`);
      assert.ok(hidden - visible < LatenessAllowedMs,
                `the hidden tab's prompt came ${(hidden - visible).toFixed(0)} ms late`);
    }
  },

  // The one-file page, alone in a folder and opened from it as a double-click does: the game
  // and its sound play. The page of many files, opened so, says why it cannot start.
  async single_file() {
    const dir = mkdtempSync(join(tmpdir(), 'talverin-web-'));
    const browser = await launchBrowser();
    try {
      copyFileSync(join(root, 'talverin.html'), join(dir, 'talverin.html'));
      const page = await openPage(browser, pathToFileURL(join(dir, 'talverin.html')).href + '?record',
                                  {clock: Noon});
      await page.keyboard.press('Enter');
      await waitForState(page, 'running');
      await waitForCountPrompt(page);
      // The opening tune has played.
      const loudest = await page.evaluate(async () =>
        (await talverin.recording()).reduce((most, sample) => Math.max(most, Math.abs(sample)), 0));
      assert.ok(loudest > 0.1, `the speaker sounded (loudest sample ${loudest})`);
      // The opening still plays: a break leaves it to play out, a second one stops it.
      await page.keyboard.press('Control+C');
      await waitForRowText(page, 'Ending after the music - press Ctrl+C again to stop it now', 5000);
      await page.keyboard.press('Control+C');
      await waitForState(page, 'ended', 5000);

      const files = await openPage(browser, pathToFileURL(join(resolve(root), 'index.html')).href);
      assert.equal(await files.evaluate(() => talverin.state()), 'held');
      assert.match(await files.textContent('#messages'), /open talverin\.html/i);
      await files.keyboard.press('Enter');
      assert.equal(await files.evaluate(() => talverin.state()), 'held');
    } finally {
      await browser.close();
      rmSync(dir, {recursive: true, force: true});
    }
  },

  // Loaded once from its site, the page can be installed, and plays on with the site gone and
  // the network off.
  async offline() {
    const examples = resolve(process.env.TALVERIN_EXAMPLES_DIR || 'doc/examples');
    const server = await servePage(root, {'/questions/ruth.gift': join(examples, 'ruth.gift')});
    const browser = await launchBrowser();
    const withFile = '?silent&file=questions/ruth.gift';
    try {
      const page = await openPage(browser, server.url, {clock: Noon});
      await waitFor(page, async () => {
        const ready = await navigator.serviceWorker.ready;
        return ready.active?.state === 'activated' && navigator.serviceWorker.controller !== null;
      }, undefined, 30000);
      // The readers of question files were kept with the page, though it did not use them.
      assert.ok(await page.evaluate(async () => (await caches.match('talverin-files.wasm')) !== undefined));
      // The teacher's file, fetched once through the worker, which keeps it too.
      await page.goto(server.url + withFile);
      await waitFor(page, () => /^ruth\.gift: \d+ question/.test(
          document.getElementById('messages').textContent));
      // A class can install it as an app.
      const cdp = await page.context().newCDPSession(page);
      assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
      server.close();
      await page.context().setOffline(true);
      await page.goto(server.url + withFile);
      await page.waitForFunction(() => window.talverin && document.activeElement?.id === 'gate');
      await waitFor(page, () => /^ruth\.gift: \d+ question/.test(
          document.getElementById('messages').textContent));
      await page.keyboard.press('Enter');
      // The prompt follows the file's own title screen, which may be shorter than the screen.
      await waitForScreen(page, () => /There are +\d+ +questions available/.test(
          talverin.screen()[talverin.cursor().row - 1] ?? ''), 'the file\'s count prompt');
      await page.keyboard.press('Control+C');
      await waitForState(page, 'ended', 5000);
    } finally {
      await browser.close();
      server.close();
    }
  },

  // A teacher's file that cannot be played holds the start, its messages in view where the
  // gate is, until another file plays or the built-in questions are chosen; so does a ?file=
  // that cannot be fetched; a page built for one file (web.sh --bank) plays it.
  async held_gate() {
    const dir = mkdtempSync(join(tmpdir(), 'talverin-web-'));
    const examples = resolve(process.env.TALVERIN_EXAMPLES_DIR || 'doc/examples');
    try {
      const broken = join(dir, 'broken.csv');
      writeFileSync(broken, 'question,answer,reference\n"open quote,x,y\n');
      const heldInView = (page) => waitFor(page, () => {
        const shown = document.getElementById('messages');
        const box = shown.getBoundingClientRect();
        const size = parseFloat(getComputedStyle(shown).fontSize);
        const button = document.getElementById('built-in').getBoundingClientRect();
        return talverin.state() === 'held' && shown.textContent !== '' && size >= 16 &&
               box.top >= 0 && box.bottom <= innerHeight && box.height > 0 &&
               button.height > 0 && button.bottom <= innerHeight &&
               !/press a key/.test(document.getElementById('gate').textContent);
      }, undefined, 10000);
      await withPage('?silent', async (page) => {
        await page.setInputFiles('#question-file', broken);
        await heldInView(page);
        assert.match(await page.textContent('#messages'), /^broken\.csv:\d+: /);
        await page.focus('#gate');
        await page.keyboard.press('Enter');
        await page.click('#gate', {force: true});
        assert.equal(await page.evaluate(() => talverin.state()), 'held');
        await page.click('#built-in');
        await waitForCountPrompt(page);
      });
      await withPage('?silent&file=questions/missing.csv', async (page) => {
        await heldInView(page);
        assert.equal(await page.textContent('#messages'), 'missing.csv: cannot be read (404)\n');
      });
      // Where the question files' readers cannot be fetched, the file is refused, and the
      // built-in questions still play.
      await withPage('?silent', async (page) => {
        await page.setInputFiles('#question-file', join(examples, 'ruth.csv'));
        await heldInView(page);
        assert.equal(await page.textContent('#messages'),
                     'ruth.csv: cannot be read (talverin-files.js could not be loaded)\n');
        await page.click('#built-in');
        await waitForCountPrompt(page);
      }, {extra: {'/talverin-files.js': join(dir, 'absent.js')}});
      // The page packed again with a question file of its own.
      const packed = join(dir, 'page');
      cpSync(root, packed, {recursive: true, filter: (from) => !from.includes('cmake')});
      execFileSync(process.execPath, [resolve('web/pack_page.mjs'), packed, join(examples, 'ruth.csv')]);
      const server = await servePage(packed);
      const browser = await launchBrowser();
      try {
        const page = await openPage(browser, server.url + '?silent', {clock: Noon});
        await waitFor(page, () => /^ruth\.csv: \d+ question/.test(
            document.getElementById('messages').textContent));
        const count = Number(/: (\d+) question/.exec(await page.textContent('#messages'))[1]);
        await page.keyboard.press('Enter');
        await waitForScreen(page, new Function(`return talverin.screen().some((r) =>
            /^There are +(\\d+) +questions available/.exec(r)?.[1] === '${count}');`),
            'the count prompt of the file the page was built with', 30000);
      } finally {
        await browser.close();
        server.close();
      }
    } finally {
      rmSync(dir, {recursive: true, force: true});
    }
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
