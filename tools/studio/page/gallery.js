// The examples to start from, each with a line that says what it is: a
// dialog of buttons, each opening its script from examples/ (the
// project's own examples, which the build copies beside the page).
import { ui } from "./page-ui.js";
import { openExample } from "./script-files.js";

const Examples = [
  ["page.ra", "A pager call: three rising notes and a high one, then a pause on it"],
  ["pager-two-tone.ra", "A two-tone pager call, sent twice, then a low hold"],
  ["pager-urgent.ra", "An urgent page: high and low beeps in quick turns"],
  ["alarm.ra", "An alarm of two alternating tones, a quarter second each"],
  ["alarm-clock.ra", "An alarm clock: quick high beeps, then a low note"],
  ["alarm-whoop.ra", "A whooping alarm: a slow rise, then a drop"],
  ["siren.ra", "A siren: a sweep that rises and falls"],
  ["siren-yelp.ra", "A yelping siren: fast sweeps up and down"],
  ["siren-two-tone.ra", "A two-tone siren: high and low, half a second each"],
  ["trill.ra", "A trill, then a long note"],
  ["trill-bird.ra", "A bird's trill: quick steps between two high notes, then a fall"],
  ["melody-ode.ra", "A melody imported from an RTTTL ringtone: the theme of the Ode to Joy"],
];

function fill() {
  const items = Examples.map(([name, description]) => {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.example = name;
    const title = document.createElement("span");
    title.className = "example-name";
    title.textContent = name;
    const words = document.createElement("span");
    words.className = "example-words";
    words.textContent = description;
    button.append(title, words);
    item.append(button);
    return item;
  });
  ui.galleryList.replaceChildren(...items);
}

export function wireGallery() {
  fill();
  ui.examples.addEventListener("click", () => ui.gallery.showModal());
  ui.galleryList.addEventListener("click", (event) => {
    const button = event.target.closest("[data-example]");
    if (!button) return;
    ui.gallery.close();
    openExample(button.dataset.example);
  });
}
