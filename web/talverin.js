// The page around the game: the emulator, the gate that starts sound and game on the player's
// first key or click, the speaker's AudioWorklet, the clock and waits the game's module imports
// (page_imports.js), the question file, and window.talverin for the tests.
(function () {
  'use strict';

  const params = new URLSearchParams(window.location.search);
  const options = {
    silent: params.has('silent'),
    forgiving: params.has('forgiving'),
    record: params.has('record'),
    file: params.get('file'),
  };
  // The bits of talverin_page_options() (web/page_imports.h).
  const PageSilent = 1;
  const PageForgiving = 2;
  const PageQuestionFile = 4;
  // How far the speaker renders behind the game's clock: time for the queue's changes to reach
  // the worklet.
  const SpeakerDelayMs = 50;
  // Once this long has passed since the last sound, the audio context sleeps until the next one:
  // a page that waits for a key costs no CPU (as the desktop closes its sound device).
  const SleepAfterSilenceMs = 2000;
  // The worklet renders in blocks of this many frames.
  const RenderQuantumFrames = 128;
  // Below this, 80 columns are too small to read: the page asks for a wider window.
  const LegibleFontPx = 10;
  const LargestFontPx = 24;
  // A cell of the font is about this much of its size wide.
  const CellWidthPerPx = 0.6;
  const Columns = 80;
  const Rows = 25;

  // The PC text screen's 16 colours, in the emulator's ANSI order (red and blue swapped).
  const theme = {
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
    brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
  };
  // PC colour numbers order their bits blue, green, red; ANSI's red, green, blue.
  const pcColour = (ansi) => ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2) | (ansi & 8);

  const element = (id) => document.getElementById(id);
  const screenElement = element('screen');
  const gate = element('gate');
  const messages = element('messages');
  const stopButton = element('stop');
  const fileInput = element('question-file');

  const term = new Terminal({
    cols: Columns, rows: Rows, scrollback: 0, theme,
    fontFamily: '"Talverin Mono", "DejaVu Sans Mono", monospace', fontSize: 16,
    cursorStyle: 'underline', cursorBlink: false, screenReaderMode: true,
    allowTransparency: false, drawBoldTextInBrightColors: false,
    allowProposedApi: true,  // term.unicode, to draw with the game's widths
  });
  term.open(screenElement);

  let state = 'gate';
  let gameModule = null;       // the game's module, once compiled
  let speakerBytes = null;     // the speaker's standalone module
  let audio = null;            // the AudioContext, created by the gate's gesture
  let speaker = null;          // the AudioWorkletNode
  let speakerTimeMs = 0;       // the latest game time the worklet reported
  let audioOffsetMs = 0;       // game time less the context's time: the stretches it slept
  let asleep = null;           // while the context sleeps: {gameMs, perfMs} of its going to sleep
  let lastNowMs = 0;           // the game clock never goes back
  let soundUntilMs = 0;        // the game time up to which the schedule has something to play
  let sleepTimer = null;
  let gateOpenedBy = null;     // 'key' or 'click': what the page saw open the gate
  let questionFile = null;     // {name, bytes} of a good file, asked instead of the built-in bank
  const input = [];            // key bytes not yet taken by the game
  const captured = [];         // what the game's runtime printed
  let waiter = null;           // the game's wait in progress
  const encoder = new TextEncoder();
  const timings = {loadStart: performance.now(), gateShown: null, gateOpened: null};

  // ---- The game's module ----

  const page = {
    breakRequests: 0,
    options: 0,
    questionName: new Uint8Array(0),
    questionBytes: new Uint8Array(0),
    write(bytes) {
      term.write(bytes);
    },
    takeInput(capacity) {
      return Uint8Array.from(input.splice(0, capacity));
    },
    discardInput() {
      input.length = 0;
    },
    // The game's clock: the audio context's time, so that the queue and the worklet count the
    // same frames; the page's own clock while the context sleeps, and without sound.
    nowMs() {
      let now;
      if (!audio) {
        now = performance.now();
      } else if (asleep) {
        now = asleep.gameMs + (performance.now() - asleep.perfMs);
      } else {
        now = Math.max(audio.currentTime * 1000 + audioOffsetMs, speakerTimeMs);
      }
      lastNowMs = Math.max(lastNowMs, now);
      return lastNowMs;
    },
    wait(deadlineMs, wakeUp) {
      waiter = {deadlineMs, wakeUp, timer: null, breaks: page.breakRequests};
      if (input.length > 0) {
        finishWait();
        return;
      }
      if (deadlineMs >= 0) {
        const left = deadlineMs - page.nowMs();
        if (left <= 0) {
          finishWait();
          return;
        }
        // The worklet wakes a hidden tab on time; the timer serves a page without sound.
        if (speaker && !asleep) speaker.port.postMessage({wakeAtMs: deadlineMs});
        waiter.timer = setTimeout(checkWait, Math.ceil(left));
      }
    },
    postSchedule(bytes, untilMs) {
      if (!speaker) return;
      if (asleep && untilMs > page.nowMs()) wakeAudio();
      speaker.port.postMessage({schedule: bytes.buffer}, [bytes.buffer]);
      soundUntilMs = untilMs;
      planSleep();
    },
    ended(summary) {
      state = 'ended';
      clearTimeout(sleepTimer);
      if (audio) audio.suspend();
      stopButton.disabled = true;
      element('summary').textContent = summary;
      element('ended').hidden = false;
      if (captured.length > 0) messages.textContent = captured.join('\n') + '\n';
      element('again').focus();
    },
  };

  // The context sleeps once the schedule's last sound is SleepAfterSilenceMs behind, and wakes
  // for the next one; the worklet then places its stream afresh, as the desktop's device does
  // when it opens again.
  function planSleep() {
    clearTimeout(sleepTimer);
    if (asleep || state === 'gate') return;
    const sleepAt = soundUntilMs + SpeakerDelayMs + SleepAfterSilenceMs;
    sleepTimer = setTimeout(() => {
      if (asleep) return;
      if (page.nowMs() < sleepAt) {
        planSleep();
        return;
      }
      asleep = {gameMs: page.nowMs(), perfMs: performance.now()};
      audio.suspend();
    }, Math.max(0, sleepAt - page.nowMs()));
  }

  function wakeAudio() {
    const now = page.nowMs();
    asleep = null;
    audioOffsetMs = now - audio.currentTime * 1000;
    // Before the context runs again, so that its first frames are placed at the game's time.
    speaker.port.postMessage({offsetMs: audioOffsetMs});
    audio.resume();
  }

  function finishWait() {
    const w = waiter;
    if (!w) return;
    waiter = null;
    if (w.timer !== null) clearTimeout(w.timer);
    // Not from within the call that began the wait, and not through a timer (throttled when
    // the tab is hidden).
    queueMicrotask(w.wakeUp);
  }

  function checkWait() {
    if (!waiter) return;
    if (input.length > 0 || page.breakRequests !== waiter.breaks) {
      finishWait();
      return;
    }
    if (waiter.deadlineMs < 0) return;
    const left = waiter.deadlineMs - page.nowMs();
    if (left <= 0) {
      finishWait();
    } else if (!speaker || asleep) {
      clearTimeout(waiter.timer);
      waiter.timer = setTimeout(checkWait, Math.ceil(left));
    }
  }

  function requestBreak() {
    page.breakRequests += 1;
    checkWait();
  }

  term.onData((data) => {
    if (state !== 'running') return;
    for (const byte of encoder.encode(data)) {
      if (byte === 3) page.breakRequests += 1;
      input.push(byte);
    }
    checkWait();
  });

  stopButton.addEventListener('click', () => {
    if (state === 'running') requestBreak();
    term.focus();
  });
  element('again').addEventListener('click', () => window.location.reload());

  // ---- The gate: sound may start only on the player's gesture ----

  function speakerReady() {
    return new Promise((resolve, reject) => {
      speaker.port.onmessage = (event) => {
        const message = event.data;
        if (message.ready) resolve();
        if (message.failed) reject(new Error(message.failed));
        if (message.timeMs !== undefined) {
          speakerTimeMs = Math.max(speakerTimeMs, message.timeMs);
          checkWait();
        }
        if (message.recording) pendingRecording.shift()(new Float32Array(message.recording));
      };
    });
  }

  async function openGate(how) {
    if (state !== 'gate' || !gameModule) return;
    state = 'starting';
    gateOpenedBy = how;
    timings.gateOpened = performance.now();
    gate.hidden = true;
    fileInput.disabled = true;
    if (!options.silent) {
      // Made within the gesture, so the context starts running.
      audio = new AudioContext({latencyHint: 'interactive'});
      const resumed = audio.resume();
      await audio.audioWorklet.addModule('speaker_worklet.js');
      // Made, and its module built, before the game's first tone.
      speaker = new AudioWorkletNode(audio, 'talverin-speaker', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
        processorOptions: {
          speaker: speakerBytes, delayMs: SpeakerDelayMs, record: options.record,
          framesPerBuffer: RenderQuantumFrames,
        },
      });
      const ready = speakerReady();
      speaker.connect(audio.destination);
      await Promise.all([ready, resumed]);
    }
    page.options = (options.silent ? PageSilent : 0) | (options.forgiving ? PageForgiving : 0);
    if (questionFile) {
      page.options |= PageQuestionFile;
      page.questionName = encoder.encode(questionFile.name);
      page.questionBytes = questionFile.bytes;
    }
    state = 'running';
    stopButton.disabled = false;
    term.focus();
    gameModule.callMain([]);
  }

  const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'Meta', 'Tab', 'CapsLock']);
  document.addEventListener('keydown', (event) => {
    if (state !== 'gate' || modifierKeys.has(event.key)) return;
    // Keys on the page's own controls are theirs (Enter opens the file picker).
    if (event.target === fileInput || event.target instanceof HTMLButtonElement) return;
    event.preventDefault();
    openGate('key');
  }, true);
  gate.addEventListener('click', () => openGate('click'));
  screenElement.addEventListener('click', () => openGate('click'));

  // ---- Question files ----

  function useQuestionFile(name, bytes) {
    if (!gameModule) return;
    const nameBytes = encoder.encode(name + '\0');
    const namePtr = gameModule._malloc(nameBytes.length);
    const bytesPtr = gameModule._malloc(Math.max(bytes.length, 1));
    gameModule.HEAPU8.set(nameBytes, namePtr);
    gameModule.HEAPU8.set(bytes, bytesPtr);
    const playable = gameModule._talverin_check_questions(namePtr, bytesPtr, bytes.length) !== 0;
    gameModule._free(namePtr);
    gameModule._free(bytesPtr);
    // The same messages as the desktop's: "NAME:LINE: ..." for a file refused, the count of
    // questions for one that can be played.
    messages.textContent = gameModule.UTF8ToString(gameModule._talverin_question_messages());
    questionFile = playable ? {name, bytes} : null;
  }

  async function readChosenFile(file) {
    if (state !== 'gate' || !file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    useQuestionFile(file.name, bytes);
  }

  fileInput.addEventListener('change', () => readChosenFile(fileInput.files[0]));
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    if (event.dataTransfer.files.length > 0) readChosenFile(event.dataTransfer.files[0]);
  });

  // A question file named in the address: a relative URL on this host only.
  async function fetchNamedFile() {
    if (!options.file) return;
    const url = new URL(options.file, window.location.href);
    if (url.origin !== window.location.origin) {
      messages.textContent = options.file + ': only a question file on this site can be used\n';
      return;
    }
    const name = decodeURIComponent(url.pathname.split('/').pop());
    const response = await fetch(url);
    if (!response.ok) {
      messages.textContent = name + ': cannot be read (' + response.status + ')\n';
      return;
    }
    useQuestionFile(name, new Uint8Array(await response.arrayBuffer()));
  }

  // ---- Fitting 80 columns to the window ----

  function fitWindow() {
    const fontPx = Math.min(LargestFontPx,
                            Math.floor((window.innerWidth - 24) / (Columns * CellWidthPerPx)));
    const notice = element('small-window');
    const tooSmall = fontPx < LegibleFontPx;
    if (tooSmall && gameModule) {
      const columns = Math.max(1, Math.floor((window.innerWidth - 24) / (LegibleFontPx * CellWidthPerPx)));
      notice.textContent = gameModule.UTF8ToString(gameModule._talverin_small_window_notice(Rows, columns));
    }
    notice.hidden = !tooSmall;
    screenElement.style.visibility = tooSmall ? 'hidden' : 'visible';
    if (!tooSmall && term.options.fontSize !== fontPx) term.options.fontSize = fontPx;
  }
  window.addEventListener('resize', fitWindow);

  // ---- For tests: what a player sees and hears ----

  function screenRowText(row) {
    const line = term.buffer.active.getLine(row);
    return line ? line.translateToString(false).padEnd(Columns).slice(0, Columns) : ' '.repeat(Columns);
  }

  const pendingRecording = [];
  window.talverin = {
    state: () => (state === 'starting' ? 'gate' : state),
    screen: () => Array.from({length: Rows}, (_, row) => screenRowText(row)),
    // The PC colour pairs [foreground, background] of row `row` (1 to 25); -1 for the default.
    colors(row) {
      const line = term.buffer.active.getLine(row - 1);
      const cell = term.buffer.active.getNullCell();
      const pairs = [];
      for (let column = 0; column < Columns; ++column) {
        line.getCell(column, cell);
        pairs.push([cell.isFgDefault() ? -1 : pcColour(cell.getFgColor()),
                    cell.isBgDefault() ? -1 : pcColour(cell.getBgColor())]);
      }
      return pairs;
    },
    cursor: () => ({row: term.buffer.active.cursorY + 1, column: term.buffer.active.cursorX + 1}),
    unicodeVersion: () => term.unicode.activeVersion,
    gateOpenedBy: () => gateOpenedBy,
    audioState: () => (audio ? audio.state : 'none'),
    timings: () => ({...timings}),
    sampleRate: () => (audio ? audio.sampleRate : 0),
    recording() {
      if (!speaker || !options.record) return Promise.resolve(new Float32Array(0));
      return new Promise((resolve) => {
        pendingRecording.push(resolve);
        speaker.port.postMessage({sendRecording: true});
      });
    },
  };

  // ---- Loading ----

  async function load() {
    const [module, speakerResponse] = await Promise.all([
      // What the runtime prints never lands on the game's screen: it is kept, and shown under
      // the screen once the run is over.
      createTalverin({
        print: (text) => captured.push(text),
        printErr: (text) => captured.push(text),
        onAbort: (why) => {
          captured.push('the game stopped: ' + why);
          page.ended('');
        },
      }),
      options.silent ? null : fetch('speaker.wasm'),
    ]);
    if (speakerResponse) speakerBytes = await speakerResponse.arrayBuffer();
    module.page = page;
    gameModule = module;
    term.unicode.register(talverinWidthProvider((codePoint) => module._talverin_cell_width(codePoint)));
    term.unicode.activeVersion = 'talverin';
    fitWindow();
    await fetchNamedFile();
    timings.gateShown = performance.now();
    gate.focus();
  }
  load();
})();
