// Zolvarin live timing: the race story's rules below its panels: which history tells the story of
// the session shown (the running one, or after the flag the kept LastSessionStream.xml of the ended
// one), what the shown document says of each of its cars, their order, and the tower's marks (each
// car's battle and the laps of its stint under way). storyReads() reads the two stream files through
// the fetcher it is given. No page access.
import {battleMarks} from "./battles.js";
import {classColour} from "./class_colours.js";
import * as H from "./race_history.js";
import {currentStint} from "./stints.js";
import * as T from "./timing.js";

export const LIVE_FILE = "CurrentStream.xml";
export const KEPT_FILE = "LastSessionStream.xml";

// The readers of the running session's stream and of the kept one, through fetcher. take() starts
// the reads a shown document calls for (the kept stream is read once for each ended session: it no
// longer changes); done() is called after each read; shown() is the history that tells the shown
// session's story, or null; error() what the last read of the running stream said went wrong.
export function storyReads(fetcher, done) {
  const live = {reader: H.reader(LIVE_FILE, fetcher), history: null, previous: null, reading: null, error: ""};
  const kept = {reader: null, history: null, forStart: "", reading: null};
  const seen = {ended: false, start: ""};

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
      done();
    });
  }

  function readKept(start) {
    if (kept.reading || kept.forStart === start) {
      return;
    }
    kept.reader = H.reader(KEPT_FILE, fetcher);
    kept.reading = kept.reader.read().then(function (history) {
      kept.history = history;
      kept.forStart = start;
    }, function () {
      kept.history = null; // none kept (an older plugin, or no session has ended yet)
      kept.forStart = start;
    }).then(function () {
      kept.reading = null;
      done();
    });
  }

  // doc as read, shown the one on screen (doc, or after the flag the kept classification), or null.
  function take(doc, shown) {
    seen.ended = Boolean(doc && !doc.slots && shown);
    seen.start = shown ? shown.info.SessionStart : "";
    if (live.history && doc && doc.slots) {
      H.notePitStates(live.history, doc.slots, parseFloat(doc.info.SessionTime));
    }
    readLive(); // the panels are drawn when the read is done
    if (seen.ended) {
      readKept(seen.start);
    }
  }

  function shown() {
    return historyShown(seen.ended, seen.start, [kept.history, live.history, live.previous]);
  }

  return {take: take, shown: shown, error: function () {
    return live.error;
  }};
}

// The history that tells the shown session's story: while a session runs, the running stream's;
// after the flag, the first of candidates (kept, running, the one before) of the session that
// started at start.
export function historyShown(ended, start, candidates) {
  if (!ended) {
    const running = candidates[1];
    return running && running.inStream ? running : null;
  }
  for (const history of candidates) {
    if (history && history.inStream && history.sessionStart === start) {
      return history;
    }
  }
  return null;
}

// Each car's places and gaps lap by lap, made again only when laps were added.
const tables = {history: null, laps: -1, table: null};

export function tableOf(history) {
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

// What the shown document says of each car of the history: Map id -> {name, vehicleClass,
// vehicle, classIndex, player, place, laps, slot}; cars it lacks keep their stream name.
export function carsOf(history, shown) {
  const cars = new Map();
  const slots = shown && shown.slots ? T.byPlace(shown.slots) : [];
  for (const slot of slots) {
    cars.set(slot.SlotID, {name: slot.DriverName, vehicleClass: slot.VehicleClass, vehicle: slot.VehicleName,
      classIndex: classColour(shown.slots, slot.VehicleClass), player: slot.Control === "0",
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
export function orderOf(cars, table) {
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

export function storyCars(history, shown, table) {
  const size = history ? history.cars.size : 0;
  if (carsMade.shown !== shown || carsMade.history !== history || carsMade.cars !== size ||
      carsMade.table !== table) {
    const cars = carsOf(history, shown);
    Object.assign(carsMade, {shown: shown, history: history, cars: size, table: table,
      made: {cars: cars, order: orderOf(cars, table)}});
  }
  return carsMade.made;
}

// The tower's marks for the document shown: each running car's battle number and the laps of its
// stint under way (Maps by SlotID).
export function towerMarks(shown, history) {
  const marks = {battles: new Map(), stints: new Map()};
  if (!shown || !shown.slots) {
    return marks;
  }
  marks.battles = battleMarks(shown.info, shown.slots);
  if (history) {
    for (const slot of shown.slots) {
      if (slot.FinishStatus === "0" && slot.InPits === "0") {
        marks.stints.set(slot.SlotID, currentStint(history, slot.SlotID, Number(slot.Laps)));
      }
    }
  }
  return marks;
}

// How many pit stops (visits the car entered the lane for) the history holds.
export function stopCount(history) {
  let count = 0;
  history.cars.forEach(function (car) {
    count += car.pits.filter(function (visit) {
      return !Number.isNaN(visit.entered);
    }).length;
  });
  return count;
}

// The time at the line of the latest lap the history holds.
export function lastLapTime(history) {
  let last = -Infinity;
  history.laps.forEach(function (entry) {
    last = Math.max(last, entry.times[entry.times.length - 1]);
  });
  return last;
}
