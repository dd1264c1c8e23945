// Zolvarin live timing: what the race story's panels share in drawing: a word whose host texts go
// into spans of their own, and the rule of when a panel draws again.
import {element} from "./dom_update.js";
import {say} from "./say.js";

const REDRAW_MS = 5000; // the least time between two drawings of a panel whose data alone changed

// Fills node with a word whose values named in hosts are host texts: each goes into a span of
// the class hosts gives it, so that names stay apart from the words around them.
export function sayInto(node, key, values, hosts) {
  const filled = {};
  for (const name in values) {
    filled[name] = hosts[name] ? "\u0000" + name + "\u0000" : values[name];
  }
  node.replaceChildren();
  say(key, filled).split("\u0000").forEach(function (part, i) {
    if (i % 2 === 1) {
      const host = element("span", hosts[part], String(values[part]));
      host.dir = "auto"; // isolated: a right-to-left name cannot turn the words round it
      node.appendChild(host);
    } else if (part) {
      node.appendChild(document.createTextNode(part));
    }
  });
}

// Whether a panel draws now (mark is the panel's own {data, view, at}, what it last drew): what it
// shows changed, and either the view changed (a choice, a filter, another session) or the panel
// last drew REDRAW_MS ago or more. With 128 cars a lap ends almost every poll; a chart a few
// seconds behind costs most polls nothing.
export function due(mark, data, view) {
  const now = Date.now();
  if (view === mark.view && (data === mark.data || now - mark.at < REDRAW_MS)) {
    return false;
  }
  mark.data = data;
  mark.view = view;
  mark.at = now;
  return true;
}

export function newMark() {
  return {data: null, view: null, at: 0};
}
