// The speaker on the audio thread: the game's own renderer (speaker.wasm, built from the
// game's square wave, renderer and stream placement) renders the tone schedule that the game's
// queue posts, frame by frame on the audio context's clock. Its port also wakes the game's
// waits: the page's timers are throttled in a hidden tab, the audio thread is not.
// ?record (the browser suite's note check) keeps what the speaker rendered, up to this much: a
// whole test game and more, and a bound for a page left open with it.
const RecordingLimitSeconds = 300;

class TalverinSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const settings = options.processorOptions;
    this.wakeAtMs = null;
    this.offsetMs = 0;
    this.nextFrame = null;  // the context's frame that follows the last buffer rendered
    this.recording = settings.record ? [] : null;
    this.recordingRoom = RecordingLimitSeconds * sampleRate;  // frames it may still keep
    try {
      // Built here, before the game's first tone, so that no frame of sound waits for it.
      const module = new WebAssembly.Module(settings.speaker);
      this.instance = new WebAssembly.Instance(module, {
        env: {emscripten_notify_memory_growth: () => {}},
        wasi_snapshot_preview1: {proc_exit: () => {}},
      });
      this.api = this.instance.exports;
      if (this.api._initialize) this.api._initialize();
      this.api.talverin_speaker_start(sampleRate, settings.framesPerBuffer, settings.delayMs);
      this.scheduleSize = this.api.talverin_speaker_schedule_size();
      this.port.onmessage = (event) => this.receive(event.data);
      this.port.postMessage({ready: true});
    } catch (failure) {
      this.api = null;
      this.port.postMessage({failed: String(failure)});
    }
  }

  // The game time of the context's frame `frame`: the context's time, plus what the page's
  // clock counted while the context slept.
  gameMs(frame) {
    return (frame * 1000) / sampleRate + this.offsetMs;
  }

  receive(message) {
    // A new offset comes as the context wakes: its stream starts afresh.
    if (message.offsetMs !== undefined) {
      this.offsetMs = message.offsetMs;
      this.api.talverin_speaker_restart();
    }
    if (message.schedule) {
      const bytes = new Uint8Array(message.schedule);
      if (bytes.length !== this.scheduleSize) return;
      new Uint8Array(this.api.memory.buffer, this.api.talverin_speaker_schedule(), bytes.length)
          .set(bytes);
    }
    if (message.wakeAtMs !== undefined) this.wakeAtMs = message.wakeAtMs;
    if (message.sendRecording) {
      const total = this.recording.reduce((sum, block) => sum + block.length, 0);
      const all = new Float32Array(total);
      let at = 0;
      for (const block of this.recording) {
        all.set(block, at);
        at += block.length;
      }
      this.port.postMessage({recording: all.buffer}, [all.buffer]);
    }
  }

  process(inputs, outputs) {
    if (!this.api) return true;
    const channels = outputs[0];
    const frames = channels[0].length;
    if (this.nextFrame !== null && currentFrame > this.nextFrame) {
      this.api.talverin_speaker_skip(currentFrame - this.nextFrame);
    }
    this.nextFrame = currentFrame + frames;
    const pointer = this.api.talverin_speaker_render(this.gameMs(currentFrame), frames);
    const samples = new Float32Array(this.api.memory.buffer, pointer, frames);
    for (const channel of channels) channel.set(samples);
    if (this.recording && this.recordingRoom >= frames) {
      this.recording.push(samples.slice());
      this.recordingRoom -= frames;
    }
    const nowMs = this.gameMs(currentFrame + frames);
    if (this.wakeAtMs !== null && nowMs >= this.wakeAtMs) {
      this.wakeAtMs = null;
      this.port.postMessage({timeMs: nowMs});
    }
    return true;
  }
}

registerProcessor('talverin-speaker', TalverinSpeaker);
