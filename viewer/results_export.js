// Zolvarin live timing: the results to take away, made in the browser from the reads it is given
// (the document shown and its race history, live or of a kept session): the results document as
// JSON, the CSV file and a sheet for printing (print.css puts it alone on the page), all made of
// the one results document (results_document.js, results_table.js). A panel of story.js.
import {element, setHidden} from "./dom_update.js";
import {jsonOf, resultsDocument} from "./results_document.js";
import {csvOf, csvRows, fileName, PRINT_COLUMNS, printFacts, printRows} from "./results_table.js";
import {say} from "./say.js";
import {due, newMark} from "./story_parts.js";
import * as T from "./timing.js";

const HOST_TEXTS = {driver: " driver", vehicle: " vehicle", class: " class"}; // kept apart from words

const parts = {};
const mark = newMark();
// The JSON holds every lap: megabytes for a long race, more than a data address carries, so it is
// offered as a blob of its own, the one made before let go.
let jsonAddress = "";

export function mount(grid) {
  const box = element("div", "story-panel results");
  box.id = "results";
  box.appendChild(element("h3", "", say("results.head")));
  parts.csv = element("a", "results-csv", say("results.csv"));
  parts.csv.id = "results-csv";
  parts.csv.href = "#";
  parts.csv.addEventListener("click", function () {
    build(true); // a classification still changing is taken as it is at this click
  });
  box.appendChild(parts.csv);
  parts.json = element("a", "results-json", say("results.json"));
  parts.json.id = "results-json";
  parts.json.href = "#";
  parts.json.addEventListener("click", function () {
    build(true);
  });
  box.appendChild(parts.json);
  const print = element("button", "results-print", say("results.print"));
  print.type = "button";
  print.addEventListener("click", function () {
    window.print();
  });
  box.appendChild(print);
  grid.appendChild(box);
  parts.sheet = element("section", "print-results");
  parts.sheet.id = "print-results";
  document.body.appendChild(parts.sheet);
}

// The date and the fastest lap, the driver's name kept apart from the words as in the table.
function printLineOf(facts) {
  const line = element("p", "print-line");
  line.id = "print-line";
  if (facts.date) {
    line.appendChild(element("span", "print-date", facts.date));
    line.appendChild(document.createTextNode(" \u00b7 "));
  }
  if (!facts.fastest) {
    line.appendChild(element("span", "print-fastest", say("results.print.noFastest")));
    return line;
  }
  line.appendChild(element("span", "print-fastest", say("results.print.fastest") + ": "));
  line.appendChild(element("span", "driver", facts.fastest.driver));
  line.appendChild(element("span", "print-fastest-lap", ", " + say("results.print.onLap",
    {time: facts.fastest.time, lap: facts.fastest.lap})));
  return line;
}

function printTable(shown, results) {
  const title = element("h1", "", say("results.print.title", {track: shown.info.TrackName || "",
    session: T.sessionName(T.number(shown.info.SessionID))}));
  const line = printLineOf(printFacts(results));
  const table = element("table");
  const head = element("tr");
  for (const column of PRINT_COLUMNS) {
    head.appendChild(element("th", "res-" + column, say("results.col." + column)));
  }
  table.appendChild(element("thead")).appendChild(head);
  const body = table.appendChild(element("tbody"));
  for (const fields of printRows(results)) {
    const tr = element("tr");
    fields.forEach(function (field, i) {
      tr.appendChild(element("td", "res-" + PRINT_COLUMNS[i] + (HOST_TEXTS[PRINT_COLUMNS[i]] || ""), String(field)));
    });
    body.appendChild(tr);
  }
  parts.sheet.replaceChildren(title, line, table);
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
  if (!due(mark, data, [shown.info.SessionStart, context.ended, history, force ? Date.now() : ""].join("|"))) {
    return;
  }
  const results = resultsDocument(shown, context.history, {unfinished: context.unfinished === true});
  parts.csv.href = "data:text/csv;charset=utf-8," + encodeURIComponent(csvOf(csvRows(results)));
  parts.csv.download = fileName(shown, "csv");
  if (jsonAddress) {
    URL.revokeObjectURL(jsonAddress);
  }
  jsonAddress = URL.createObjectURL(new Blob([jsonOf(results)], {type: "application/json"}));
  parts.json.href = jsonAddress;
  parts.json.download = fileName(shown, "json");
  printTable(shown, results);
}

// While the race runs the file is made when asked for; once the leader has taken the flag (or the
// session has ended) it is made at once, and no longer changes.
export function render(given) {
  context = given;
  const shown = given.shown;
  setHidden(document.getElementById("results"), !shown || !shown.slots);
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


