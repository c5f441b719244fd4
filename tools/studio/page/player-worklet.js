// The audio worklet of a play: the project's synth (tonescript-tone.wasm)
// applies the core's timeline exactly where the render applies it.  Each
// pitch change comes with its sample, counted as the render counts them:
// the change reaches the synth when its calls stand at that sample, and the
// synth's first LatencyFrames outputs, before the first sample, are not
// played.  A stop request acts at the first keyboard poll at or after the
// sample being played when it is made: the current line ends, then the tone
// stops, as on a PC.  A stop now silences the tone at the sample being made.
// The core's worker (studio-worker.js) sends the timeline and hears how far
// the synth has come through a port of its own; the page hears the same and
// where the pass being played began.
"use strict";

const PitchEvent = 0;
const PollEvent = 1;
const PassEvent = 2;
const ReportEveryQuanta = 4;

class TonescriptPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { toneModule, record } = options.processorOptions;
    const imports = {};
    for (const wanted of WebAssembly.Module.imports(toneModule)) {
      imports[wanted.module] = imports[wanted.module] || {};
      imports[wanted.module][wanted.name] = () => 0;
    }
    this.tone = new WebAssembly.Instance(toneModule, imports).exports;
    if (this.tone._initialize) this.tone._initialize();
    this.tone.tone_start(sampleRate);
    this.latency = this.tone.tone_latency_frames();
    this.maxFrames = this.tone.tone_buffer_frames();
    this.events = []; // [sample, kind, value], in order
    this.next = 0; // index of the next event to apply
    this.calls = 0; // frames taken from the synth
    this.horizon = 0; // how far the core has made the timeline
    this.underruns = 0;
    this.stopAt = null; // sample of a requested stop, once known
    this.stopPressedAt = null;
    this.stopped = false;
    this.record = record ? [] : null;
    this.quanta = 0;
    // The timeline starts with the core's first events, not before.
    this.started = false;
    this.passStart = 0;
    this.firstFrame = null; // the context's frame of the first sample
    this.link = null;
    this.port.onmessage = (message) => this.receive(message.data);
  }

  receive(data) {
    if (data.link) {
      this.link = data.link;
      this.link.onmessage = (message) => this.receive(message.data);
    }
    if (data.stopNow && !this.stopped) this.stopNow();
    if (data.events) {
      this.started = true;
      for (const event of data.events) this.events.push(event);
      this.horizon = Math.max(this.horizon, data.horizon);
    }
    if (data.stop && this.stopPressedAt === null) {
      this.stopPressedAt = Math.max(0, this.calls - this.latency);
      this.eventsBeforeStop = this.events.length;
    }
  }

  stopNow() {
    const at = Math.max(0, this.calls - this.latency);
    if (this.stopPressedAt === null) this.stopPressedAt = at;
    this.stopAt = { sample: this.calls, index: this.next };
    this.tone.tone_set_divisor(0);
    this.stopped = true;
  }

  // The first poll at or after the press, among the events still to come;
  // a poll made after the press counts too, for a script whose pass takes
  // no time and so polls at one sample for ever.
  findStop() {
    if (this.stopPressedAt === null || this.stopAt !== null) return;
    for (let i = this.next; i < this.events.length; i++) {
      const [sample, kind] = this.events[i];
      if (kind !== PollEvent) continue;
      if (sample >= this.stopPressedAt || i >= this.eventsBeforeStop) {
        this.stopAt = { sample: Math.max(sample, this.calls), index: i };
        return;
      }
    }
  }

  // Applies the events due at the synth's current call; gives the sample of
  // the next one.
  applyDue() {
    while (this.next < this.events.length) {
      if (this.stopAt !== null && this.next > this.stopAt.index) break;
      const [sample, kind, value] = this.events[this.next];
      if (sample > this.calls) return sample;
      if (kind === PitchEvent) this.tone.tone_set_divisor(value);
      if (kind === PassEvent) this.passStart = sample;
      if (this.stopAt !== null && this.next === this.stopAt.index) {
        this.tone.tone_set_divisor(0);
        this.stopped = true;
      }
      this.next++;
    }
    return Infinity;
  }

  // Runs the synth until its calls stand at `end`, writing the frames past
  // its latency into `out` from `outIndex`.
  renderTo(end, out, outIndex) {
    while (this.calls < end) {
      this.findStop();
      const due = this.stopped ? Infinity : this.applyDue();
      if (!this.stopped && this.calls >= this.horizon) this.underruns++;
      const frames = Math.min(end - this.calls, due - this.calls, this.maxFrames);
      this.tone.tone_render(frames);
      const rendered = new Float32Array(
        this.tone.memory.buffer,
        this.tone.tone_buffer(),
        frames,
      );
      const skip = Math.max(0, Math.min(frames, this.latency - this.calls));
      for (let i = skip; i < frames; i++) out[outIndex++] = rendered[i];
      this.calls += frames;
    }
    return outIndex;
  }

  process(inputs, outputs) {
    const channel = outputs[0][0];
    if (!this.started) return true;
    if (this.firstFrame === null) this.firstFrame = currentFrame;
    let written = 0;
    if (this.calls === 0) this.renderTo(this.latency, channel, 0);
    written = this.renderTo(this.calls + channel.length, channel, written);
    for (const other of outputs[0].slice(1)) other.set(channel);
    if (this.record) this.record.push(channel.slice(0, written));
    if (++this.quanta % ReportEveryQuanta === 0 || this.stopped) {
      this.report();
    }
    return true;
  }

  report() {
    const message = {
      calls: this.calls,
      played: this.calls - this.latency,
      underruns: this.underruns,
      stopped: this.stopped ? this.stopAt.sample : null,
      pressed: this.stopPressedAt,
      passStart: this.passStart,
      firstFrame: this.firstFrame,
    };
    if (this.link) this.link.postMessage(message);
    if (this.stopped && this.record && !this.sentRecord &&
        this.calls - this.latency > this.stopAt.sample + 2 * this.latency + 128) {
      message.recording = this.record;
      this.sentRecord = true;
    }
    this.port.postMessage(message);
  }
}

registerProcessor("tonescript-player", TonescriptPlayer);
