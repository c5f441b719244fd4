// What keeps a script beyond the page: the share link (share-link.js), the
// address following the edits of a linked script, and local storage, which
// brings an edit back on reload.  Storage holds the script shown and the
// unsaved edits that Undo can bring back, so that a link opened in this
// browser, in this tab or in a new one, never takes an edit away: it is
// kept where Undo finds it.
import { notify, setStatus } from "./page-ui.js";
import * as Bytes from "./script-bytes.js";
import { keepForUndo, setScript } from "./script-editing.js";
import * as ShareLink from "./share-link.js";
import { state } from "./studio-state.js";

// The address follows edits of scripts whose link is this short at most;
// local storage keeps every script the editor holds whole.
const LinkedCharacters = 8000;
// The unsaved edits kept beside the script shown, the newest first.
const KeptEditsBytes = 2 * 1024 * 1024;
const StoreKey = "tonescript-studio.script";
let following = 0; // the address's latest update, so an older one is dropped

function pageAddress() { return location.href.replace(/#.*$/, ""); }

export async function share() {
  const link = pageAddress() + await ShareLink.linkHash(state.bytes, state.name);
  history.replaceState(null, "", link);
  try {
    await navigator.clipboard.writeText(link);
    setStatus("Link copied: " + link.length + " characters");
  } catch (e) {
    setStatus("Link in the address bar: " + link.length + " characters");
  }
}

const stored = (entry) => ({ name: entry.name, script: Bytes.toBase64Url(entry.bytes),
  dirty: entry.dirty, what: entry.what });

// The unsaved edits of the undo list, newest first, as many as fit.
function keptEdits() {
  const kept = [];
  let room = KeptEditsBytes;
  for (let i = state.undo.length - 1; i >= 0; i--) {
    const entry = state.undo[i];
    if (!entry.dirty || entry.bytes.length > room) continue;
    room -= entry.bytes.length;
    kept.unshift(stored(entry));
  }
  return kept;
}

export function keepScript() {
  // A long script would fill local storage, and take the page a moment
  // to write there: leaving asks first, and Save keeps it.
  const shown = state.windowed ? null : stored(state);
  try {
    localStorage.setItem(StoreKey, JSON.stringify({ shown, kept: keptEdits() }));
  } catch (e) {
    /* Storage full or refused: the address and Save remain. */
  }
  followEdits();
}

// The address of a linked script follows its edits.
async function followEdits() {
  if (!/[#&](script|z)=/.test(location.hash)) return;
  const turn = ++following;
  const bytes = state.bytes;
  const hash = await ShareLink.linkHash(bytes, state.name);
  if (turn !== following || bytes !== state.bytes) return;
  history.replaceState(null, "", pageAddress() + (hash.length <= LinkedCharacters ? hash : ""));
}

function entryOf(kept) {
  const bytes = kept && Bytes.fromBase64(kept.script);
  return bytes ? { bytes, name: kept.name, dirty: !!kept.dirty, what: kept.what || "Open" } : null;
}

// What the last visit left: { shown, kept } (either may be missing).
export function keptScripts() {
  try {
    const kept = JSON.parse(localStorage.getItem(StoreKey)) || {};
    // The form of earlier versions: the script shown alone.
    if (kept.script !== undefined) return { shown: entryOf(kept), kept: [] };
    return { shown: entryOf(kept.shown), kept: (kept.kept || []).map(entryOf).filter(Boolean) };
  } catch (e) {
    return { shown: null, kept: [] };
  }
}

// The address's link opened, the script it replaces kept for Undo (but
// for a first visit's default script, `keepShown` false); its fault
// reported with the script kept.  True when a link's script is shown.
export async function openLink({ keepShown = true } = {}) {
  const link = await ShareLink.readLink(location.hash);
  if (!link) return false;
  if (link.error) { notify(link.error); return false; }
  const same = sameBytes(link.bytes, state.bytes);
  if (!same && keepShown) keepForUndo("Open link");
  setScript(link.bytes, link.name, { edited: same && state.dirty });
  setStatus(link.unchecked ? "Opened a link made without a check" : "Opened the link's " + link.name);
  return true;
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Leaving with unsaved edits asks first; the edit is kept either way.
export function guardLeaving() {
  window.addEventListener("beforeunload", (event) => {
    if (!state.dirty) return;
    keepScript();
    event.preventDefault();
    event.returnValue = "";
  });
}
