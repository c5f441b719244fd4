// Play and the two stops.  The play worker runs the core and feeds the
// audio worklet (player-worklet.js), which reports what it has played: the
// line playing is marked from that, and the playhead moved.  Esc is the
// player's stop, after the current line; Stop silences at once.
import * as view from "./editor-view.js";
import { notify, setStatus, ui } from "./page-ui.js";
import { hidePlayhead, movePlayhead } from "./picture-view.js";
import { hideStrip, showStrip } from "./playing-strip.js";
import { state, update } from "./studio-state.js";
import { playerReady, synthModule, toPlayer } from "./studio-workers.js";

// How far the core runs ahead of the audio: room for a busy page.  An
// edit saved later than this before the rewind is read a pass later.
const LookaheadSeconds = 0.2;
// The studio's other tabs: a play started in one stops the others', so
// that two tones never sound at once.
const tabs = typeof BroadcastChannel === "undefined" ? null :
  new BroadcastChannel("tonescript-studio");
if (tabs) {
  tabs.onmessage = (message) => {
    if (message.data && message.data.kind === "playing" && state.play) {
      state.play.stoppedBecause = "another tab started playing";
      stopNow();
    }
  };
}

// One play at a time: the play is taken before anything is awaited, so a
// double click or a second Ctrl+Enter finds it taken.
export async function startPlay({ record = false } = {}) {
  if (state.play || !state.canPlay || !playerReady()) return null;
  const play = { record, starting: true, stopNow: false, closed: false };
  update({ play });
  if (tabs) tabs.postMessage({ kind: "playing" });
  showPlaying(true);
  try {
    await openOutput(play);
  } catch (failure) {
    notify("The page can't play here: " + failure.message + ". Render still works.");
    closePlay(play);
    return null;
  }
  linkWorker(play);
  play.starting = false;
  setStatus("Playing at " + play.rate + " Hz");
  await play.context.resume();
  if (play.stopNow) stopNow();
  return play;
}

async function openOutput(play) {
  play.context = new AudioContext({ latencyHint: "interactive" });
  await play.context.audioWorklet.addModule("player-worklet.js");
  play.node = new AudioWorkletNode(play.context, "tonescript-player", {
    numberOfInputs: 0, outputChannelCount: [1],
    processorOptions: { toneModule: synthModule(), record: play.record },
  });
  play.node.connect(play.context.destination);
  play.rate = play.context.sampleRate;
}

// The worklet and the play worker talk over a port of their own.
function linkWorker(play) {
  play.node.port.onmessage = (message) => workletReport(play, message.data);
  const channel = new MessageChannel();
  play.node.port.postMessage({ link: channel.port1 }, [channel.port1]);
  toPlayer({ kind: "script", bytes: state.bytes, name: state.name });
  toPlayer({ kind: "play", link: channel.port2, rate: play.rate,
    lookahead: Math.round(LookaheadSeconds * play.rate) }, [channel.port2]);
}

export function showPlaying(playing) {
  const hadFocus = document.activeElement;
  ui.play.disabled = playing || !state.canPlay;
  ui.stop.disabled = !playing;
  // The focus stays on a control that can act.
  if (playing && hadFocus === ui.play) ui.stop.focus();
  if (!playing && hadFocus === ui.stop) (ui.play.disabled ? ui.editor : ui.play).focus();
}

function workletReport(play, data) {
  play.underruns = data.underruns;
  if (data.stopped === null) showCurrent(play, data);
  if (data.stopped !== null && play.stopSample === undefined) {
    play.stopSample = data.stopped;
    showCurrent(null);
  }
  if (data.recording) finishRecording(play, data);
  if (data.stopped !== null && (!play.record || data.recording)) closePlay(play);
}

// The line playing: its row and number marked, and the playhead.
function showCurrent(play, data) {
  const timeline = state.report && state.report.timeline;
  if (!play || !timeline || timeline.passMs === 0) {
    view.setCurrent(-1);
    hidePlayhead();
    hideStrip();
    return;
  }
  const ms = Math.max(0, (data.played - data.passStart) * 1000 / play.rate) % timeline.passMs;
  let low = 0, high = timeline.starts.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (timeline.starts[mid] <= ms) low = mid; else high = mid - 1;
  }
  const record = timeline.rows[low];
  view.setCurrent(state.report.displayLines[record]);
  movePlayhead(ms, timeline.passMs);
  showStrip(state.report.displayLines[record], record, ms, timeline.passMs);
}

// Esc: the player's stop, after the current line.
export function stopPlay() {
  const play = state.play;
  if (!play || play.stopRequested) return;
  if (play.starting) { play.stopNow = true; return; }
  play.stopRequested = true;
  play.node.port.postMessage({ stop: true });
  setStatus("Stopping after the current line");
}

// The Stop button: silence at once.
export function stopNow() {
  const play = state.play;
  if (!play) return;
  if (play.starting) { play.stopNow = true; return; }
  play.clickFrame = Math.round(play.context.currentTime * play.rate);
  play.node.port.postMessage({ stopNow: true });
}

// What the tests compare with the render: the samples played.
function finishRecording(play, data) {
  const total = data.recording.reduce((n, chunk) => n + chunk.length, 0);
  const samples = new Float32Array(total);
  let at = 0;
  for (const chunk of data.recording) { samples.set(chunk, at); at += chunk.length; }
  update({ lastPlay: { samples: Array.from(samples), rate: play.rate,
    stopSample: play.stopSample, pressedAt: data.pressed,
    underruns: data.underruns, firstFrame: data.firstFrame,
    clickFrame: play.clickFrame } });
}

function closePlay(play) {
  if (play.closed) return;
  play.closed = true;
  if (play.context) setTimeout(() => play.context.close(), 200);
  if (state.play === play) update({ play: null });
  showPlaying(false);
  hidePlayhead();
  hideStrip();
  view.setCurrent(-1);
  view.draw();
  if (play.stopSample !== undefined) {
    setStatus("Stopped at " + (play.stopSample / play.rate).toFixed(3) + " s" +
      (play.stoppedBecause ? ": " + play.stoppedBecause : ""));
  }
  document.dispatchEvent(new CustomEvent("studio-stopped"));
}
