// Zolvarin live timing: the classification to take away, made in the browser from the document
// shown: a CSV file and a table for printing (print.css puts it alone on the page), their rows
// those of results_table.js. A panel of story.js.
import {element} from "./dom_update.js";
import {COLUMNS, csvOf, fileName, rowsOf} from "./results_table.js";
import {say} from "./say.js";
import {due, newMark} from "./story_parts.js";
import * as T from "./timing.js";

const HOST_TEXTS = {driver: " driver", vehicle: " vehicle", class: " class"}; // kept apart from words

const parts = {};
const mark = newMark();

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

function printTable(shown, rows) {
  const title = element("h1", "", say("results.print.title", {track: shown.info.TrackName || "",
    session: T.sessionName(T.number(shown.info.SessionID))}));
  const table = element("table");
  const head = element("tr");
  for (const column of COLUMNS) {
    head.appendChild(element("th", "res-" + column, say("results.col." + column)));
  }
  table.appendChild(element("thead")).appendChild(head);
  const body = table.appendChild(element("tbody"));
  for (const fields of rows) {
    const tr = element("tr");
    fields.forEach(function (field, i) {
      tr.appendChild(element("td", "res-" + COLUMNS[i] + (HOST_TEXTS[COLUMNS[i]] || ""), String(field)));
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
  if (!due(mark, data, [shown.info.SessionStart, context.ended, history, force ? Date.now() : ""].join("|"))) {
    return;
  }
  const rows = rowsOf(shown, context.history);
  parts.csv.href = "data:text/csv;charset=utf-8," + encodeURIComponent(csvOf(rows));
  parts.csv.download = fileName(shown);
  printTable(shown, rows);
}

// While the race runs the file is made when asked for; once the leader has taken the flag (or the
// session has ended) it is made at once, and no longer changes.
export function render(given) {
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


