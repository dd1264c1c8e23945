// Zolvarin live timing: the lap chart (each car's place at the end of each lap) and the gap chart
// (each car's gap to the leader, or to the chosen car, lap by lap), as SVG lines in class colours,
// the player and the chosen driver drawn on top. On a phone (700 px and less) both keep the top ten.
// Each line carries its values (data-places, data-gaps) beside its points.
// A panel of story.js: it keeps its own nodes, and asks the page's owner through context's actions.
import * as D from "./dom_update.js";
import {element} from "./dom_update.js";
import {isolated, say} from "./say.js";
import {due, newMark, sayInto} from "./story_parts.js";
import * as T from "./timing.js";

const SVG = "http://www.w3.org/2000/svg";
const PHONE = window.matchMedia("(max-width: 700px)");
const TOP_TEN = 10;
const LABEL_GAP = 9; // the least room between two names at the lines' ends
// The drawing's own units: about a pixel each where the chart is shown (a phone's width, or half
// or all of a wider screen), so that the text stays readable.
const WIDE = {width: 900, left: 34, right: 150, top: 14, bottom: 24};
const NARROW = {width: 380, left: 28, right: 104, top: 12, bottom: 22};
let g = WIDE;

const boxes = {};
const mark = newMark();
// Each chart's kept nodes: per car its line, and the axes, made again only when what they show
// changed; a drawing at 128 cars then changes the lines of the cars that ran a lap since the last.
const charts = {laps: {lines: new Map(), axis: [], axisKey: null, clipped: null},
  gaps: {lines: new Map(), axis: [], axisKey: null}};
let current = null; // the context last drawn, which a line's click asks

export function svgNode(tag, attributes, text) {
  const node = document.createElementNS(SVG, tag);
  for (const name in attributes) {
    node.setAttribute(name, attributes[name]);
  }
  if (text !== undefined) {
    node.textContent = text;
  }
  return node;
}

function figure(grid, id, captionKey) {
  const box = element("figure", "story-panel chart");
  box.id = id + "-box";
  const caption = element("figcaption");
  caption.appendChild(element("h3", "", say(captionKey)));
  box.appendChild(caption);
  const svg = svgNode("svg", {id: id, class: "chart-svg", role: "img", "aria-label": say(captionKey)});
  box.appendChild(svg);
  const note = element("p", "chart-note");
  box.appendChild(note);
  grid.appendChild(box);
  return {box: box, caption: caption, svg: svg, note: note};
}

export function mount(grid, actions) {
  boxes.laps = figure(grid, "lap-chart", "chart.laps");
  boxes.gaps = figure(grid, "gap-chart", "chart.gaps");
  boxes.reference = element("span", "chart-reference");
  boxes.gaps.caption.appendChild(boxes.reference);
  PHONE.addEventListener("change", function () {
    actions.rerender();
  });
}

// The cars drawn, by place: all of them, or on a phone those in the top ten now.
function carsDrawn(context) {
  const ids = context.order.filter(function (id) {
    return context.table.has(id) && context.table.get(id).places.length > 0;
  });
  return PHONE.matches ? ids.slice(0, TOP_TEN) : ids;
}

export function lineClass(context, id) {
  const car = context.cars.get(id);
  const chosen = context.state.chosen && car.name === context.state.chosen;
  return "car-line class-" + car.classIndex + (car.player ? " player" : "") + (chosen ? " chosen" : "");
}

// The lap axis's nodes, added to axis (a list).
function xAxis(axis, laps, x, height) {
  const step = Math.max(1, Math.ceil(laps / (g === WIDE ? 16 : 6)));
  for (let lap = 1; lap <= laps; lap += step) {
    axis.push(svgNode("line", {class: "grid", x1: x(lap), x2: x(lap), y1: g.top, y2: height - g.bottom}));
    axis.push(svgNode("text", {class: "tick", x: x(lap), y: height - 6, "text-anchor": "middle"}, String(lap)));
  }
  axis.push(svgNode("text", {class: "tick", x: g.left - 6, y: height - 6, "text-anchor": "end"}, say("chart.lap")));
}

// A chart's axes: made by make(list) only when key, what they show, changed.
function axisOf(chart, key, make) {
  if (chart.axisKey !== key) {
    chart.axisKey = key;
    chart.axis = [];
    make(chart.axis);
  }
  return chart.axis;
}

function xScale(laps) {
  return function (lap) {
    return g.left + (laps > 1 ? (lap - 1) / (laps - 1) : 0.5) * (g.width - g.left - g.right);
  };
}

// The heights of names at the lines' ends (ys, as written: "12.5"), moved apart where they would
// overlap and kept within top and bottom, in the same order.
export function spreadHeights(ys, top, bottom) {
  const order = ys.map(function (y, i) {
    return i;
  }).sort(function (a, b) {
    return ys[a] - ys[b];
  });
  const out = ys.slice();
  let next = top;
  for (const i of order) {
    const y = Math.max(Number(out[i]), next);
    out[i] = y.toFixed(1);
    next = y + LABEL_GAP;
  }
  let limit = bottom;
  for (const i of order.reverse()) {
    const y = Math.min(Number(out[i]), limit);
    out[i] = y.toFixed(1);
    limit = y - LABEL_GAP;
  }
  return out;
}

// The names of groups (each a line with its .car-label) moved apart, as spreadHeights says.
export function spreadLabels(groups, top, bottom) {
  const labels = groups.map(function (group) {
    return group.querySelector(".car-label");
  });
  const ys = spreadHeights(labels.map(function (label) {
    return label.getAttribute("y");
  }), top, bottom);
  labels.forEach(function (label, i) {
    label.setAttribute("y", ys[i]);
  });
}

// One car's line of a chart, kept: its group, polyline, end point and name.
function keptLine(chart, id) {
  let line = chart.lines.get(id);
  if (!line) {
    const group = svgNode("g", {});
    line = {id: id, group: group, polyline: group.appendChild(svgNode("polyline", {})),
      end: group.appendChild(svgNode("circle", {})), label: group.appendChild(svgNode("text", {class: "car-label"}))};
    group.addEventListener("click", function () {
      current.choose(current.cars.get(id).name);
    });
    chart.lines.set(id, line);
  }
  return line;
}

// A car's line as wanted: its points, its values (valueName's), and its name at its last point;
// setLines sets what changed, the name at the height spreadHeights gives it.
function carLine(chart, context, id, points, values, valueName, label) {
  const line = keptLine(chart, id);
  const end = points[points.length - 1];
  line.want = {attributes: {class: lineClass(context, id), "data-id": id, "data-driver": context.cars.get(id).name,
    [valueName]: values.join(" ")}, points: points.map(function (p) {
    return p[0].toFixed(1) + "," + p[1].toFixed(1);
  }).join(" "), cx: end[0].toFixed(1), cy: end[1].toFixed(1), x: (end[0] + 6).toFixed(1),
  y: (end[1] + 3).toFixed(1), text: label};
  return line;
}

function setLine(line, y) {
  const want = line.want;
  D.setAttributes(line.group, want.attributes);
  D.setAttributes(line.polyline, {points: want.points});
  D.setAttributes(line.end, {cx: want.cx, cy: want.cy, r: "2.2"});
  D.setAttributes(line.label, {x: want.x, y: y});
  D.setText(line.label, want.text);
}

// The lines set, names spread (unless crowded), the highlighted ones last so that they lie on top;
// lines not among them are forgotten.
function setLines(chart, lines, spread, top, bottom) {
  const heights = lines.map(function (line) {
    return line.want.y;
  });
  const ys = spread ? spreadHeights(heights, top, bottom) : heights;
  lines.forEach(function (line, i) {
    setLine(line, ys[i]);
  });
  const drawn = new Set(lines);
  for (const [id, line] of Array.from(chart.lines)) {
    if (!drawn.has(line)) {
      chart.lines.delete(id);
    }
  }
  return inOrder(lines.map(function (line) {
    return line.group;
  }));
}

function inOrder(groups) {
  const plain = groups.filter(function (g) {
    return !/\b(player|chosen)\b/.test(g.getAttribute("class"));
  });
  return plain.concat(groups.filter(function (g) {
    return plain.indexOf(g) < 0;
  }));
}

// Highlighted lines last, so that they lie on top.
export function appendInOrder(svg, groups) {
  for (const group of inOrder(groups)) {
    svg.appendChild(group);
  }
}

function drawLapChart(context, ids, laps) {
  const svg = boxes.laps.svg;
  const chart = charts.laps;
  const rows = PHONE.matches ? Math.min(TOP_TEN, context.table.size) : context.table.size;
  const row = rows > 40 ? 6 : rows > 20 ? 10 : 16;
  const height = g.top + g.bottom + rows * row;
  const x = xScale(laps);
  const y = function (place) {
    return g.top + (place - 0.5) * row;
  };
  D.setAttributes(svg, {viewBox: "0 0 " + g.width + " " + height});
  const axis = axisOf(chart, [g.width, laps, rows].join(" "), function (axis) {
    xAxis(axis, laps, x, height);
    const placeStep = rows > 40 ? 10 : rows > 20 ? 5 : 1;
    for (let place = 1; place <= rows; place += place === 1 && placeStep > 1 ? placeStep - 1 : placeStep) {
      axis.push(svgNode("text", {class: "tick", x: g.left - 6, y: y(place) + 3, "text-anchor": "end"}, String(place)));
    }
    const clip = svgNode("clipPath", {id: "lap-chart-clip"});
    clip.appendChild(svgNode("rect", {x: 0, y: g.top - 4, width: g.width, height: rows * row + 8}));
    axis.push(clip);
  });
  const lines = ids.map(function (id) {
    const places = context.table.get(id).places;
    const points = [];
    places.forEach(function (place, i) {
      if (Number.isFinite(place)) {
        points.push([x(i + 1), y(place)]);
      }
    });
    const last = places[places.length - 1];
    return carLine(chart, context, id, points, places, "data-places", last + " " + isolated(context.cars.get(id).name));
  });
  const crowded = row < LABEL_GAP; // 128 cars: the names shrink to their rows
  svg.classList.toggle("crowded", crowded);
  const groups = setLines(chart, lines, !crowded, g.top + 3, height - g.bottom);
  chart.clipped = chart.clipped || svgNode("g", {"clip-path": "url(#lap-chart-clip)"});
  D.place(chart.clipped, groups);
  D.place(svg, axis.concat([chart.clipped]));
}

// The chosen car, when the gap chart is drawn against it and it has laps.
function reference(context) {
  if (!context.state.gapToChosen || !context.state.chosen) {
    return null;
  }
  for (const [id, car] of context.cars) {
    if (car.name === context.state.chosen && context.table.has(id)) {
      return id;
    }
  }
  return null;
}

function gapsOf(context, id, against) {
  const own = context.table.get(id).gaps;
  if (against === null) {
    return own;
  }
  const base = context.table.get(against).gaps;
  return own.map(function (gap, i) {
    return i < base.length ? Math.round((gap - base[i]) * 1000) / 1000 : NaN;
  });
}

// The median lap time: a car a lap or more down leaves the gap chart at its foot, so that the
// gaps within the field stay apart.
function typicalLap(context) {
  const times = [];
  context.history.cars.forEach(function (car) {
    for (let i = 0; i < car.count; i++) {
      if (car.lapTimes[i] > 0) {
        times.push(car.lapTimes[i]);
      }
    }
  });
  times.sort(function (a, b) {
    return a - b;
  });
  return times.length ? times[Math.floor(times.length / 2)] : 100;
}

function gapText(seconds) {
  return (seconds > 0 ? "+" : seconds < 0 ? "\u2212" : "") + Math.abs(seconds).toFixed(3);
}

function drawGapChart(context, ids, laps) {
  const svg = boxes.gaps.svg;
  const against = reference(context);
  const series = ids.map(function (id) {
    return gapsOf(context, id, against);
  });
  const finite = [].concat.apply([], series).filter(Number.isFinite);
  // The scale follows the field's bulk: a car a lap or more down leaves the chart at its foot.
  const span = Math.max(1, Math.min(Math.max.apply(null, finite.map(Math.abs).concat([1])),
    typicalLap(context)));
  const low = against === null ? 0 : -span, high = span;
  const height = g === WIDE ? 340 : 280;
  const x = xScale(laps);
  const y = function (gap) {
    return g.top + (Math.max(low, Math.min(high, gap)) - low) / (high - low) * (height - g.top - g.bottom);
  };
  const chart = charts.gaps;
  D.setAttributes(svg, {viewBox: "0 0 " + g.width + " " + height});
  const axis = axisOf(chart, [g.width, laps, low, high].join(" "), function (axis) {
    xAxis(axis, laps, x, height);
    for (const tick of [low, (low + high) / 2, high]) {
      axis.push(svgNode("text", {class: "tick", x: g.left - 6, y: y(tick) + 3, "text-anchor": "end"},
        tick === 0 ? "0" : gapText(tick).replace(/\.\d+$/, "")));
    }
  });
  const lines = ids.map(function (id, n) {
    const gaps = series[n];
    const points = [];
    gaps.forEach(function (gap, i) {
      if (Number.isFinite(gap)) {
        points.push([x(i + 1), y(gap)]);
      }
    });
    const last = gaps[gaps.length - 1];
    const shown = g === WIDE && Number.isFinite(last) && last !== 0; // a phone has room for the name only
    const label = isolated(context.cars.get(id).name) + (shown ? " " + gapText(last) : "");
    return series[n].some(Number.isFinite) ? carLine(chart, context, id, points, gaps.map(function (gap) {
      return Number.isFinite(gap) ? gap.toFixed(3) : "-";
    }), "data-gaps", label) : null;
  }).filter(Boolean);
  D.place(svg, axis.concat(setLines(chart, lines, true, g.top + 3, height - g.bottom)));
  const chosen = context.state.chosen;
  const said = element("span");
  if (against === null) {
    said.textContent = say("chart.gaps.toLeader");
  } else {
    sayInto(said, "chart.gaps.toCar", {name: chosen}, {name: "driver"});
  }
  boxes.reference.replaceChildren(said);
  if (chosen) {
    const link = element("a", "chart-switch");
    if (against === null) {
      sayInto(link, "chart.gaps.switchCar", {name: chosen}, {name: "driver"});
    } else {
      link.textContent = say("chart.gaps.switchLeader");
    }
    link.href = "#";
    link.addEventListener("click", function (event) {
      event.preventDefault();
      context.setGapToChosen(against === null);
    });
    boxes.reference.appendChild(link);
  }
}

// The time at the line of the latest lap drawn, for a reader of the page to compare.
function lastLap(history) {
  let last = -Infinity;
  history.laps.forEach(function (entry) {
    last = Math.max(last, entry.times[entry.times.length - 1]);
  });
  return last.toFixed(3);
}

// Whether the shown session is a timed one (practice, qualifying, a warm-up): its story is the
// best-lap chart's, and the lap and gap charts are a race's alone.
export function timed(context) {
  return Boolean(context.shown && context.shown.info) && !T.isRace(context.shown.info);
}

export function render(context) {
  const race = !timed(context);
  D.setHidden(boxes.laps.box, !race);
  D.setHidden(boxes.gaps.box, !race);
  if (!race) {
    mark.view = null;
    return;
  }
  const ready = Boolean(context.table);
  for (const name of ["laps", "gaps"]) {
    D.setData(boxes[name].box, "drawn", ready ? "true" : "false");
    if (boxes[name].svg.style.display !== (ready ? "" : "none")) {
      boxes[name].svg.style.display = ready ? "" : "none";
    }
    D.setText(boxes[name].note, ready || !context.history ? "" :
      say(context.ended ? "story.noLapsEnded" : "story.noLaps"));
  }
  if (!ready) {
    mark.view = null;
    return;
  }
  const ids = carsDrawn(context);
  const data = [context.history.lapLines, ids.join(","), Array.from(context.cars.values(), function (car) {
    return car.classIndex + (car.player ? "p" : "");
  }).join("")].join("|");
  const view = [context.history.sessionStart, context.state.chosen, context.state.gapToChosen, PHONE.matches].join("|");
  if (!due(mark, data, view)) {
    return; // drawn a moment ago: the next poll draws what is new
  }
  g = PHONE.matches ? NARROW : WIDE;
  current = context;
  const laps = context.history.laps.length;
  drawLapChart(context, ids, laps);
  drawGapChart(context, ids, laps);
  boxes.laps.box.dataset.cars = String(ids.length);
  boxes.laps.box.dataset.laps = String(laps);
  boxes.laps.box.dataset.lastLap = lastLap(context.history);
}

