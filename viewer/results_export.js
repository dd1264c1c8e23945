// Zolvarin live timing: the classification to take away, made in the browser from the document
// shown: a CSV file (UTF-8 with a byte order mark for spreadsheets, every field quoted, CRLF line
// ends, and a field that a spreadsheet would run as a formula led by an apostrophe: names are
// anyone's text) and a table for printing (print.css puts it alone on the page).
"use strict";

window.ZolvarinResults = (function () {
  const S = window.ZolvarinStory;
  const T = window.ZolvarinTiming;
  const say = S.say;
  const COLUMNS = ["pos", "slot", "driver", "vehicle", "class", "laps", "time", "best", "bestlap", "stops", "status"];
  const STATUS = {0: "results.status.running", 1: "results.status.finished", 2: "results.status.dnf",
    3: "results.status.dq"};
  const FORMULA_START = /^[=+\-@\t\r]/;
  const HOST_TEXTS = {driver: " driver", vehicle: " vehicle", class: " class"}; // kept apart from words

  const parts = {};
  const mark = window.ZolvarinStory.newMark();

  // "m:ss.sss", or "h:mm:ss.sss" from an hour on, of a time in thousandths.
  function duration(thousandths) {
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

  function timeOrGap(slot, race, car) {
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
  function rowsOf(shown, history) {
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
    return "\"" + text.replace(/"/g, "\"\"") + "\"";
  }

  function csvOf(rows) {
    const lines = [COLUMNS.map(function (column) {
      return say("results.col." + column);
    })].concat(rows).map(function (fields) {
      return fields.map(csvField).join(",");
    });
    return "\ufeff" + lines.join("\r\n") + "\r\n";
  }

  function fileName(shown) {
    const info = shown.info;
    const name = [info.TrackName || "session", T.sessionName(T.number(info.SessionID)), info.SessionStart || ""]
      .join(" ").replace(/[^A-Za-z0-9\u00c0-\uffff]+/g, "-").replace(/^-+|-+$/g, "");
    return name + ".csv";
  }

  function mount(grid) {
    const box = S.element("div", "story-panel results");
    box.id = "results";
    box.appendChild(S.element("h3", "", say("results.head")));
    parts.csv = S.element("a", "results-csv", say("results.csv"));
    parts.csv.id = "results-csv";
    parts.csv.href = "#";
    parts.csv.addEventListener("click", function () {
      build(true); // a classification still changing is taken as it is at this click
    });
    box.appendChild(parts.csv);
    const print = S.element("button", "results-print", say("results.print"));
    print.type = "button";
    print.addEventListener("click", function () {
      window.print();
    });
    box.appendChild(print);
    grid.appendChild(box);
    parts.sheet = S.element("section", "print-results");
    parts.sheet.id = "print-results";
    document.body.appendChild(parts.sheet);
  }

  function printTable(shown, rows) {
    const title = S.element("h1", "", say("results.print.title", {track: shown.info.TrackName || "",
      session: T.sessionName(T.number(shown.info.SessionID))}));
    const table = S.element("table");
    const head = S.element("tr");
    for (const column of COLUMNS) {
      head.appendChild(S.element("th", "res-" + column, say("results.col." + column)));
    }
    table.appendChild(S.element("thead")).appendChild(head);
    const body = table.appendChild(S.element("tbody"));
    for (const fields of rows) {
      const tr = S.element("tr");
      fields.forEach(function (field, i) {
        tr.appendChild(S.element("td", "res-" + COLUMNS[i] + (HOST_TEXTS[COLUMNS[i]] || ""), String(field)));
      });
      body.appendChild(tr);
    }
    parts.sheet.replaceChildren(title, table);
  }

  let context = null;

  // The file and the print table, made again only when what they show changed.
  function build(force) {
    const shown = context && context.shown;
    if (!shown || !shown.slots) {
      return;
    }
    const data = [shown.info.SessionTime, context.history ? context.history.lapLines : 0, shown.slots.length].join("|");
    const history = context.history ? context.history.sessionStart : "none"; // its arrival is drawn at once
    if (!S.due(mark, data, [shown.info.SessionStart, context.ended, history, force ? Date.now() : ""].join("|"))) {
      return;
    }
    const rows = rowsOf(shown, context.history);
    parts.csv.href = "data:text/csv;charset=utf-8," + encodeURIComponent(csvOf(rows));
    parts.csv.download = fileName(shown);
    printTable(shown, rows);
  }

  // While the race runs the file is made when asked for; once the leader has taken the flag (or the
  // session has ended) it is made at once, and no longer changes.
  function render(given) {
    context = given;
    const shown = given.shown;
    document.getElementById("results").hidden = !shown || !shown.slots;
    if (!shown || !shown.slots) {
      return;
    }
    const leader = T.byPlace(shown.slots)[0];
    if (given.ended || (leader && leader.FinishStatus !== "0") || T.number(shown.info.SessionState) === 8) {
      build(false);
    }
  }

  window.addEventListener("beforeprint", function () {
    build(true);
  });

  S.panel({name: "results", mount: mount, render: render});
  return {csvOf: csvOf, rowsOf: rowsOf};
})();
