// Zolvarin live timing: the race story below the tower. Reads the full stream's history
// (race_history.js) alongside the page's polls, chooses the history that belongs to the session
// shown (the running one, or after the flag the kept LastSessionStream.xml of the ended one), and
// hands it to the panels that registered (lap chart, pit history, race control, results).
// live.js calls take() with each document it shows; nothing else of the page is touched.
"use strict";

window.ZolvarinStory = (function () {
  const H = window.ZolvarinHistory;
  const say = window.ZolvarinWords.say;
  const LIVE_FILE = "CurrentStream.xml";
  const KEPT_FILE = "LastSessionStream.xml";
  const CLASS_COLOURS = 8;
  const REDRAW_MS = 5000; // the least time between two drawings of a panel whose data alone changed

  const panels = [];
  const live = {reader: H.reader(LIVE_FILE), history: null, previous: null, reading: null, error: ""};
  const kept = {reader: null, history: null, forStart: "", reading: null};
  const params = new URLSearchParams(window.location.search);
  const state = {
    section: null, doc: null, shown: null, ended: false,
    chosen: params.get("focus") || "", gapToChosen: params.get("gap") === "chosen",
    filters: params.get("rc") ? params.get("rc").split(",") : [],
    overlay: params.get("overlay") || "",
  };

  const element = window.ZolvarinDom.element;

  // Fills node with a word whose values named in hosts are host texts: each goes into a span of
  // the class hosts gives it, so that names stay apart from the words around them.
  function sayInto(node, key, values, hosts) {
    const filled = {};
    for (const name in values) {
      filled[name] = hosts[name] ? "\u0000" + name + "\u0000" : values[name];
    }
    node.replaceChildren();
    say(key, filled).split("\u0000").forEach(function (part, i) {
      if (i % 2 === 1) {
        node.appendChild(element("span", hosts[part], String(values[part])));
      } else if (part) {
        node.appendChild(document.createTextNode(part));
      }
    });
  }

  // Whether a panel draws now (mark is the panel's own {data, view, at}): what it shows changed,
  // and either the view changed (a choice, a filter, another session) or the panel last drew
  // REDRAW_MS ago or more. With 128 cars a lap ends almost every poll; a chart a few seconds
  // behind costs most polls nothing.
  function due(mark, data, view) {
    const now = Date.now();
    if (view === mark.view && (data === mark.data || now - mark.at < REDRAW_MS)) {
      return false;
    }
    mark.data = data;
    mark.view = view;
    mark.at = now;
    return true;
  }

  function newMark() {
    return {data: null, view: null, at: 0};
  }

  // Each car's places and gaps lap by lap, made again only when laps were added.
  const tables = {history: null, laps: -1, table: null};

  function tableOf(history) {
    if (!history || history.lapLines === 0) {
      return null;
    }
    if (tables.history !== history || tables.laps !== history.lapLines) {
      tables.history = history;
      tables.laps = history.lapLines;
      tables.table = H.lapTable(history);
    }
    return tables.table;
  }

  // A panel: {name, mount(section, state), render(context)}; registered before the first poll.
  function panel(description) {
    panels.push(description);
  }

  function mount() {
    if (state.section || state.overlay) {
      return;
    }
    const section = element("section", "story");
    section.id = "story";
    section.appendChild(element("h2", "story-head", say("story.head")));
    const line = element("div", "story-state", say("story.waiting"));
    line.id = "story-state";
    section.appendChild(line);
    const grid = element("div", "story-panels");
    section.appendChild(grid);
    const main = document.querySelector("main");
    main.parentNode.insertBefore(section, main.nextSibling);
    state.section = section;
    for (const each of panels) {
      each.mount(grid, state);
    }
  }

  // The history that tells the shown session's story, or null.
  function historyShown() {
    if (!state.ended) {
      return live.history && live.history.inStream ? live.history : null;
    }
    const start = state.shown && state.shown.info.SessionStart;
    for (const history of [kept.history, live.history, live.previous]) {
      if (history && history.inStream && history.sessionStart === start) {
        return history;
      }
    }
    return null;
  }

  function stops(history) {
    let count = 0;
    history.cars.forEach(function (car) {
      count += car.pits.filter(function (visit) {
        return !Number.isNaN(visit.entered);
      }).length;
    });
    return count;
  }

  function lastLapTime(history) {
    let last = -Infinity;
    history.laps.forEach(function (entry) {
      last = Math.max(last, entry.times[entry.times.length - 1]);
    });
    return last;
  }

  function renderState(history) {
    const line = document.getElementById("story-state");
    let text;
    if (!history) {
      text = state.ended ? say("story.notKept") : live.error ? say("story.readFailed", {message: live.error}) :
        say("story.waiting");
    } else if (history.lapLines === 0) {
      text = say("story.noLaps");
    } else {
      let cars = 0;
      history.cars.forEach(function (car) {
        cars += car.count > 0 ? 1 : 0;
      });
      text = say(state.ended ? "story.stateEnded" : "story.state",
        {laps: history.lapLines, cars: cars, stops: stops(history)});
      if (live.error && !state.ended) {
        text = say("story.readFailedKept", {state: text, message: live.error});
      }
    }
    line.textContent = text;
    line.dataset.laps = history ? String(history.lapLines) : "0";
    line.dataset.lastLap = history && history.lapLines > 0 ? lastLapTime(history).toFixed(3) : "";
    line.dataset.session = history ? history.sessionStart : "";
  }

  // What the shown document says of each car of the history: Map id -> {name, vehicleClass,
  // vehicle, classIndex, player, place, laps, slot}; cars it lacks keep their stream name.
  function carsOf(history, shown) {
    const T = window.ZolvarinTiming;
    const cars = new Map();
    const slots = shown && shown.slots ? T.byPlace(shown.slots) : [];
    const classes = T.classesInOrder(slots);
    for (const slot of slots) {
      cars.set(slot.SlotID, {name: slot.DriverName, vehicleClass: slot.VehicleClass, vehicle: slot.VehicleName,
        classIndex: classes.indexOf(slot.VehicleClass) % CLASS_COLOURS, player: slot.Control === "0",
        place: T.number(slot.Place), laps: T.number(slot.Laps), slot: slot});
    }
    if (history) {
      history.cars.forEach(function (car, id) {
        if (!cars.has(id)) {
          cars.set(id, {name: car.name, vehicleClass: "", vehicle: "", classIndex: 0, player: false,
            place: NaN, laps: car.count, slot: null});
        }
      });
    }
    return cars;
  }

  // Car ids by place in the shown document, cars it lacks behind them by their last lap's place.
  function orderOf(cars, table) {
    return Array.from(cars.keys()).sort(function (a, b) {
      const x = cars.get(a), y = cars.get(b);
      if (Number.isFinite(x.place) !== Number.isFinite(y.place)) {
        return Number.isFinite(x.place) ? -1 : 1;
      }
      if (Number.isFinite(x.place)) {
        return x.place - y.place;
      }
      const px = table && table.get(a) ? table.get(a).places : [], py = table && table.get(b) ? table.get(b).places : [];
      return py.length - px.length || (px[px.length - 1] || 0) - (py[py.length - 1] || 0);
    });
  }

  // The cars and their order, made again only for another document, another history or new laps.
  const carsMade = {shown: null, history: null, cars: -1, table: null, made: null};

  function carsMemo(history, shown, table) {
    const size = history ? history.cars.size : 0;
    if (carsMade.shown !== shown || carsMade.history !== history || carsMade.cars !== size ||
        carsMade.table !== table) {
      const cars = carsOf(history, shown);
      Object.assign(carsMade, {shown: shown, history: history, cars: size, table: table,
        made: {cars: cars, order: orderOf(cars, table)}});
    }
    return carsMade.made;
  }

  function render() {
    if (!state.section) {
      return;
    }
    const history = historyShown();
    renderState(history);
    const table = tableOf(history);
    const cars = carsMemo(history, state.shown, table);
    const context = {history: history, shown: state.shown, doc: state.doc, ended: state.ended, state: state,
      table: table, cars: cars.cars, order: cars.order, rerender: render, choose: choose};
    for (const each of panels) {
      each.render(context);
    }
  }

  function readLive() {
    if (live.reading) {
      return;
    }
    const before = live.history;
    live.reading = live.reader.read().then(function (history) {
      if (before && history !== before && before.inStream) {
        live.previous = before; // the session that just ended, as far as it was watched
      }
      live.history = history;
      live.error = "";
    }, function (error) {
      live.error = error.message || String(error);
    }).then(function () {
      live.reading = null;
      render();
    });
  }

  // The kept stream is read once for each ended session: it no longer changes.
  function readKept() {
    const start = state.shown ? state.shown.info.SessionStart : "";
    if (kept.reading || kept.forStart === start) {
      return;
    }
    kept.reader = H.reader(KEPT_FILE);
    kept.reading = kept.reader.read().then(function (history) {
      kept.history = history;
      kept.forStart = start;
    }, function () {
      kept.history = null; // none kept (an older plugin, or no session has ended yet)
      kept.forStart = start;
    }).then(function () {
      kept.reading = null;
      render();
    });
  }

  // A driver chosen on a chart (or by ?focus=NAME), kept in the address; the same name again
  // clears it.
  function choose(name) {
    state.chosen = state.chosen === name ? "" : name;
    const address = new URL(window.location.href);
    if (state.chosen) {
      address.searchParams.set("focus", state.chosen);
    } else {
      address.searchParams.delete("focus");
    }
    window.history.replaceState(null, "", address.toString());
    render();
  }

  // The tower's marks for the document shown, made once per document: each car's battle and the
  // laps of its stint under way. decorateRow puts them on a row the tower has drawn.
  const marks = {battles: new Map(), stints: new Map()};

  function settleMarks(shown) {
    marks.battles = new Map();
    marks.stints = new Map();
    if (!shown || !shown.slots) {
      return;
    }
    if (window.ZolvarinRaceControl) {
      marks.battles = window.ZolvarinRaceControl.battleMarks(shown.slots);
    }
    const history = historyShown();
    if (window.ZolvarinPits && history) {
      for (const slot of shown.slots) {
        if (slot.FinishStatus === "0" && slot.InPits === "0") {
          marks.stints.set(slot.SlotID, window.ZolvarinPits.currentStint(history, slot.SlotID, Number(slot.Laps)));
        }
      }
    }
  }

  // A car's row as tower.js describes it ({key, className, cells of [className, text, title]}),
  // with the story's marks: "battle" among its classes, and beside its stops the laps of its stint.
  function decorateRow(row, slot) {
    if (marks.battles.get(slot.SlotID)) {
      row.className += " battle";
    }
    const stint = marks.stints.get(slot.SlotID);
    const stops = row.cells.find(function (cell) {
      return cell[0].startsWith("col-stops ");
    });
    if (stops && Number.isFinite(stint)) {
      stops[1] = say("tower.stint", {stops: stops[1], laps: stint});
      stops[2] = say("tower.stint.title", {laps: stint});
    }
    return row;
  }

  // Each document the page shows: doc as read, shown the one on screen (doc, or after the flag
  // the kept classification), or null.
  function take(doc, shown) {
    state.doc = doc;
    state.shown = shown;
    state.ended = Boolean(doc && !doc.slots && shown);
    mount();
    if (live.history && doc && doc.slots) {
      H.notePitStates(live.history, doc.slots, parseFloat(doc.info.SessionTime));
    }
    readLive(); // the panels are drawn when the read is done
    if (state.ended) {
      readKept();
    }
    settleMarks(shown);
  }

  return {panel: panel, take: take, decorateRow: decorateRow, element: element, say: say, sayInto: sayInto,
    render: render, due: due, newMark: newMark,
    history: historyShown, LIVE_FILE: LIVE_FILE, KEPT_FILE: KEPT_FILE};
})();
