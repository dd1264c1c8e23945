// Zolvarin live timing: the legend below the events: what the tower's marks, colours and type
// mean (a hover title is all they had, which phones and streams never show), and each class's
// colour named, for viewers who cannot tell the colours apart. A view: it keeps its own nodes and
// draws the classes again only when they change.
import {element} from "./dom_update.js";
import {say} from "./say.js";

// Each entry: the sample's class and text (live.css gives it the tower's mark and colour), its word.
const ENTRIES = [
  ["mark legend-best-session", "", "legend.sessionBest"],
  ["mark legend-best-class", "", "legend.classBest"],
  ["mark legend-best-personal", "", "legend.personalBest"],
  ["legend-slower", "1:31.2", "legend.slower"],
  ["legend-uncounted", "1:48.9", "legend.uncounted"],
  ["legend-live", "31.4", "legend.live"],
  ["legend-battle", "", "legend.battle"],
  ["legend-battle-overlay", "", "legend.battleOverlay"],
  ["legend-pit-request", "pit.request.mark", "legend.pitRequest"],
  ["legend-stint", "tower.stint", "legend.stint"],
];

const drawn = {classes: null};

function sample(kind, text) {
  if (text === "pit.request.mark") {
    return say(text);
  }
  return text === "tower.stint" ? say(text, {stops: 0, laps: 3}) : text;
}

export function mountLegend() {
  const list = document.getElementById("legend-marks");
  for (const [kind, text, word] of ENTRIES) {
    const item = element("li", "legend-entry");
    item.appendChild(element("span", "sample " + kind, sample(kind, text)));
    item.appendChild(element("span", "meaning", say(word)));
    list.appendChild(item);
  }
}

// classIndex: a class's colour number (class_colours.js); names: the classes shown.
export function renderLegend(names, classIndex) {
  const key = names.map(function (name) {
    return name + "\u0000" + classIndex(name);
  }).join("\u0001");
  if (drawn.classes === key) {
    return;
  }
  drawn.classes = key;
  const list = document.getElementById("legend-classes");
  list.replaceChildren.apply(list, names.map(function (name) {
    const colour = classIndex(name);
    const item = element("li", "legend-class class-" + colour);
    item.appendChild(element("span", "swatch", ""));
    item.appendChild(element("span", "meaning", say("legend.class", {name: name, colour: say("legend.colour." + colour)})));
    return item;
  }));
}
