// Zolvarin live timing: the track map. The outline is learnt from the cars' positions over their
// first laps (each stretch of lap distance keeps the average place of the cars seen on it) and kept
// in the browser per track; cars are dots in their class colours.
"use strict";

window.ZolvarinMap = (function () {
  const STRETCHES = 120; // pieces of a lap the outline is made of
  const COMPLETE = 0.95; // the share of stretches seen before the outline is drawn closed
  const SVG = "http://www.w3.org/2000/svg";
  const STORE = "zolvarin-outline:";
  const T = window.ZolvarinTiming;
  const D = window.ZolvarinDom;

  function emptyOutline() {
    return {sums: Array.from({length: STRETCHES}, function () {
      return [0, 0, 0];
    })};
  }

  function loadOutline(track) {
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

  function saveOutline(track, outline) {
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

  // Adds the positions of the cars on track; a stretch stops learning after 20 samples.
  function learn(outline, slots, trackLength) {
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
  // dot with its title and, for the leader and the player, its label.
  const kept = new WeakMap();

  function keptNodes(svg) {
    if (!kept.has(svg)) {
      kept.set(svg, {outline: node("path"), dots: new Map(), labels: new Map()});
    }
    return kept.get(svg);
  }

  function carDot(nodes, key) {
    if (!nodes.dots.has(key)) {
      const dot = node("circle");
      dot.appendChild(node("title"));
      nodes.dots.set(key, dot);
    }
    return nodes.dots.get(key);
  }

  function carLabel(nodes, key) {
    if (!nodes.labels.has(key)) {
      nodes.labels.set(key, node("text"));
    }
    return nodes.labels.get(key);
  }

  // Draws the map into svg: the outline (closed once nearly every stretch is known) and one dot per
  // car, the leader and the player marked, cars in the pit lane hollow.
  function draw(svg, outline, slots, classColour) {
    const say = window.ZolvarinWords.say;
    const nodes = keptNodes(svg);
    const line = outlinePoints(outline);
    const cars = slots.map(function (slot) {
      return {slot: slot, at: point(slot)};
    }).filter(function (car) {
      return car.at;
    });
    const all = line.concat(cars.map(function (car) {
      return car.at;
    }));
    if (all.length === 0) {
      svg.removeAttribute("viewBox");
      D.place(svg, []);
      return;
    }
    const box = bounds(all);
    const size = Math.max(box.maxX - box.minX, box.maxY - box.minY, 1);
    const margin = size * 0.1; // room for the labels beside the dots
    D.setAttributes(svg, {viewBox: [box.minX - margin, box.minY - margin, box.maxX - box.minX + 2 * margin,
      box.maxY - box.minY + 2 * margin].map(function (v) {
      return v.toFixed(1);
    }).join(" ")});
    const shown = [];
    const complete = line.length >= STRETCHES * COMPLETE;
    if (line.length > 1) {
      D.setAttributes(nodes.outline, {d: line.map(function (p, i) {
        return (i === 0 ? "M" : "L") + p[0].toFixed(1) + " " + p[1].toFixed(1);
      }).join(" ") + (complete ? " Z" : ""), class: "outline" + (complete ? "" : " learning"),
      "stroke-width": (size / 60).toFixed(1)});
      shown.push(nodes.outline);
    }
    const radius = size / 55;
    const ordered = cars.slice().sort(function (a, b) {
      return T.number(b.slot.Place) - T.number(a.slot.Place); // the leader drawn last, on top
    });
    for (const car of ordered) {
      const slot = car.slot;
      const pit = slot.InPits === "1";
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
      const dot = carDot(nodes, slot.SlotID);
      D.setAttributes(dot, {cx: car.at[0].toFixed(1), cy: car.at[1].toFixed(1),
        r: (pit ? radius * 0.7 : radius).toFixed(1), class: classes.join(" "),
        "stroke-width": (radius * 0.4).toFixed(1), "data-place": slot.Place});
      D.setText(dot.firstChild, say(pit ? "map.carInPits" : "map.car", {place: slot.Place, driver: slot.DriverName}));
      shown.push(dot);
      if (leader || slot.Control === "0") {
        const label = carLabel(nodes, slot.SlotID);
        D.setAttributes(label, {x: (car.at[0] + radius * 1.4).toFixed(1), y: (car.at[1] - radius * 1.4).toFixed(1),
          class: "car-label", "font-size": (radius * 2.4).toFixed(1)});
        D.setText(label, leader ? say("map.leader") : slot.DriverName);
        shown.push(label);
      }
    }
    D.place(svg, shown);
    forgetGone(nodes, cars);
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

  return {loadOutline: loadOutline, saveOutline: saveOutline, learn: learn, draw: draw, STRETCHES: STRETCHES};
})();
