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
    category: params.get('category'),
    count: params.get('count'),
    review: params.has('review'),
    noHistory: params.has('no-history'),
  };
  // What scripts/web.sh packed into the page: the question file a teacher built it for, and in
  // the single-file page every part of it (base64), which a page opened from a file cannot fetch.
  const built = window.talverinBuilt || {};
  // The bits of talverin_page_options() (web/page_imports.h).
  const PageSilent = 1;
  const PageForgiving = 2;
  const PageQuestionFile = 4;
  // The script of the game's module with the question files' readers, fetched when one is opened.
  const FilesScript = 'talverin-files.js';
  // How far the speaker renders behind the game's clock: time for the queue's changes to reach
  // the worklet.
  const SpeakerDelayMs = 50;
  // The player's answers between visits: the lines the terminal game keeps in its history file.
  const HistoryKey = 'talverin.history';
  // Once this long has passed since the last sound, the audio context sleeps until the next one:
  // a page that waits for a key costs no CPU (as the desktop closes its sound device).
  const SleepAfterSilenceMs = 2000;
  // The worklet renders in blocks of this many frames.
  const RenderQuantumFrames = 128;
  // Below this size of its font, 80 columns are too small to read: the page asks for a larger
  // window. The screen is laid out at NaturalFontPx and scaled to the window.
  const LegibleFontPx = 6;
  const NaturalFontPx = 16;
  const LargestScale = 1.5;
  const FontStepPx = 0.25;
  const PagePaddingPx = 8;
  const ControlsGapPx = 8;
  // Where the browser keeps the player's sound settings.
  const SoundKey = 'talverin.sound';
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
  const builtInButton = element('built-in');
  const verdictRegion = element('verdict');

  // ---- Time in a hidden tab ----

  // A hidden tab holds the page's timers back to once a second, a MessageChannel's messages it
  // does not. The emulator parses what the game writes in a zero-delay timer: those run from the
  // channel, so the screen keeps the game's time; so does a timed wait's polling while the tab
  // is hidden and no worklet wakes the game (no sound, or the context asleep).
  const plainSetTimeout = window.setTimeout.bind(window);
  const plainClearTimeout = window.clearTimeout.bind(window);
  const soon = new Map();
  let soonCount = 0;
  const channel = new MessageChannel();
  channel.port1.onmessage = (event) => {
    const run = soon.get(event.data);
    soon.delete(event.data);
    if (run) run();
  };
  window.setTimeout = (run, delayMs, ...args) => {
    if (delayMs > 0 || typeof run !== 'function') return plainSetTimeout(run, delayMs, ...args);
    soonCount += 1;
    const id = -soonCount;  // never one of the browser's timers, which are positive
    soon.set(id, () => run(...args));
    channel.port2.postMessage(id);
    return id;
  };
  window.clearTimeout = (id) => {
    if (id < 0) soon.delete(id);
    else plainClearTimeout(id);
  };
  // The timer of a timed wait: polled without delay while the tab is hidden.
  const waitTimer = (run, leftMs) => setTimeout(run, document.hidden ? 0 : Math.ceil(leftMs));

  const term = new Terminal({
    cols: Columns, rows: Rows, scrollback: 0, theme,
    fontFamily: '"Talverin Mono", "DejaVu Sans Mono", monospace', fontSize: NaturalFontPx,
    cursorStyle: 'underline', cursorBlink: false, screenReaderMode: true,
    allowTransparency: false, drawBoldTextInBrightColors: false,
    allowProposedApi: true,  // term.unicode, to draw with the game's widths
  });
  term.open(screenElement);

  // 'gate': waiting for the player's gesture; 'held': a question file the teacher chose cannot be
  // played, and nothing starts until another one can or the built-in questions are chosen;
  // 'starting', 'running', 'ended'.
  let state = 'gate';
  let gameModule = null;       // the game's module, once compiled
  let speakerBytes = null;     // the speaker's standalone module
  let audio = null;            // the AudioContext, created by the gate's gesture
  let speaker = null;          // the AudioWorkletNode
  let volume = null;           // the GainNode of the player's volume, after the speaker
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
  const timings = {loadStart: performance.now(), gateShown: null, gateOpened: null,
                   gameStarted: null};

  // ---- The game's module ----

  const page = {
    breakRequests: 0,
    options: 0,
    questionName: new Uint8Array(0),
    questionBytes: new Uint8Array(0),
    write(bytes) {
      term.write(bytes);
    },
    // The history's text as UTF-8 bytes; null when the browser keeps no storage for the page.
    loadHistory() {
      try {
        return encoder.encode(window.localStorage.getItem(HistoryKey) || '');
      } catch (error) {
        return null;
      }
    },
    // Adds one whole line (newline included); false when the storage refuses it (full, off).
    appendHistory(line) {
      try {
        const kept = window.localStorage.getItem(HistoryKey) || '';
        window.localStorage.setItem(HistoryKey, kept + line);
        return true;
      } catch (error) {
        return false;
      }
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
      // The game waits once its verdict is written: the reward's tune, or the next prompt.
      if (verdictMarker) term.write('', announceVerdict);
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
        if (speaker && !asleep) speaker.port.postMessage({wakeAtMs: deadlineMs});
        // The worklet wakes a hidden tab on time; the timer serves a page without sound.
        waiter.timer = speaker && !asleep ? setTimeout(checkWait, Math.ceil(left))
                                          : waitTimer(checkWait, left);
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
      if (verdictMarker) term.write('', announceVerdict);
      clearTimeout(sleepTimer);
      if (audio) audio.suspend();
      stopButton.disabled = true;
      element('summary').textContent = summary;
      element('ended').hidden = false;
      if (captured.length > 0) element('printed').textContent = captured.join('\n') + '\n';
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
      waiter.timer = waitTimer(checkWait, left);
    }
  }

  // A wait begun in a visible tab has a timer the hidden tab would hold back.
  document.addEventListener('visibilitychange', checkWait);

  function requestBreak() {
    page.breakRequests += 1;
    checkWait();
  }

  function typed(data) {
    if (state !== 'running') return;
    // An answer's Enter: its verdict is the next thing the screen reader is to hear.
    if (data.includes('\r') && !verdictMarker) verdictMarker = term.registerMarker(0);
    for (const byte of encoder.encode(data)) {
      if (byte === 3) page.breakRequests += 1;
      input.push(byte);
    }
    checkWait();
  }
  term.onData(typed);

  // Text that comes with no key event the emulator reads (an on-screen keyboard, dictation, a
  // word an input method offers outside a composition) reaches the answer line as typed keys.
  // A real key's own keydown has been sent already: its input event is the browser's echo.
  const KeysOfInputEvents = {insertLineBreak: '\r', insertParagraph: '\r',
                             deleteContentBackward: '\x7f'};
  let keyDownSent = false;
  term.textarea.addEventListener('keydown', (event) => {
    keyDownSent = !(event.isComposing || event.keyCode === 229 ||
                    event.key === 'Unidentified' || event.key === 'Process');
  }, true);
  term.textarea.addEventListener('keyup', () => { keyDownSent = false; }, true);
  term.textarea.addEventListener('input', (event) => {
    const echo = keyDownSent;
    keyDownSent = false;
    if (echo || event.isComposing) return;
    const type = event.inputType;
    if (KeysOfInputEvents[type]) {
      typed(KeysOfInputEvents[type]);
    } else if (type && type.startsWith('insert') && event.data) {
      typed(event.data.replace(/\r?\n/g, '\r'));
    }
    term.textarea.value = '';
  });

  // ---- Verdicts, for a screen reader: each once, as it comes ----

  const VerdictStarts = ['CORRECT ANSWER!', 'Sorry! This answer is not correct.'];
  let verdictMarker = null;  // the answer line of the Enter whose verdict is awaited
  const announced = [];      // every verdict told so far

  // Once the emulator has parsed what the game wrote before its wait: the first verdict below
  // the answer's line (and below the last verdict told, which may still be on the screen).
  // Until the game has written one, the answer's line is kept for the next wait.
  let lastVerdict = null;  // the line of the verdict told last
  const below = (marker) => (marker && !marker.isDisposed ? marker.line + 1 : 0);
  function announceVerdict() {
    if (!verdictMarker) return;
    const from = Math.max(below(verdictMarker), below(lastVerdict));
    const lines = [];
    let first = -1;
    for (let row = from; row < Rows; ++row) {
      const text = screenRowText(row).trim();
      if (lines.length === 0) {
        if (!VerdictStarts.some((start) => text.startsWith(start))) continue;
        first = row;
        lines.push(text);
      } else if (text === '') {
        break;
      } else {
        lines.push(text);
      }
    }
    if (lines.length === 0) return;
    verdictMarker.dispose();
    verdictMarker = null;
    if (lastVerdict) lastVerdict.dispose();
    lastVerdict = term.registerMarker(first - term.buffer.active.cursorY);
    verdictRegion.textContent = lines.join(' ');
    announced.push(verdictRegion.textContent);
  }

  // A tap on the screen brings up a phone's on-screen keyboard.
  screenElement.addEventListener('click', () => {
    if (state === 'running') term.focus();
  });
  // Leaving in the middle of a game throws it away: the browser asks first.
  window.addEventListener('beforeunload', (event) => {
    if (state !== 'starting' && state !== 'running') return;
    event.preventDefault();
    event.returnValue = '';
  });

  stopButton.addEventListener('click', () => {
    if (state === 'running') requestBreak();
    term.focus();
  });
  element('again').addEventListener('click', () => window.location.reload());

  // ---- The gate: sound may start only on the player's gesture ----

  const GateText = 'press a key or click to start';
  const HeldText = 'This question file cannot be played: choose another file, or the built-in ' +
                   'questions.';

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

  // The worklet's script: its own file, or in the single-file page its text as a data: URL (a
  // page from a file has no origin of its own, and a Blob of it would be another origin's).
  function workletUrl() {
    if (!built.assets) return 'speaker_worklet.js';
    return 'data:text/javascript;charset=utf-8,' + encodeURIComponent(built.assets.worklet);
  }

  async function openGate(how) {
    // While the file readers load, the file the teacher chose is not yet checked.
    if (state !== 'gate' || !gameModule || filesLoading) return;
    state = 'starting';
    gateOpenedBy = how;
    timings.gateOpened = performance.now();
    // The page keeps its heading for a screen reader while the game has the screen.
    const heading = element('title');
    heading.classList.add('visually-hidden');
    element('page').prepend(heading);
    element('intro').hidden = true;
    fileInput.disabled = true;
    if (!options.silent) {
      // Made within the gesture, so the context starts running.
      audio = new AudioContext({latencyHint: 'interactive'});
      const resumed = audio.resume();
      await audio.audioWorklet.addModule(workletUrl());
      // Made, and its module built, before the game's first tone.
      speaker = new AudioWorkletNode(audio, 'talverin-speaker', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
        processorOptions: {
          speaker: speakerBytes, delayMs: SpeakerDelayMs, record: options.record,
          framesPerBuffer: RenderQuantumFrames,
        },
      });
      const ready = speakerReady();
      volume = new GainNode(audio);
      applySound();
      speaker.connect(volume).connect(audio.destination);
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
    timings.gameStarted = performance.now();
    gameModule.callMain(gameArguments());
  }

  // The terminal's options the address gives: ?count=N, ?category=NAME (of a question file),
  // ?review and ?no-history.
  function gameArguments() {
    const words = [];
    if (options.review) words.push('--review');
    if (options.noHistory) words.push('--no-history');
    if (options.count !== null) words.push('--count', options.count);
    if (options.category && questionFile) words.push('--category', options.category);
    return words;
  }

  // Until a file the teacher chose can be played, or the built-in questions are chosen, nothing
  // starts the game.
  function holdGate(held) {
    if (state !== 'gate' && state !== 'held') return;
    state = held ? 'held' : 'gate';
    gate.textContent = held ? HeldText : GateText;
    gate.classList.toggle('held', held);
    gate.setAttribute('aria-disabled', String(held));
    messages.classList.toggle('refused', held);
    builtInButton.hidden = !held;
  }

  builtInButton.addEventListener('click', () => {
    if (state !== 'held') return;
    questionFile = null;
    messages.textContent = '';
    holdGate(false);
    openGate('click');
  });

  const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'Meta', 'Tab', 'CapsLock']);
  document.addEventListener('keydown', (event) => {
    if (state !== 'gate' || modifierKeys.has(event.key)) return;
    // Keys on the page's own controls are theirs (Enter opens the file picker).
    if (event.target instanceof HTMLInputElement || event.target instanceof HTMLButtonElement) {
      return;
    }
    event.preventDefault();
    openGate('key');
  }, true);
  gate.addEventListener('click', () => openGate('click'));
  screenElement.addEventListener('click', () => openGate('click'));

  // ---- The sound's volume, as the player left it in this browser ----

  const muteButton = element('mute');
  const volumeSlider = element('volume');
  const sound = (() => {
    try {
      const kept = JSON.parse(window.localStorage.getItem(SoundKey));
      if (kept && typeof kept.volume === 'number') return {muted: !!kept.muted, volume: kept.volume};
    } catch {
      // No storage (a private window, a page from a file): the defaults.
    }
    return {muted: false, volume: 100};
  })();

  function applySound() {
    muteButton.setAttribute('aria-pressed', String(sound.muted));
    muteButton.textContent = sound.muted ? 'Unmute' : 'Mute';
    volumeSlider.value = String(sound.volume);
    volumeSlider.setAttribute('aria-valuetext', sound.muted ? 'muted' : sound.volume + ' %');
    if (volume) volume.gain.value = sound.muted ? 0 : sound.volume / 100;
  }

  function keepSound() {
    applySound();
    try {
      window.localStorage.setItem(SoundKey, JSON.stringify(sound));
    } catch {
      // Kept for this page only.
    }
  }

  muteButton.addEventListener('click', () => {
    sound.muted = !sound.muted;
    keepSound();
  });
  volumeSlider.addEventListener('input', () => {
    sound.volume = Number(volumeSlider.value);
    sound.muted = sound.volume === 0 ? sound.muted : false;
    keepSound();
  });
  applySound();
  if (options.silent) element('sound').hidden = true;

  // ---- Question files ----

  async function useQuestionFile(name, bytes) {
    if (!gameModule) return;
    if (!hasFileReaders(gameModule)) {
      try {
        await loadFilesGame();
      } catch (failure) {
        refuseFile(name + ': cannot be read (' + failure.message + ')\n');
        return;
      }
    }
    const nameBytes = encoder.encode(name + '\0');
    const categoryBytes = encoder.encode((options.category || '') + '\0');
    const namePtr = gameModule._malloc(nameBytes.length);
    const categoryPtr = gameModule._malloc(categoryBytes.length);
    const bytesPtr = gameModule._malloc(Math.max(bytes.length, 1));
    gameModule.HEAPU8.set(nameBytes, namePtr);
    gameModule.HEAPU8.set(categoryBytes, categoryPtr);
    gameModule.HEAPU8.set(bytes, bytesPtr);
    const playable = gameModule._talverin_check_questions(namePtr, bytesPtr, bytes.length,
                                                          categoryPtr) !== 0;
    gameModule._free(namePtr);
    gameModule._free(categoryPtr);
    gameModule._free(bytesPtr);
    // The same messages as the desktop's: "NAME:LINE: ..." for a file refused, the count of
    // questions for one that can be played.
    messages.textContent = gameModule.UTF8ToString(gameModule._talverin_question_messages());
    questionFile = playable ? {name, bytes} : null;
    holdGate(!playable);
  }

  // A file that could not even be read: the gate is held as for a file that cannot be played.
  function refuseFile(message) {
    messages.textContent = message;
    questionFile = null;
    holdGate(true);
  }

  async function readChosenFile(file) {
    if ((state !== 'gate' && state !== 'held') || !file) return;
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (failure) {
      refuseFile(file.name + ': cannot be read (' + failure.message + ')\n');
      return;
    }
    await useQuestionFile(file.name, bytes);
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
    if (url.origin !== window.location.origin || !/^https?:$/.test(url.protocol)) {
      refuseFile(options.file + ': only a question file on this site can be used\n');
      return;
    }
    const name = decodeURIComponent(url.pathname.split('/').pop());
    let response;
    try {
      response = await fetch(url);
    } catch (failure) {
      refuseFile(name + ': cannot be read (' + failure.message + ')\n');
      return;
    }
    if (!response.ok) {
      refuseFile(name + ': cannot be read (' + response.status + ')\n');
      return;
    }
    await useQuestionFile(name, new Uint8Array(await response.arrayBuffer()));
  }

  // ---- Fitting the 80 by 25 screen to the window ----

  const pageElement = element('page');
  const screenBox = element('screen-box');
  const controlsElement = element('controls');

  // The screen's size at NaturalFontPx, measured once its font has loaded: at small sizes the
  // emulator rounds its cells, and a size measured there would not scale.
  let natural = null;
  function naturalSize() {
    if (natural) return natural;
    const shown = screenElement.querySelector('.xterm-screen');
    if (!shown || term.options.fontSize !== NaturalFontPx) return {width: 0, height: 0};
    const measured = {width: shown.offsetWidth, height: shown.offsetHeight};
    if (document.fonts.status === 'loaded' && measured.width > 0) natural = measured;
    return measured;
  }
  document.fonts.ready.then(() => {
    natural = null;
    term.options.fontSize = NaturalFontPx;
    // Measured once the emulator has laid the screen out again at that size.
    requestAnimationFrame(fitWindow);
  });

  // On a narrow phone the screen takes the window's whole width.
  const sidePaddingPx = () => parseFloat(getComputedStyle(pageElement).paddingLeft) || 0;

  // The scale that fits the screen into the window with the controls under it or beside it.
  function scaleFor(natural, beside) {
    pageElement.classList.toggle('beside', beside);
    const width = pageElement.clientWidth - 2 * sidePaddingPx();
    const height = window.innerHeight - 2 * PagePaddingPx;
    const spareWidth = beside ? width - controlsElement.offsetWidth - ControlsGapPx : width;
    const spareHeight = beside ? height : height - controlsElement.offsetHeight - ControlsGapPx;
    return Math.min(LargestScale, spareWidth / natural.width, spareHeight / natural.height);
  }

  // The screen is drawn at the font size that fits (a scaled drawing would leave seams between
  // its rows), in steps of FontStepPx so that a fraction of a pixel does not lay it out again.
  function fitWindow() {
    const natural = naturalSize();
    if (natural.width === 0) return;
    const under = scaleFor(natural, false);
    const beside = scaleFor(natural, true);
    const scale = Math.max(under, beside);
    pageElement.classList.toggle('beside', beside > under);
    const notice = element('small-window');
    const fontPx = Math.floor((scale * NaturalFontPx) / FontStepPx) * FontStepPx;
    const tooSmall = fontPx < LegibleFontPx;
    if (tooSmall && gameModule) {
      const cellPx = (natural.width / Columns) * (LegibleFontPx / NaturalFontPx);
      const rowPx = (natural.height / Rows) * (LegibleFontPx / NaturalFontPx);
      const columns = Math.max(1, Math.floor((window.innerWidth - 2 * PagePaddingPx) / cellPx));
      const rows = Math.max(1, Math.floor((window.innerHeight - 2 * PagePaddingPx) / rowPx));
      notice.textContent = gameModule.UTF8ToString(
          gameModule._talverin_small_window_notice(Math.min(rows, Rows), Math.min(columns, Columns)));
    }
    notice.hidden = !tooSmall;
    screenBox.style.visibility = tooSmall ? 'hidden' : 'visible';
    const wanted = tooSmall ? LegibleFontPx : fontPx;
    if (term.options.fontSize !== wanted) term.options.fontSize = wanted;
    if (!tooSmall) shrinkToFit(natural.width * scale, natural.height * scale);
  }

  // The emulator rounds its cells to whole device pixels: where that makes the screen larger
  // than the space it has, a smaller font is taken (a scaled drawing would leave seams).
  function shrinkToFit(width, height) {
    const shown = screenElement.querySelector('.xterm-screen');
    while (term.options.fontSize - FontStepPx >= LegibleFontPx &&
           (shown.offsetWidth > width + 0.5 || shown.offsetHeight > height + 0.5)) {
      term.options.fontSize -= FontStepPx;
    }
  }
  window.addEventListener('resize', fitWindow);
  new ResizeObserver(fitWindow).observe(screenElement);

  // ---- For tests: what a player sees and hears ----

  function screenRowText(row) {
    const line = term.buffer.active.getLine(row);
    return line ? line.translateToString(false).padEnd(Columns).slice(0, Columns) : ' '.repeat(Columns);
  }

  // When a row starting with each watched text first showed (performance.now()), as the
  // emulator parsed it: a test's own polling is held back in a throttled tab, the parsing is not.
  const watched = new Map();
  term.onWriteParsed(() => {
    for (const [text, at] of watched) {
      if (at !== null) continue;
      for (let row = 0; row < Rows; ++row) {
        if (screenRowText(row).startsWith(text)) watched.set(text, performance.now());
      }
    }
  });

  const pendingRecording = [];
  window.talverin = {
    state: () => (state === 'starting' ? 'gate' : state),
    verdicts: () => [...announced],
    watchRow: (text) => watched.set(text, null),
    rowShownAt: (text) => watched.get(text) ?? null,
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
    // The gain the player's sound control gives the speaker (null before the sound starts).
    soundLevel: () => (volume ? volume.gain.value : null),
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

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The speaker's module: its own file, or in the single-file page its bytes.
  async function loadSpeaker() {
    if (options.silent) return null;
    if (built.assets) return fromBase64(built.assets.speaker).buffer;
    const response = await fetch('speaker.wasm');
    if (!response.ok) throw new Error('speaker.wasm: ' + response.status);
    return response.arrayBuffer();
  }

  // A page that cannot load its parts says so where the gate is, and never starts.
  function cannotLoad(failure) {
    state = 'held';
    gate.classList.add('held');
    gate.setAttribute('aria-disabled', 'true');
    gate.textContent = 'The game cannot start: its parts could not be loaded.';
    messages.classList.add('refused');
    messages.textContent = window.location.protocol === 'file:'
      ? 'Opened from a file, this page cannot load the files beside it. Open talverin.html, ' +
        'the page made to be opened from a file, or serve this folder (scripts/web.sh serve).\n'
      : 'The game could not be loaded (' + failure.message + '). Reload the page to try again.\n';
  }

  // Once loaded from a site, the page is kept by the browser and plays with the network gone.
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(window.location.protocol)) return;
    navigator.serviceWorker.register('talverin_sw.js').catch(() => {
      // Played online only: nothing the player needs to know.
    });
  }

  // The game's module. The page downloads the one that plays the built-in questions; the one that
  // also reads a teacher's question files (their formats, encodings and XML) comes with the first
  // file opened. The one-file page has the latter inside it.
  function createGame() {
    // What the runtime prints never lands on the game's screen: it is kept, and shown with the
    // run's end.
    return createTalverin({
      print: (text) => captured.push(text),
      printErr: (text) => captured.push(text),
      onAbort: (why) => {
        captured.push('the game stopped: ' + why);
        // Before the game ran, the load's failure says what happened.
        if (state === 'running') page.ended('');
      },
      ...(built.assets ? {wasmBinary: fromBase64(built.assets.game)} : {}),
    });
  }
  const hasFileReaders = (module) => typeof module._talverin_check_questions === 'function';

  // The readers' script defines createTalverin anew, for the module that has them.
  let filesScript = null;
  function loadFilesScript() {
    filesScript ??= new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = FilesScript;
      script.onload = resolve;
      script.onerror = () => reject(new Error(FilesScript + ' could not be loaded'));
      document.head.append(script);
    });
    return filesScript;
  }

  function useModule(module) {
    module.page = page;
    gameModule = module;
  }

  let filesLoading = false;
  let filesGame = null;
  async function loadFilesGame() {
    filesLoading = true;
    filesGame ??= loadFilesScript().then(createGame).then(useModule);
    try {
      await filesGame;
    } catch (failure) {
      filesGame = null;  // tried again with the next file
      throw failure;
    } finally {
      filesLoading = false;
    }
  }

  async function load() {
    // A page that plays a file from the start loads the readers' module alone.
    const fileFirst = !built.assets && (built.bank || options.file);
    let module;
    try {
      [module, speakerBytes] = await Promise.all([
        fileFirst ? loadFilesScript().then(createGame) : createGame(),
        loadSpeaker(),
      ]);
    } catch (failure) {
      cannotLoad(failure);
      gate.focus();
      return;
    }
    useModule(module);
    term.unicode.register(
        talverinWidthProvider((codePoint) => gameModule._talverin_cell_width(codePoint)));
    term.unicode.activeVersion = 'talverin';
    fitWindow();
    if (built.bank && !options.file) {
      await useQuestionFile(built.bank.name, fromBase64(built.bank.data));
    }
    await fetchNamedFile();
    if (options.count !== null && !/^0*[1-9][0-9]*$/.test(options.count)) {
      messages.textContent =
          `count=${options.count}: the number of questions to ask, a whole number from 1\n`;
      holdGate(true);
      builtInButton.hidden = true;
    }
    timings.gateShown = performance.now();
    gate.focus();
    keepForOffline();
  }
  fitWindow();
  load();
})();
