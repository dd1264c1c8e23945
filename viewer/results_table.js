// Zolvarin live timing: the classification to take away, from the document shown and the race
// history: its rows, and the CSV file made of them (UTF-8 with a byte order mark for spreadsheets,
// every field quoted, CRLF line ends, and a field that a spreadsheet would run as a formula led by
// an apostrophe, and a text that could turn its neighbours' direction isolated: names are anyone's
// text). No page access: results_export.js offers it.
import {isolated, say} from "./say.js";
import * as T from "./timing.js";

export const COLUMNS = ["pos", "slot", "driver", "vehicle", "class", "laps", "time", "best", "bestlap", "stops",
  "status"];
const STATUS = {0: "results.status.running", 1: "results.status.finished", 2: "results.status.dnf",
  3: "results.status.dq"};
// A spreadsheet runs a field as a formula from its first sign past spaces and quotes, the full-width
// signs too.
const FORMULA_START = /^[\s"']*[=+\-@\uff1d\uff0b\uff0d\uff20]|^[\t\r]/;

// "m:ss.sss", or "h:mm:ss.sss" from an hour on, of a time in thousandths.
export function duration(thousandths) {
  const seconds = Math.floor(thousandths / 1000);
  const rest = String(thousandths % 1000).padStart(3, "0");
  const minutes = Math.floor(seconds / 60) % 60;
  const s = String(seconds % 60).padStart(2, "0");
  return seconds >= 3600 ? Math.floor(seconds / 3600) + ":" + String(minutes).padStart(2, "0") + ":" + s + "." + rest :
    Math.floor(seconds / 60) + ":" + s + "." + rest;
}

function thousandths(seconds) {
  return Math.round(seconds * 1000);
}

// The winner's race time: the sum of its lap times, when the history holds every one of them.
function raceTime(car, laps) {
  if (!car || car.count < laps || laps <= 0) {
    return "";
  }
  let total = 0;
  for (let i = 0; i < laps; i++) {
    if (!(car.lapTimes[i] > 0)) {
      return "";
    }
    total += thousandths(car.lapTimes[i]);
  }
  return duration(total);
}

// The lap a car's best lap was: the first of its laps with that time to the thousandth.
function bestLapNumber(car, best) {
  if (!car || !(best > 0)) {
    return "";
  }
  for (let i = 0; i < car.count; i++) {
    if (thousandths(car.lapTimes[i]) === thousandths(best)) {
      return String(i + 1);
    }
  }
  return "";
}

function seconds(value) {
  return Number.isFinite(value) ? value.toFixed(3) : T.DASH;
}

// A retired or disqualified car's status word stands in its gap's place, as in the tower.
function timeOrGap(slot, race, car) {
  const status = T.number(slot.FinishStatus);
  if (status === 2 || status === 3) {
    return say(STATUS[status]);
  }
  const place = T.number(slot.Place);
  const best = T.number(slot.BestLap);
  if (!race) {
    return !(best > 0) ? "" : place === 1 ? duration(thousandths(best)) : seconds(T.number(slot.GapTime));
  }
  if (place === 1) {
    return raceTime(car, T.number(slot.Laps));
  }
  const down = T.number(slot.GapLaps);
  return down > 0 ? say("results.lapsDown", {n: down}) : seconds(T.number(slot.GapTime));
}

// The classification's rows, by place, each a list of fields in COLUMNS order.
export function rowsOf(shown, history) {
  const race = T.isRace(shown.info);
  return T.byPlace(shown.slots).map(function (slot) {
    const car = history ? history.cars.get(slot.SlotID) : null;
    const best = T.number(slot.BestLap);
    return [slot.Place, slot.SlotID, slot.DriverName, slot.VehicleName, slot.VehicleClass, slot.Laps,
      timeOrGap(slot, race, car), best > 0 ? duration(thousandths(best)) : "", bestLapNumber(car, best),
      slot.Pitstops, say(STATUS[T.number(slot.FinishStatus)] || "results.status.running")];
  });
}

function csvField(value) {
  let text = String(value === undefined ? "" : value);
  if (FORMULA_START.test(text)) {
    text = "'" + text;
  }
  text = isolated(text);
  return "\"" + text.replace(/"/g, "\"\"") + "\"";
}

export function csvOf(rows) {
  const lines = [COLUMNS.map(function (column) {
    return say("results.col." + column);
  })].concat(rows).map(function (fields) {
    return fields.map(csvField).join(",");
  });
  return "\ufeff" + lines.join("\r\n") + "\r\n";
}

export function fileName(shown) {
  const info = shown.info;
  const name = [info.TrackName || "session", T.sessionName(T.number(info.SessionID)), info.SessionStart || ""]
    .join(" ").replace(/[^A-Za-z0-9\u00c0-\uffff]+/g, "-").replace(/^-+|-+$/g, "");
  return name + ".csv";
}
