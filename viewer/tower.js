// Zolvarin live timing: the timing tower, drawn from one scoring document: a row per car in place
// order, in one class (?class=NAME) or grouped by class (?group=class), with places, gaps and
// intervals within the class where the view is a class's. Its context serves the overlay too.
// A view: it keeps its own nodes and the text it last set, and takes everything else as arguments.
import * as D from "./dom_update.js";
import {element} from "./dom_update.js";
import {isolated, say} from "./say.js";
import * as T from "./timing.js";

// The pit column: the lane and the box in words; a pit request, which a pit cycle gives half the
// field at once, as one compact mark with its words in the title.
function pitCell(slot) {
  const state = T.number(slot.PitState);
  if (state === 1) {
    return ["pit pit-request", say("pit.request.mark"), say("pit.1")];
  }
  return ["pit", pitWords(slot, state)];
}

function pitWords(slot, state) {
  return state >= 2 && state <= 4 ? say("pit." + state) : slot.InPits === "1" ? say("pit.lane") : "";
}

// The pit column of a phone: a short mark for a car in the pit lane, its words in the title.
function pitMark(slot) {
  const words = pitWords(slot, T.number(slot.PitState));
  return words ? ["pit", say("tower.pitMark"), words] : ["pit", ""];
}

function finishText(slot) {
  const status = T.number(slot.FinishStatus);
  return status >= 1 && status <= 3 ? say("finish." + status) : "";
}

// The speed of a car on the move: a car that has finished or stands in its box shows none.
function speedText(slot) {
  const speed = T.number(slot.VehicleSpeed);
  if (slot.VehicleSpeed === undefined || T.number(slot.FinishStatus) >= 1 || T.number(slot.PitState) === 3) {
    return "";
  }
  return Number.isFinite(speed) ? say("tower.speed", {value: Math.round(speed * 3.6)}) : T.DASH;
}

function $(id) {
  return document.getElementById(id);
}

function placesGained(slot, grid) {
  const start = grid ? grid[slot.SlotSID] : undefined;
  if (start === undefined) {
    return "";
  }
  const gained = start - T.number(slot.Place);
  return gained > 0 ? "+" + gained : String(gained);
}

// The colour of a time against the best of the view: the session's, or in a class view the
// class's, which has a colour of its own.
function colourIn(colour, relative) {
  return colour === "session-best" && relative ? "class-best" : colour;
}

// A last lap is marked only when it is a best, and never when the host did not count it (shown
// dimmed instead).
function lastLapColour(slot, viewBest, relative) {
  if (!(T.number(slot.LastLap) > 0)) {
    return "";
  }
  if (!T.lastLapCounted(slot)) {
    return "uncounted";
  }
  const colour = colourIn(T.timingColour(T.number(slot.LastLap), viewBest, T.number(slot.BestLap)), relative);
  return colour === "slower" ? "" : colour; // timing screens leave a slower last lap plain
}

// The best lap: the session's best, or (in the whole field) its class's, or in a class view the
// class's best in the class colour.
function bestLapColour(best, context, relative, classBest) {
  if (!(best > 0)) {
    return "";
  }
  if (relative) {
    return best === classBest ? "class-best" : "";
  }
  return best === context.sessionBest ? "session-best" : best === classBest ? "class-best" : "";
}

// What a row's cells share: the car's places, gaps and bests in the view (relative: a class view,
// whose places, gaps and bests are the class's).
function carOf(slot, context, relative) {
  const own = context.standings.perSlot.get(slot.SlotID);
  const overall = context.gaps.get(slot.SlotID);
  const first = relative ? own.place === 1 : T.number(slot.Place) === 1;
  const gap = relative ? own.gap : overall.gap;
  const interval = relative ? own.interval : overall.interval;
  const classEntry = context.standings.classes.get(slot.VehicleClass);
  const out = T.outOfRaceWord(slot);
  return {
    slot: slot,
    own: own,
    relative: relative,
    classBest: classEntry.bestLap,
    gapText: out || (first ? T.firstMark(context.info, slot) : gap ? T.behind(gap.laps, gap.time) : ""),
    intervalText: out || first || !interval ? "" : T.behind(interval.laps, interval.time),
    sectors: T.sectorCells(slot, relative ? context.classSectors.get(slot.VehicleClass) : context.bestSectors,
      context.info),
  };
}

function sectorCell(i) {
  return function (car) {
    const sector = car.sectors[i];
    return ["num sector-time " + colourIn(sector.colour, car.relative) + (sector.live ? " live" : ""), sector.text];
  };
}

// The tower's columns, left to right: each its key (its cells' class col-KEY), its header's word
// (and title), its cell of a car ([className, text, title]), and the screen widths that hide it:
// hide (at that width and less), only (shown at that width and less alone), and in practice and
// qualifying (body.timed) timedHide or timedShow at that width and less. The header, the cells
// and the widths are made from this table alone.
export const COLUMNS = [
  {key: "pos", word: "column.pos", num: true, cell: function (car) {
    return ["num pos", car.slot.Place];
  }},
  {key: "pic", word: "column.pic", title: "column.pic.title", num: true, hide: 1100, cell: function (car) {
    return ["num", String(car.own.place)];
  }},
  {key: "driver", word: "column.driver", cell: function (car) {
    return ["driver", car.slot.DriverName];
  }},
  {key: "class", word: "column.class", hide: 700, cell: function (car) {
    return ["class", car.slot.VehicleClass];
  }},
  {key: "vehicle", word: "column.vehicle", hide: 1700, cell: function (car) {
    return ["vehicle", car.slot.VehicleName];
  }},
  {key: "laps", word: "column.laps", num: true, hide: 700, cell: function (car) {
    return ["num", car.slot.Laps];
  }},
  {key: "gap", word: "column.gap", num: true, hide: 700, timedShow: 700, cell: function (car) {
    return ["num", car.gapText];
  }},
  {key: "int", word: "column.int", num: true, hide: 700, cell: function (car) {
    return ["num", car.intervalText];
  }},
  {key: "gapint", word: "column.gapint", num: true, only: 700, timedHide: 700, cell: function (car) {
    // the interval below the gap: two short lines leave a phone's width to the driver's name
    return ["num gapint", car.intervalText ? car.gapText + "\n" + car.intervalText : car.gapText];
  }},
  {key: "last", word: "column.last", num: true, timedHide: 700, cell: function (car, context) {
    const slot = car.slot;
    return ["num " + lastLapColour(slot, car.relative ? car.classBest : context.sessionBest, car.relative),
      T.lapTime(T.number(slot.LastLap))];
  }},
  {key: "best", word: "column.best", num: true, hide: 700, timedShow: 700, cell: function (car, context) {
    const best = T.number(car.slot.BestLap);
    return ["num " + bestLapColour(best, context, car.relative, car.classBest), T.lapTime(best)];
  }},
  {key: "sector", word: "column.s1", num: true, hide: 1000, cell: sectorCell(0)},
  {key: "sector", word: "column.s2", num: true, hide: 1000, cell: sectorCell(1)},
  {key: "sector", word: "column.s3", num: true, hide: 1000, cell: sectorCell(2)},
  {key: "speed", word: "column.speed", num: true, hide: 1700, cell: function (car) {
    return ["num", speedText(car.slot)];
  }},
  {key: "pen", word: "column.pen", title: "column.pen.title", num: true, hide: 1000, cell: function (car) {
    const penalties = T.number(car.slot.Penalties);
    return ["num pen", penalties > 0 ? String(penalties) : ""];
  }},
  {key: "pit", word: "column.pit", hide: 700, cell: function (car) {
    return pitCell(car.slot);
  }},
  {key: "pitmark", word: "column.pit", only: 700, cell: function (car) {
    return pitMark(car.slot);
  }},
  {key: "stops", word: "column.stops", num: true, hide: 1100, cell: function (car, context) {
    const stint = context.marks ? context.marks.stints.get(car.slot.SlotID) : undefined;
    // beside its stops, the laps of the car's stint under way (the race story's)
    return Number.isFinite(stint) ? ["num", say("tower.stint", {stops: car.slot.Pitstops, laps: stint}),
      say("tower.stint.title", {laps: stint})] : ["num", car.slot.Pitstops];
  }},
  {key: "status", word: "column.status", hide: 700, cell: function (car) {
    return ["finish", finishText(car.slot)];
  }},
  {key: "gained", word: "column.gained", title: "column.gained.title", num: true, hide: 1100,
    cell: function (car, context) {
      return ["num gained", placesGained(car.slot, context.grid)];
    }},
];

const CELL_CLASSES = COLUMNS.map(function (column) {
  return "col-" + column.key + " ";
});

// The widths of COLUMNS as the style sheet's rules, most general first.
export function widthRules(columns) {
  const names = function (keep) {
    return Array.from(new Set(columns.filter(keep).map(function (column) {
      return ".col-" + column.key;
    }))).join(", ");
  };
  const widths = Array.from(new Set(columns.flatMap(function (column) {
    return [column.hide, column.only, column.timedHide, column.timedShow].filter(Boolean);
  }))).sort(function (a, b) {
    return b - a;
  });
  const rules = [];
  const only = names(function (column) {
    return column.only;
  });
  if (only) {
    rules.push(only + " { display: none; }");
  }
  for (const width of widths) {
    const inside = [];
    const add = function (selector, display) {
      if (selector) {
        inside.push(selector + " { display: " + display + "; }");
      }
    };
    add(names(function (column) {
      return column.hide === width;
    }), "none");
    add(names(function (column) {
      return column.only === width;
    }), "table-cell");
    add(names(function (column) {
      return column.timedHide === width;
    }).replace(/\.col-/g, "body.timed .col-"), "none");
    add(names(function (column) {
      return column.timedShow === width;
    }).replace(/\.col-/g, "body.timed .col-"), "table-cell");
    rules.push("@media (max-width: " + width + "px) { " + inside.join(" ") + " }");
  }
  return rules;
}

// The tower's header from COLUMNS, and the widths that hide them, once at the page's start.
export function mountTower() {
  const head = $("tower").tHead.rows[0];
  head.replaceChildren.apply(head, COLUMNS.map(function (column) {
    const th = element("th", "col-" + column.key + (column.num ? " num" : ""), say(column.word));
    if (column.title) {
      th.title = say(column.title);
    }
    return th;
  }));
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(widthRules(COLUMNS).join("\n"));
  document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);
}

// A car's row as the row keeper wants it, kept by its slot, with the race story's battle mark.
function row(slot, context, relative) {
  const car = carOf(slot, context, relative);
  const battle = context.marks && context.marks.battles.get(slot.SlotID);
  return {
    key: "car:" + slot.SlotID,
    className: "class-" + context.classIndex(slot.VehicleClass) + (slot.InPits === "1" ? " in-pits" : "") +
      (slot.Control === "0" ? " player" : "") + (slot.DriverName === context.view.focus ? " focus" : "") +
      (battle ? " battle" : ""),
    classPrefixes: CELL_CLASSES,
    cells: COLUMNS.map(function (column) {
      return column.cell(car, context);
    }),
  };
}

function groupHead(entry, columns, context) {
  const facts = say("tower.cars", {n: entry.cars.length}) +
    (entry.bestLap > 0 ? say("tower.classBest", {time: T.lapTime(entry.bestLap)}) : "");
  const driver = entry.bestLap > 0 ? entry.bestDriver : null;
  return {
    key: "group:" + entry.name,
    className: "group-head class-" + context.classIndex(entry.name),
    signature: JSON.stringify([entry.name, facts, driver, columns]),
    fill: function (tr) {
      const th = element("th", "", "");
      th.colSpan = columns;
      th.appendChild(element("span", "group-name", isolated(entry.name))); // the facts follow it
      th.appendChild(element("span", "group-facts", facts));
      if (driver !== null) {
        th.appendChild(element("span", "group-best-driver", isolated(driver)));
      }
      tr.appendChild(th);
    },
  };
}

function classSectors(standings, info) {
  const bests = new Map();
  for (const entry of standings.classes.values()) {
    bests.set(entry.name, T.sessionBestSectors(entry.cars, info));
  }
  return bests;
}

// What a drawing needs: the document's slots in place order, the standings within each class, the
// bests, and what the page passes (options): the view the address chose, the class colour number
// of a class name, the grid the page saw (SlotSID to starting place) or null, and the race story's
// marks ({battles, stints} by SlotID) or null.
export function towerContext(info, slots, options) {
  const ordered = T.byPlace(slots);
  const bests = ordered.map(function (slot) {
    return T.number(slot.BestLap);
  }).filter(function (best) {
    return best > 0;
  });
  const standings = T.classStandings(info, ordered);
  return {
    info: info,
    ordered: ordered,
    standings: standings,
    sessionBest: bests.length > 0 ? Math.min.apply(null, bests) : NaN,
    bestSectors: T.sessionBestSectors(ordered, info),
    classSectors: classSectors(standings, info),
    gaps: T.overallGaps(info, ordered),
    view: options.view,
    classIndex: options.classIndex,
    grid: options.grid,
    path: options.path,
    marks: options.marks || null,
  };
}

let classBarSignature = "";

function renderClassBar(context) {
  const view = context.view;
  const bar = $("class-bar");
  const names = T.classesInOrder(context.ordered);
  // A class is chosen within the session shown: the choice of a kept session stays.
  const session = view.session ? "session=" + encodeURIComponent(view.session) : "";
  const links = [[say("tower.all"), session ? "?" + session : "", !view.classFilter && !view.grouped],
    [say("tower.byClass"), "?group=class" + (session ? "&" + session : ""), view.grouped]];
  for (const name of names) {
    links.push([name, "?class=" + encodeURIComponent(name) + (session ? "&" + session : ""), view.classFilter === name]);
  }
  D.setHidden(bar, names.length < 2 && !view.classFilter);
  const signature = JSON.stringify(links);
  if (signature === classBarSignature) {
    return;
  }
  classBarSignature = signature;
  bar.replaceChildren.apply(bar, links.map(function ([text, href, current]) {
    const link = element("a", current ? "current" : "", text);
    link.href = href || context.path;
    return link;
  }));
}

let towerRows = null;

export function renderTower(info, slots, options) {
  const context = towerContext(info, slots, options);
  const view = context.view;
  renderClassBar(context);
  const columns = COLUMNS.length;
  const rows = [];
  if (view.classFilter !== null) {
    for (const slot of context.ordered) {
      if (slot.VehicleClass === view.classFilter) {
        rows.push(row(slot, context, true));
      }
    }
  } else if (view.grouped) {
    for (const entry of context.standings.classes.values()) {
      rows.push(groupHead(entry, columns, context));
      for (const slot of entry.cars) {
        rows.push(row(slot, context, true));
      }
    }
  } else {
    for (const slot of context.ordered) {
      rows.push(row(slot, context, false));
    }
  }
  towerRows = towerRows || D.rowKeeper($("tower-rows"));
  towerRows(rows);
  return context;
}

