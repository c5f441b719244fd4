// A page opened as a file can't load its modules, workers or worklet (the
// browser refuses them from file://): this classic script, which still
// runs, says how to serve it instead.
"use strict";

(function () {
  if (location.protocol !== "file:") return;
  const notice = document.getElementById("notice");
  notice.textContent = "The studio must be served over http, not opened as a file. " +
    "In the project's folder run: python3 -m http.server -d build-web/web — then open " +
    "http://localhost:8000/";
  notice.hidden = false;
  for (const control of document.querySelectorAll(".toolbar button, .toolbar select")) {
    control.disabled = true;
  }
  document.getElementById("script").value = "";
  window.studio = { ready: Promise.resolve() };
})();
