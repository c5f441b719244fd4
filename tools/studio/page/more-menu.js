// The toolbar of a narrow screen: Play, Stop, Open and Save, and a menu
// for the rarer actions (studio.css lays the same controls out in a row
// on a wide screen, where the menu's button is not shown).
import { ui } from "./page-ui.js";

function setOpen(open) {
  ui.more.setAttribute("aria-expanded", String(open));
  ui.moreActions.classList.toggle("open", open);
  if (open) ui.moreActions.querySelector("button:not(:disabled), select").focus();
}

function isOpen() { return ui.more.getAttribute("aria-expanded") === "true"; }

export function wireMenu() {
  ui.more.addEventListener("click", () => setOpen(!isOpen()));
  // An action taken, or a click elsewhere, closes the menu.
  ui.moreActions.addEventListener("click", (event) => {
    if (event.target.closest("button")) setOpen(false);
  });
  document.addEventListener("click", (event) => {
    if (isOpen() && !ui.toolbar.contains(event.target)) setOpen(false);
  });
  ui.toolbar.addEventListener("keydown", (event) => {
    if (event.key !== "Escape" || !isOpen()) return;
    event.stopPropagation();
    setOpen(false);
    ui.more.focus();
  });
}
