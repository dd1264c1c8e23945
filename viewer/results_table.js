// Zolvarin live timing: the classification to take away, from the results document
// (results_document.js): the CSV file, one kind of value a column under the document's own field
// names (times in seconds with a point, as the JSON has them; UTF-8 with a byte order mark for
// spreadsheets, every field quoted, CRLF line ends, a host text that a spreadsheet would run as a
// formula led by an apostrophe, and one that could turn its neighbours' direction isolated: names
// are anyone's text), and the rows of the print sheet in the page's words. No page access:
// results_export.js offers them.
import {isolated, say} from "./say.js";
import * as T from "./timing.js";

// The car fields of the results document, in their order; the internal slotId and the lists are
// left out.
export const CSV_COLUMNS = ["position", "classPosition", "class", "grid", "carNumber", "driver", "team", "vehicle",
  "pitGroup", "laps", "totalTime", "gapToWinner", "lapsBehind", "bestLap", "bestLapNumber", "stops", "penalties",
  "status"];
const TIMES = new Set(["totalTime", "gapToWinner", "bestLap"]);

export const PRINT_COLUMNS = ["pos", "classpos", "driver", "vehicle", "class", "laps", "time", "best", "bestlap",
  "stops", "status"];
const STATUS_WORDS = {running: "results.status.running", finished: "results.status.finished",
  dnf: "results.status.dnf", dq: "results.status.dq", unknown: "results.status.unknown"};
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

function lapText(seconds) {
  return seconds === null ? "" : duration(Math.round(seconds * 1000));
}

// A field of the CSV: empty for what the document does not give, a time with its three decimals,
// a whole number as it is, a text as the document holds it.
function csvValue(column, value) {
  if (value === null || value === undefined) {
    return "";
  }
  return TIMES.has(column) && typeof value === "number" ? value.toFixed(3) : value;
}

export function csvRows(results) {
  return results.cars.map(function (car) {
    return CSV_COLUMNS.map(function (column) {
      return csvValue(column, car[column]);
    });
  });
}

// Only a text can run as a formula: the numbers the document gives (a negative one too) stay numbers.
function csvField(value) {
  let text = value === undefined || value === null ? "" : String(value);
  if (typeof value === "string" && FORMULA_START.test(text)) {
    text = "'" + text;
  }
  text = typeof value === "string" ? isolated(text) : text;
  return "\"" + text.replace(/"/g, "\"\"") + "\"";
}

export function csvOf(rows) {
  const lines = [CSV_COLUMNS].concat(rows).map(function (fields) {
    return fields.map(csvField).join(",");
  });
  return "\ufeff" + lines.join("\r\n") + "\r\n";
}

// A retired or disqualified car's status word stands in its gap's place, as in the tower; in a
// race the winner has its race time, in a timed session the fastest its best lap.
function timeOrGap(car, race) {
  if (car.status === "dnf" || car.status === "dq") {
    return say(STATUS_WORDS[car.status]);
  }
  const gap = car.gapToWinner === null ? T.DASH : car.gapToWinner.toFixed(3);
  if (!race) {
    return car.bestLap === null ? "" : car.position === 1 ? lapText(car.bestLap) : gap;
  }
  if (car.position === 1) {
    return lapText(car.totalTime);
  }
  return car.lapsBehind > 0 ? say("results.lapsDown", {n: car.lapsBehind}) : gap;
}

// The print sheet's rows, each a list of fields in PRINT_COLUMNS order.
export function printRows(results) {
  const race = results.session.type === "race";
  return results.cars.map(function (car) {
    return [car.position, car.classPosition, car.driver, car.vehicle, car.class, car.laps, timeOrGap(car, race),
      lapText(car.bestLap), car.bestLapNumber === null ? "" : car.bestLapNumber, car.stops,
      say(STATUS_WORDS[car.status])];
  });
}

// What the print sheet says under its title: the session's date (its local start, to the minute)
// and its fastest lap, the lap's time in the page's form.
export function printFacts(results) {
  const start = results.session.start;
  const fastest = results.fastestLap;
  return {date: start ? start.replace("T", " ").slice(0, 16) : "",
    fastest: fastest ? {driver: fastest.driver, time: lapText(fastest.time), lap: fastest.lap} : null};
}

// The file's name, of letters and digits of track, session and start, and the kind's ending.
export function fileName(shown, ending) {
  const info = shown.info;
  const name = [info.TrackName || "session", T.sessionName(T.number(info.SessionID)), info.SessionStart || ""]
    .join(" ").replace(/[^A-Za-z0-9\u00c0-\uffff]+/g, "-").replace(/^-+|-+$/g, "");
  return name + "." + (ending || "csv");
}
