// Zolvarin live timing: the results document of one session (schemas/results.schema.json), made
// from the reads the page is given: a scoring document ({info, slots}, the kept one after the
// session) and the race history of its stream. Times are worked out in whole thousandths, so that a
// sector is the difference of two splits to the thousandth and a total the sum of its laps, as
// another producer of the same files gets them. No page access: results_export.js offers it.
import {counted} from "./counted_laps.js";
import {lapTable} from "./race_history.js";
import {stintsOf} from "./stints.js";
import * as T from "./timing.js";

export const SCHEMA_VERSION = 1;

const STATUS = ["running", "finished", "dnf", "dq"];
const KINDS = [[0, 0, "TestDay", "testday"], [1, 4, "Practice", "practice"], [5, 8, "Qualifying", "qualifying"],
  [9, 9, "Warmup", "warmup"], [10, 13, "Race", "race"]];
const LOCAL_TIME = /^([0-9]{4}-[0-9]{2}-[0-9]{2})-([0-9]{2})-([0-9]{2})-([0-9]{2})$/;
const NO_CAR = {count: 0, pits: []};

function thousandths(seconds) {
  return Math.round(seconds * 1000);
}

// A finite number to the thousandth (times, the track's metres), or null.
function rounded(value) {
  return Number.isFinite(value) ? thousandths(value) / 1000 : null;
}

// A number the document gives as a time: null where it is not set (-1.000, or anything not above 0).
function setTime(value) {
  return value > 0 ? thousandths(value) / 1000 : null;
}

function whole(text) {
  const value = T.number(text);
  return Number.isInteger(value) ? value : null;
}

// A stream time (an et, to the tenth or the thousandth), or null for the NaN of a step not made.
function streamTime(value) {
  return Number.isFinite(value) ? value : null;
}

// SessionID's kind as the kept files' names write it, and its type without the number.
export function sessionKind(id) {
  for (const [from, to, name, type] of KINDS) {
    if (Number.isInteger(id) && id >= from && id <= to) { // null would compare as 0
      return {kind: from === to ? name : name + (id - from + 1), type: type};
    }
  }
  return {kind: "Session", type: "other"};
}

// YYYY-MM-DD-hh-mm-ss (the plugin's local time) as ISO 8601 without an offset; null for "0".
export function localTime(text) {
  const parts = LOCAL_TIME.exec(text || "");
  return parts ? parts[1] + "T" + parts[2] + ":" + parts[3] + ":" + parts[4] : null;
}

// Three sector times from cumulative splits and the lap: each null unless what it needs is above 0.
export function sectorsOf(split1, split2, lap) {
  const s1 = split1 > 0 ? thousandths(split1) : NaN;
  const s2 = split2 > 0 ? thousandths(split2) : NaN;
  const all = lap > 0 ? thousandths(lap) : NaN;
  const part = function (later, earlier) {
    return Number.isNaN(later) || Number.isNaN(earlier) ? null : (later - earlier) / 1000;
  };
  return [Number.isNaN(s1) ? null : s1 / 1000, part(s2, s1), part(all, s2)];
}

function lapsOf(car, best, places, race) {
  const laps = [];
  for (let i = 0; i < car.count; i++) {
    const time = car.lapTimes[i];
    if (!Number.isFinite(time)) {
      continue;
    }
    laps.push({lap: i + 1, time: rounded(time), sectors: sectorsOf(car.splits1[i], car.splits2[i], time),
      sessionTime: rounded(car.times[i]), position: places && places[i] >= 1 ? places[i] : null,
      counted: counted(car, i, !race, best)});
  }
  return laps;
}

function stopsOf(car) {
  return car.pits.map(function (visit) {
    return {lap: visit.lap, fromGarage: Number.isNaN(visit.entered), entered: streamTime(visit.entered),
      stopped: streamTime(visit.stopped), left: streamTime(visit.left), exited: streamTime(visit.exited)};
  });
}

// stints.js's stints, each as its first and last lap.
function stintLaps(car, laps) {
  let from = 0;
  return stintsOf(car, laps).stints.map(function (stint) {
    const stintRange = {fromLap: from + 1, toLap: from + stint.laps, laps: stint.laps};
    from += stint.laps;
    return stintRange;
  });
}

// In a race, the sum of the car's lap times, when the history holds each of its laps.
function totalTime(race, car, laps) {
  if (!race || laps <= 0 || car.count < laps) {
    return null;
  }
  let total = 0;
  for (let i = 0; i < laps; i++) {
    if (!(car.lapTimes[i] > 0)) {
      return null;
    }
    total += thousandths(car.lapTimes[i]);
  }
  return total / 1000;
}

// The first of the car's laps with its BestLap's time to the thousandth.
function bestLapNumber(car, best) {
  if (!(best > 0)) {
    return null;
  }
  for (let i = 0; i < car.count; i++) {
    if (thousandths(car.lapTimes[i]) === thousandths(best)) {
      return i + 1;
    }
  }
  return null;
}

function carOf(slot, classPosition, history, places, race) {
  const id = slot.SlotID;
  const car = (history && history.cars.get(id)) || NO_CAR;
  const best = T.number(slot.BestLap);
  const laps = whole(slot.Laps);
  const status = whole(slot.FinishStatus);
  return {position: whole(slot.Place), classPosition: classPosition, class: slot.VehicleClass || "",
    slotId: whole(id), driver: slot.DriverName || "", vehicle: slot.VehicleName || "", pitGroup: slot.PitGroup || "",
    laps: laps, totalTime: totalTime(race, car, laps), gapToWinner: rounded(T.number(slot.GapTime)),
    lapsBehind: whole(slot.GapLaps), bestLap: setTime(best), bestLapNumber: bestLapNumber(car, best),
    bestSectors: sectorsOf(T.number(slot.BestS1), T.number(slot.BestS2), best), stops: whole(slot.Pitstops),
    penalties: whole(slot.Penalties), status: STATUS[status] || "unknown",
    lapList: car === NO_CAR ? [] : lapsOf(car, best, places.has(id) ? places.get(id).places : null, race),
    stopList: stopsOf(car), stints: stintLaps(car, laps)};
}

// The lowest counted lap of the cars listed, the first to set it holding it.
function fastestOf(cars) {
  let fastest = null;
  for (const car of cars) {
    for (const lap of car.lapList) {
      if (!lap.counted || !(lap.time > 0)) {
        continue;
      }
      if (!fastest || lap.time < fastest.time || (lap.time === fastest.time && lap.sessionTime < fastest.sessionTime)) {
        fastest = {position: car.position, slotId: car.slotId, driver: car.driver, lap: lap.lap, time: lap.time,
          sessionTime: lap.sessionTime, sectors: lap.sectors};
      }
    }
  }
  return fastest;
}

function sessionOf(info, unfinished) {
  const id = whole(info.SessionID);
  const kind = sessionKind(id);
  return {id: id, kind: kind.kind, type: kind.type, start: localTime(info.SessionStart), utcOffset: null,
    serverStart: localTime(info.ServerStart), sessionTime: rounded(T.number(info.SessionTime)),
    scheduledEnd: rounded(T.number(info.SessionEnd)), maxLaps: whole(info.MaxLaps),
    sessionState: whole(info.SessionState), unfinished: unfinished === true};
}

// shown: a full scoring document's read; history: its stream's race history, or null; options:
// {unfinished} for a session kept without its end.
export function resultsDocument(shown, history, options) {
  const info = shown.info;
  const race = T.isRace(info);
  const places = history ? lapTable(history) : new Map();
  const inClass = new Map();
  const cars = T.byPlace(shown.slots).map(function (slot) {
    const name = slot.VehicleClass || "";
    inClass.set(name, (inClass.get(name) || 0) + 1);
    return carOf(slot, inClass.get(name), history, places, race);
  });
  const penalties = history ? history.penalties.map(function (line) {
    return {sessionTime: streamTime(line.et), text: line.text};
  }) : [];
  return {schemaVersion: SCHEMA_VERSION, track: {name: info.TrackName || "", length: rounded(T.number(info.TrackLength))},
    session: sessionOf(info, options && options.unfinished), fastestLap: fastestOf(cars), cars: cars,
    penalties: penalties};
}

function scalar(value) {
  return value === null || typeof value !== "object";
}

// A value written on one line: its parts are scalars or lists of scalars.
function flat(value) {
  return scalar(value) || (Array.isArray(value) ? value : Object.values(value)).every(function (part) {
    return scalar(part) || (Array.isArray(part) && part.every(scalar));
  });
}

function textOf(value, indent) {
  if (scalar(value)) {
    return JSON.stringify(value);
  }
  const array = Array.isArray(value);
  const parts = array ? value : Object.keys(value);
  const item = function (part) {
    return array ? textOf(part, indent + "  ") : JSON.stringify(part) + ": " + textOf(value[part], indent + "  ");
  };
  const [open, close] = array ? ["[", "]"] : ["{", "}"];
  if (parts.length === 0 || flat(value)) {
    return open + parts.map(item).join(", ") + close;
  }
  return open + "\n" + parts.map(function (part) {
    return indent + "  " + item(part);
  }).join(",\n") + "\n" + indent + close;
}

// The document as its file holds it: JSON with two-space indents, a lap, a stop or a sector list on
// a line of its own, a line end at the end.
export function jsonOf(results) {
  return textOf(results, "") + "\n";
}
