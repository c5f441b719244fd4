// What keeps a script beyond the page: the share link (the name, the size
// and CRC-32 of the bytes, the bytes), the address following the edits of
// a linked script, and local storage, which brings an edit back on reload.
"use strict";

window.StudioParts = window.StudioParts || {};

window.StudioParts.keeping = function (app) {
  // The address follows edits of scripts up to this size; local storage
  // keeps every one.
  const LinkedBytes = 16384;
  const StoreKey = "tonescript-studio.script";
  const { state, Bytes } = app;

  function addressWithLink() {
    return location.href.replace(/#.*$/, "") + Bytes.linkHash(state.bytes, state.name);
  }

  async function share() {
    const link = addressWithLink();
    history.replaceState(null, "", link);
    try {
      await navigator.clipboard.writeText(link);
      app.setStatus("Link copied");
    } catch (e) {
      app.setStatus("Link in the address bar");
    }
  }

  function keepScript() {
    // A long script would fill local storage, and take the page a moment
    // to write there: leaving asks first, and Save keeps it.
    if (state.windowed) return;
    try {
      localStorage.setItem(StoreKey, JSON.stringify({ name: state.name,
        script: Bytes.toBase64Url(state.bytes), dirty: state.dirty }));
    } catch (e) {
      /* Storage full or refused: the address and Save remain. */
    }
    if (/[#&]script=/.test(location.hash)) {
      const small = state.bytes.length <= LinkedBytes;
      history.replaceState(null, "", small ? addressWithLink() : location.href.replace(/#.*$/, ""));
    }
  }

  function keptScript() {
    try {
      const kept = JSON.parse(localStorage.getItem(StoreKey));
      const bytes = kept && Bytes.fromBase64(kept.script);
      return bytes ? { bytes, name: kept.name, dirty: kept.dirty } : null;
    } catch (e) {
      return null;
    }
  }

  // A link's script, or its fault reported with the script kept.
  function openLink() {
    const link = Bytes.readLink(location.hash);
    if (!link) return false;
    if (link.error) { app.notify(link.error + " The script shown was kept."); return false; }
    app.setScript(link.bytes, link.name);
    app.setStatus(link.unchecked ? "Opened a link made without a check" : "Opened the link's " + link.name);
    return true;
  }

  // Leaving with unsaved edits asks first; the edit is kept either way.
  function guardLeaving() {
    window.addEventListener("beforeunload", (event) => {
      if (!state.dirty) return;
      keepScript();
      event.preventDefault();
      event.returnValue = "";
    });
  }

  return { share, keepScript, keptScript, openLink, guardLeaving };
};
