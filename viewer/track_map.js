// Zolvarin live timing: the track map. The outline is learnt from the cars' positions over their
// first laps (each stretch of lap distance keeps the average place of the cars seen on it) and kept
// in the browser per track; cars are dots in their class colours.
import * as D from "./dom_update.js";
import {isolated, say} from "./say.js";
import * as T from "./timing.js";

export const STRETCHES = 120; // pieces of a lap the outline is made of
const COMPLETE = 0.95; // the share of stretches seen before the outline is drawn closed anyway
const MOSTLY = 0.6; // with no gap longer than MAX_GAP stretches, this share is enough
const MAX_GAP = 6;
const PIT_APART = 0.05; // share of the map a car in the pit lane is drawn inside the track
const SVG = "http://www.w3.org/2000/svg";
const STORE = "zolvarin-outline:";

function emptyOutline() {
  return {sums: Array.from({length: STRETCHES}, function () {
    return [0, 0, 0];
  })};
}

export function loadOutline(track) {
  try {
    const kept = JSON.parse(window.localStorage.getItem(STORE + track) || "null");
    if (kept && Array.isArray(kept.sums) && kept.sums.length === STRETCHES) {
      return kept;
    }
  } catch (error) {
    // storage refused or unreadable: learn it again
  }
  return emptyOutline();
}

export function saveOutline(track, outline) {
  try {
    window.localStorage.setItem(STORE + track, JSON.stringify(outline));
  } catch (error) {
    // storage full or refused: the outline lives for this visit only
  }
}

function point(slot) {
  const x = T.number(slot.PosX);
  const y = T.number(slot.PosY);
  return Number.isFinite(x) && Number.isFinite(y) ? [x, -y] : null; // north up
}

// How often each outline has learnt: what draw() makes of an outline (its path, whether it is
// closed) is made again only after it learnt, which stops once each stretch has its samples.
const learnt = new WeakMap();

// Adds the positions of the cars on track; a stretch stops learning after 20 samples.
export function learn(outline, slots, trackLength) {
  const changed = learnFrom(outline, slots, trackLength);
  if (changed) {
    learnt.set(outline, (learnt.get(outline) || 0) + 1);
  }
  return changed;
}

function learnFrom(outline, slots, trackLength) {
  let changed = false;
  if (!(trackLength > 0)) {
    return changed;
  }
  for (const slot of slots) {
    const at = point(slot);
    const distance = T.number(slot.LapDist);
    if (!at || slot.InPits === "1" || !(distance >= 0 && distance < trackLength)) {
      continue;
    }
    const sum = outline.sums[Math.floor((distance / trackLength) * STRETCHES) % STRETCHES];
    if (sum[2] < 20) {
      sum[0] += at[0];
      sum[1] += at[1];
      sum[2] += 1;
      changed = true;
    }
  }
  return changed;
}

function outlinePoints(outline) {
  return outline.sums.filter(function (sum) {
    return sum[2] > 0;
  }).map(function (sum) {
    return [sum[0] / sum[2], sum[1] / sum[2]];
  });
}

// The outline's path: the known stretches in lap order, a new piece after a gap of more than
// MAX_GAP stretches (a straight line across it would cut through the infield), closed once
// closed() says so.
function outlinePath(outline, complete) {
  const parts = [];
  let last = -Infinity;
  outline.sums.forEach(function (sum, i) {
    if (sum[2] === 0) {
      return;
    }
    const x = (sum[0] / sum[2]).toFixed(1);
    const y = (sum[1] / sum[2]).toFixed(1);
    parts.push((i - last > MAX_GAP + 1 && !complete ? "M" : parts.length === 0 ? "M" : "L") + x + " " + y);
    last = i;
  });
  return parts.join(" ") + (complete ? " Z" : "");
}

function bounds(points) {
  const box = {minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity};
  for (const [x, y] of points) {
    box.minX = Math.min(box.minX, x);
    box.maxX = Math.max(box.maxX, x);
    box.minY = Math.min(box.minY, y);
    box.maxY = Math.max(box.maxY, y);
  }
  return box;
}

function node(tag) {
  return document.createElementNS(SVG, tag);
}

// The map's nodes, kept per svg and changed in place: the outline, and per car (by slot) its
// dot with its title and, for the leader, the player and a focus driver, its label.
const kept = new WeakMap();

function keptNodes(svg) {
  if (!kept.has(svg)) {
    kept.set(svg, {outline: node("path"), dots: new Map(), labels: new Map()});
  }
  return kept.get(svg);
}

// A car's dot, with the attributes last set on it: 128 dots set six each at every poll, and a
// comparison with what was set costs less than asking the node.
function carDot(nodes, key) {
  let dot = nodes.dots.get(key);
  if (!dot) {
    const circle = node("circle");
    circle.appendChild(node("title"));
    const set = {};
    dot = {node: circle, titled: null, set: function (name, value) {
      if (set[name] !== value) {
        circle.setAttribute(name, value);
        set[name] = value;
      }
    }};
    nodes.dots.set(key, dot);
  }
  return dot;
}

function carLabel(nodes, key) {
  if (!nodes.labels.has(key)) {
    nodes.labels.set(key, node("text"));
  }
  return nodes.labels.get(key);
}

// Whether the outline is drawn closed: nearly every stretch known, or most of them with no gap
// longer than MAX_GAP stretches (a chord across it is near enough), which one document of a big
// field or a few seconds of a small one give a viewer who opens the page mid-session.
function closed(outline) {
  const known = outline.sums.map(function (sum) {
    return sum[2] > 0;
  });
  const count = known.filter(Boolean).length;
  if (count >= STRETCHES * COMPLETE) {
    return true;
  }
  if (count < STRETCHES * MOSTLY) {
    return false;
  }
  let gap = 0;
  let longest = 0;
  for (let i = 0; i < 2 * STRETCHES; i++) { // twice round: a gap across the start line counts whole
    gap = known[i % STRETCHES] ? 0 : gap + 1;
    longest = Math.max(longest, gap);
  }
  return longest <= MAX_GAP;
}

// A label's box moved the least into the frame (the map's view box): a label beside a car at the
// map's edge is never cut ("Pla").
function inFrame(place, frame) {
  const box = place.box;
  const dx = Math.max(frame.left - box.left, Math.min(0, frame.right - box.right));
  const dy = Math.max(frame.top - box.top, Math.min(0, frame.bottom - box.bottom));
  return {x: place.x + dx, y: place.y + dy, moved: dx !== 0 || dy !== 0,
    box: {left: box.left + dx, right: box.right + dx, top: box.top + dy, bottom: box.bottom + dy}};
}

// Where a car's label goes: beside its dot on the first side where it lies inside the frame and
// covers no label placed before it; else moved into the frame where it covers none; else the
// first side moved into the frame (its size estimated from its letters, generously).
function labelPlace(at, text, font, radius, placed, frame) {
  const width = text.length * font * 0.66;
  const sides = [[1, -1], [1, 1], [-1, -1], [-1, 1], [1, -3], [-1, 3]];
  const places = sides.map(function ([dx, dy]) {
    const x = dx > 0 ? at[0] + radius * 1.4 : at[0] - radius * 1.4 - width;
    const y = at[1] + dy * radius * 1.4 + (dy > 0 ? font * 0.8 : 0);
    return inFrame({x: x, y: y, box: {left: x, right: x + width, top: y - font, bottom: y + font * 0.25}}, frame);
  });
  const free = function (place) {
    return placed.every(function (other) {
      const box = place.box;
      return box.right < other.left || box.left > other.right || box.bottom < other.top || box.top > other.bottom;
    });
  };
  const chosen = places.find(function (place) {
    return !place.moved && free(place);
  }) || places.find(free) || places[0];
  placed.push(chosen.box);
  return chosen;
}

// Whether the map has a track to show: two stretches of the outline near enough to be joined
// (MAX_GAP). A viewer who opens the page after the flag, the cars parked at the line, has none
// (a car stopped elsewhere adds a lone point, not a track): the dots alone would say nothing, so
// the page says why beside them.
function drawable(outline) {
  let last = -Infinity;
  for (let i = 0; i < STRETCHES; i++) {
    if (outline.sums[i][2] > 0) {
      if (i - last <= MAX_GAP + 1) {
        return true;
      }
      last = i;
    }
  }
  return false;
}

// Draws the map into svg: the outline and one dot per car in its class colour, sized to the
// field; the leader, the player and a focus driver labelled, outlined, inside the map and never
// over one another; cars in the pit lane hollow and drawn apart, towards the track's middle.
// False when there is no track to show (drawable()).
// What an outline gives the map, made again only when it learnt (or is another outline).
function outlineShape(nodes, outline) {
  const made = nodes.shape;
  const times = learnt.get(outline) || 0;
  if (made && made.outline === outline && made.times === times) {
    return made;
  }
  const complete = closed(outline);
  nodes.shape = {outline: outline, times: times, line: outlinePoints(outline), complete: complete,
    path: outlinePath(outline, complete), drawable: drawable(outline)};
  return nodes.shape;
}

export function draw(svg, outline, slots, classColour, focus) {
  const nodes = keptNodes(svg);
  const shape = outlineShape(nodes, outline);
  const line = shape.line;
  const cars = slots.map(function (slot) {
    return {slot: slot, at: point(slot)};
  }).filter(function (car) {
    return car.at;
  });
  const all = line.concat(cars.map(function (car) {
    return car.at;
  }));
  if (all.length === 0) {
    D.removeAttribute(svg, "viewBox");
    D.place(svg, []);
    forgetGone(nodes, cars);
    return false;
  }
  const box = bounds(all);
  const size = Math.max(box.maxX - box.minX, box.maxY - box.minY, 1);
  const margin = size * 0.1; // room for the labels beside the dots
  D.setAttributes(svg, {viewBox: [box.minX - margin, box.minY - margin, box.maxX - box.minX + 2 * margin,
    box.maxY - box.minY + 2 * margin].map(function (v) {
    return v.toFixed(1);
  }).join(" ")});
  const shown = [];
  const complete = shape.complete;
  if (line.length > 1) {
    D.setAttributes(nodes.outline, {d: shape.path, class: complete ? "outline" : "outline learning",
      "stroke-width": (size / 60).toFixed(1)});
    shown.push(nodes.outline);
  }
  // a dot's size falls with the field's, so that 128 cars stay apart: 1/55 of the map up to 20 cars
  const radius = size / 55 * Math.max(0.4, Math.min(1, Math.sqrt(20 / Math.max(1, cars.length))));
  const middle = [(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2];
  const ordered = cars.slice().sort(function (a, b) {
    return T.number(b.slot.Place) - T.number(a.slot.Place); // the leader drawn last, on top
  });
  const labels = [];
  for (const car of ordered) {
    const slot = car.slot;
    const pit = slot.InPits === "1";
    const at = pit ? towards(car.at, middle, size * PIT_APART) : car.at;
    const leader = T.number(slot.Place) === 1;
    const classes = ["car", "class-" + classColour(slot.VehicleClass)];
    if (pit) {
      classes.push("in-pits");
    }
    if (leader) {
      classes.push("leader");
    }
    if (slot.Control === "0") {
      classes.push("player");
    }
    if (focus !== undefined && focus !== null && slot.DriverName === focus) {
      classes.push("focus");
    }
    const dot = carDot(nodes, slot.SlotID);
    dot.set("cx", at[0].toFixed(1));
    dot.set("cy", at[1].toFixed(1));
    dot.set("r", (pit ? radius * 0.7 : radius).toFixed(1));
    dot.set("class", classes.join(" "));
    dot.set("stroke-width", (radius * 0.4).toFixed(1));
    dot.set("data-place", slot.Place);
    if (dot.titled !== slot.Place + (pit ? "p" : "c") + slot.DriverName) { // said again only when it changed
      dot.titled = slot.Place + (pit ? "p" : "c") + slot.DriverName;
      D.setText(dot.node.firstChild, say(pit ? "map.carInPits" : "map.car", {place: slot.Place,
        driver: slot.DriverName}));
    }
    shown.push(dot.node);
    if (leader || slot.Control === "0" || classes.includes("focus")) {
      labels.push({slot: slot, at: at, leader: leader});
    }
  }
  const font = Math.max(radius * 2.4, size / 40);
  const placed = [];
  const frame = {left: box.minX - margin, right: box.maxX + margin, top: box.minY - margin, bottom: box.maxY + margin};
  labels.reverse().forEach(function (label) { // the leader's placed first, where it wants to be
    const text = label.leader ? say("map.leader") : isolated(label.slot.DriverName);
    const where = labelPlace(label.at, text, font, radius, placed, frame);
    const node = carLabel(nodes, label.slot.SlotID);
    D.setAttributes(node, {x: where.x.toFixed(1), y: where.y.toFixed(1), class: "car-label",
      "font-size": font.toFixed(1), "stroke-width": (font * 0.22).toFixed(1)});
    D.setText(node, text);
    shown.push(node);
  });
  D.place(svg, shown);
  forgetGone(nodes, cars);
  return shape.drawable;
}

function towards(at, middle, distance) {
  const dx = middle[0] - at[0];
  const dy = middle[1] - at[1];
  const length = Math.hypot(dx, dy) || 1;
  return [at[0] + dx / length * distance, at[1] + dy / length * distance];
}

// A slot that left the field takes its nodes with it.
function forgetGone(nodes, cars) {
  const present = new Set(cars.map(function (car) {
    return car.slot.SlotID;
  }));
  for (const map of [nodes.dots, nodes.labels]) {
    for (const key of Array.from(map.keys())) {
      if (!present.has(key) || (map === nodes.labels && !map.get(key).isConnected)) {
        map.delete(key);
      }
    }
  }
}

