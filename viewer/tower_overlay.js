// Zolvarin live timing: the broadcast tower overlay (?overlay=tower) for a streaming program's
// browser source: the top rows (rows=N, show=int, group=class) with car number, class tag and gap,
// the session's state (full-course yellow, red flag, FINAL, the leader in the pits, the data
// stopped), a focus driver (focus=NAME, added below the top rows when further back), close cars
// marked, a banner for a new fastest lap, and a theme (theme=light or theme=transparent). Its size
// is its own: rows of ROW_HEIGHT and a width of WIDTH px, shrunk to fit a smaller source, never
// stretched to a larger.
import {Battles} from "./battles.js";
import * as D from "./dom_update.js";
import {halted, underFullCourseYellow} from "./live_rules.js";
import {element} from "./dom_update.js";
import {say} from "./say.js";
import * as T from "./timing.js";
import {towerContext} from "./tower.js";

export const WIDTH = 400;
export const ROW_HEIGHT = 36;
const COLUMNS = 6;

function $(id) {
  return document.getElementById(id);
}

// The car's number from its vehicle's name ("Alder Performance #52 GT3"), else its slot.
function carNumber(slot) {
  const number = /#(\d+)/.exec(slot.VehicleName || "");
  return number ? number[1] : say("overlay.slot", {slot: slot.SlotID});
}

// The close cars, by the battle rule of battles.js.
function battleSlots(info, slots) {
  const ids = new Set();
  for (const battle of Battles(info, slots)) {
    for (const slot of battle) {
      ids.add(slot.SlotID);
    }
  }
  return ids;
}

// A car's value: a time or laps behind, else a word (set smaller, to fit the time's room): out of
// the race, the leader, in the pits.
function valueCell(slot, first, leaderInPits, inPits, value, info) {
  const word = T.outOfRaceWord(slot) || (inPits ? say(leaderInPits ? "overlay.leaderInPits" : "overlay.pit") :
    first ? T.firstMark(info, slot) : "");
  return word ? ["num value word", word] : ["num value", T.behind(value.laps, value.time)];
}

function carRow(slot, context, relative, marks) {
  const own = context.standings.perSlot.get(slot.SlotID);
  const first = relative ? own.place === 1 : T.number(slot.Place) === 1;
  const gaps = relative ? own : context.gaps.get(slot.SlotID);
  const value = (context.view.showInterval ? gaps.interval : gaps.gap) || {laps: 0, time: null};
  const inPits = slot.InPits === "1";
  const leaderInPits = inPits && first && T.isRace(context.info); // in practice the fastest may sit out
  const classes = ["class-" + context.classIndex(slot.VehicleClass)];
  if (inPits) {
    classes.push(leaderInPits ? "in-pits leader-in-pits" : "in-pits");
  }
  if (marks.battles.has(slot.SlotID)) {
    classes.push("battle");
  }
  if (context.view.focus !== null && slot.DriverName === context.view.focus) {
    classes.push("focus");
  }
  return {
    key: "car:" + slot.SlotID,
    className: classes.join(" "),
    cells: [
      ["num pos", relative ? String(own.place) : slot.Place],
      ["bar", ""],
      ["number", carNumber(slot)],
      ["driver", slot.DriverName],
      ["tag", slot.VehicleClass],
      valueCell(slot, first, leaderInPits, inPits, value, context.info),
    ],
  };
}

// A row across the tower: a class's head, the session's state, a fastest lap.
function wideRow(key, className, text) {
  return {
    key: key,
    className: className,
    signature: text,
    fill: function (tr) {
      const th = element("th", "", text);
      th.colSpan = COLUMNS;
      tr.appendChild(th);
    },
  };
}

function stateRow(info) {
  if (halted(info)) {
    return wideRow("state", "state-row halt", say("overlay.halt"));
  }
  if (underFullCourseYellow(info)) {
    return wideRow("state", "state-row yellow", say("overlay.yellow"));
  }
  return null;
}

// The top rows of each group, and the focus driver below them when further back.
function carRows(context, marks) {
  const view = context.view;
  const rows = [];
  const groups = view.grouped ? Array.from(context.standings.classes.values()) : [{name: null, cars: context.ordered}];
  for (const group of groups) {
    if (group.name !== null) {
      rows.push(wideRow("group:" + group.name, "group-head class-" + context.classIndex(group.name), group.name));
    }
    const top = group.cars.slice(0, view.rows);
    for (const slot of top) {
      rows.push(carRow(slot, context, view.grouped, marks));
    }
    const focus = group.cars.find(function (slot) {
      return slot.DriverName === view.focus;
    });
    if (focus && !top.includes(focus)) {
      rows.push(carRow(focus, context, view.grouped, marks));
    }
  }
  return rows;
}

let overlayRows = null;

// options as the tower's, and: final (the session's flag is out or it has ended) and fastest
// ({driver, time} of a fastest lap just set, or null).
export function renderOverlay(info, slots, options) {
  const context = towerContext(info, slots, options);
  const marks = {battles: battleSlots(info, context.ordered)};
  const rows = [];
  const state = stateRow(info);
  if (state) {
    rows.push(state);
  }
  rows.push.apply(rows, carRows(context, marks));
  if (options.fastest) {
    rows.push(wideRow("fastest", "fastest-row", say("overlay.fastest", {driver: options.fastest.driver,
      time: T.lapTime(options.fastest.time)})));
  }
  overlayRows = overlayRows || D.rowKeeper($("overlay-rows"));
  overlayRows(rows);
  const final = options.final || T.number(info.SessionState) === 8;
  D.setText($("overlay-session"), T.sessionName(T.number(info.SessionID)) + "  " +
    T.remainingText(info, context.ordered.length > 0 ? T.number(context.ordered[0].Laps) : 0));
  D.setText($("overlay-final"), final ? say("overlay.final") : "");
  $("overlay-final").hidden = !final;
  fit(rows.length + 1);
}

// The sign that the data stopped (live_rules.dataStopped): a mark in the head, the rows dimmed, as
// the page's state line says it; a broadcast must not show old standings as live.
export function showStopped(stopped) {
  const mark = $("overlay-stale");
  D.setText(mark, stopped ? say("overlay.stale") : "");
  mark.hidden = !stopped;
  $("tower-overlay").classList.toggle("stale", stopped);
}

// The tower's own size, shrunk to fit a smaller browser source: rows of ROW_HEIGHT, WIDTH wide.
function fit(lines) {
  const scale = Math.min(1, Math.max(1, window.innerWidth) / WIDTH,
    Math.max(1, window.innerHeight) / (ROW_HEIGHT * Math.max(1, lines)));
  const style = document.documentElement.style;
  for (const [name, value] of [["--overlay-row", ROW_HEIGHT * scale], ["--overlay-font", ROW_HEIGHT * scale * 0.5],
    ["--overlay-width", WIDTH * scale]]) {
    const text = Math.floor(value * 100) / 100 + "px";
    if (style.getPropertyValue(name) !== text) {
      style.setProperty(name, text);
    }
  }
}

export function refit() {
  fit($("overlay-rows").rows.length + 1);
}

