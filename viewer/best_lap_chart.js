// Zolvarin live timing: the best-lap chart of a timed session (practice, qualifying, a warm-up):
// each car's best lap against session time as a step line, stepping down at each counted lap that
// beat it, in class colours, the player and the chosen driver on top; the names at the lines' ends
// in the tower's order (by best lap). Each line carries its steps (data-bests "et:best ...").
// A panel of story.js, shown instead of the lap and gap charts when the session is timed.
import {element, setHidden} from "./dom_update.js";
import {bestLapSteps} from "./best_laps.js";
import {appendInOrder, lineClass, spreadLabels, svgNode, timed} from "./lap_chart.js";
import {say} from "./say.js";
import {due, newMark} from "./story_parts.js";
import * as T from "./timing.js";

const PHONE = window.matchMedia("(max-width: 700px)");
const TOP_TEN = 10;
const WIDE = {width: 900, left: 52, right: 190, top: 14, bottom: 24, height: 340};
const NARROW = {width: 380, left: 46, right: 130, top: 12, bottom: 22, height: 280};
// The scale runs from the fastest best to a little past the slowest (at most 15 % above the
// fastest): the laps before a car's best leave the chart at its foot.
const SPREAD = 1.15;

const parts = {};
const mark = newMark();

export function mount(grid, actions) {
  const box = element("figure", "story-panel chart best-chart");
  box.id = "best-chart-box";
  box.hidden = true;
  const caption = element("figcaption");
  caption.appendChild(element("h3", "", say("chart.bests")));
  box.appendChild(caption);
  const svg = svgNode("svg", {id: "best-chart", class: "chart-svg", role: "img", "aria-label": say("chart.bests")});
  box.appendChild(svg);
  const note = element("p", "chart-note");
  box.appendChild(note);
  grid.appendChild(box);
  Object.assign(parts, {box: box, svg: svg, note: note});
  PHONE.addEventListener("change", function () {
    actions.rerender();
  });
}

function bestLapsOf(shown) {
  return new Map(shown.slots ? shown.slots.map(function (slot) {
    return [slot.SlotID, T.number(slot.BestLap)];
  }) : []);
}

// The session time the lines run to: the latest lap line, or the session's clock while it runs
// (never past its end).
function endOf(history, info) {
  let end = 0;
  history.laps.forEach(function (entry) {
    end = Math.max(end, entry.times[entry.times.length - 1]);
  });
  const now = Math.min(T.number(info.SessionTime), T.number(info.SessionEnd));
  return Number.isFinite(now) ? Math.max(end, now) : end;
}

function draw(context, ids, steps, g) {
  const svg = parts.svg;
  const end = endOf(context.history, context.shown.info);
  const finals = ids.map(function (id) {
    const own = steps.get(id);
    return own[own.length - 1].best;
  });
  const low = Math.min.apply(null, finals);
  const slowest = Math.max.apply(null, finals);
  const high = Math.max(low + 1, Math.min(low * SPREAD, slowest + Math.max(0.5, (slowest - low) * 0.25)));
  const x = function (et) {
    return g.left + (end > 0 ? Math.max(0, Math.min(1, et / end)) : 0) * (g.width - g.left - g.right);
  };
  const y = function (best) {
    return g.top + (Math.min(high, best) - low) / (high - low) * (g.height - g.top - g.bottom);
  };
  svg.setAttribute("viewBox", "0 0 " + g.width + " " + g.height);
  svg.replaceChildren();
  const minutes = Math.max(1, Math.ceil(end / 60 / (g === WIDE ? 10 : 4)));
  for (let at = 0; at <= end; at += minutes * 60) {
    svg.appendChild(svgNode("line", {class: "grid", x1: x(at), x2: x(at), y1: g.top, y2: g.height - g.bottom}));
    svg.appendChild(svgNode("text", {class: "tick", x: x(at), y: g.height - 6, "text-anchor": "middle"}, T.clock(at)));
  }
  svg.appendChild(svgNode("text", {class: "tick", x: g.width - g.right, y: g.height - 6, "text-anchor": "start"},
    " " + say("chart.bests.time")));
  for (const tick of [low, (low + high) / 2, high]) {
    svg.appendChild(svgNode("text", {class: "tick", x: g.left - 6, y: y(tick) + 3, "text-anchor": "end"},
      T.lapTime(tick)));
  }
  const groups = ids.map(function (id, n) {
    const own = steps.get(id);
    const car = context.cars.get(id);
    const points = [];
    own.forEach(function (step, i) {
      if (i > 0) {
        points.push([x(step.et), y(own[i - 1].best)]);
      }
      points.push([x(step.et), y(step.best)]);
    });
    points.push([x(end), y(finals[n])]);
    const group = svgNode("g", {class: lineClass(context, id), "data-id": id, "data-driver": car.name,
      "data-best": finals[n].toFixed(3), "data-bests": own.map(function (step) {
        return step.et.toFixed(3) + ":" + step.best.toFixed(3);
      }).join(" ")});
    group.appendChild(svgNode("polyline", {points: points.map(function (p) {
      return p[0].toFixed(1) + "," + p[1].toFixed(1);
    }).join(" ")}));
    const last = points[points.length - 1];
    group.appendChild(svgNode("circle", {cx: last[0].toFixed(1), cy: last[1].toFixed(1), r: 2.2}));
    const place = car.slot ? car.slot.Place + " " : "";
    group.appendChild(svgNode("text", {class: "car-label", x: (last[0] + 6).toFixed(1), y: (last[1] + 3).toFixed(1)},
      place + car.name + " " + T.lapTime(finals[n])));
    group.addEventListener("click", function () {
      context.choose(car.name);
    });
    return group;
  });
  spreadLabels(groups, g.top + 3, g.height - g.bottom);
  appendInOrder(svg, groups);
}

export function render(context) {
  const shown = timed(context);
  setHidden(parts.box, !shown);
  if (!shown) {
    mark.view = null;
    return;
  }
  const history = context.history;
  const data = [history ? history.lapLines : -1, context.order.join(","), context.shown.info.SessionTime].join("|");
  const view = [history ? history.sessionStart : "", context.state.chosen, PHONE.matches].join("|");
  if (!due(mark, data, view)) {
    return; // drawn a moment ago: the steps are made again only when it draws
  }
  const steps = history ? bestLapSteps(history, bestLapsOf(context.shown), !T.isRace(context.shown.info)) : new Map();
  const all = context.order.filter(function (id) {
    return steps.has(id);
  });
  const ids = PHONE.matches ? all.slice(0, TOP_TEN) : all;
  parts.box.dataset.drawn = ids.length > 0 ? "true" : "false";
  parts.box.dataset.cars = String(ids.length);
  parts.svg.style.display = ids.length > 0 ? "" : "none";
  parts.note.textContent = ids.length > 0 ? "" : history ? say("chart.bests.none") : "";
  if (ids.length > 0) {
    draw(context, ids, steps, PHONE.matches ? NARROW : WIDE);
  }
}
