// Zolvarin live timing: every lap of one driver with its sectors, the laps the host did not count
// dimmed with the reason, the driver's best sectors and best lap marked as the tower marks a
// driver's best, and the ideal lap. A panel of story.js, drawn from the history it is handed (the
// running session's or a kept one's); the driver is the one chosen (a select of the drivers by
// name here, or a chart), else the first of the order. The rules are driver_laps.js's.
import {element} from "./dom_update.js";
import {bestOf, driverLaps} from "./driver_laps.js";
import {say} from "./say.js";
import {due, newMark, sayInto} from "./story_parts.js";
import * as T from "./timing.js";

let box = null;
const mark = newMark();
const drawn = {options: ""};

function time(thousandths) {
  return T.lapTime(Number.isFinite(thousandths) ? thousandths / 1000 : NaN);
}

export function mount(grid, actions) {
  box = element("div", "story-panel lap-table-panel");
  box.id = "lap-table";
  box.appendChild(element("h3", "", say("laps.head")));
  const label = element("label", "lap-table-driver", say("laps.driver"));
  const select = element("select");
  select.id = "lap-table-driver";
  select.addEventListener("change", function () {
    actions.choose(select.value);
  });
  label.appendChild(select);
  box.appendChild(label);
  const ideal = element("p", "lap-table-ideal");
  ideal.id = "lap-table-ideal";
  box.appendChild(ideal);
  const table = element("table", "lap-table");
  const head = element("tr");
  for (const key of ["laps.col.lap", "laps.col.time", "laps.col.s1", "laps.col.s2", "laps.col.s3", "laps.col.note"]) {
    const numeric = key !== "laps.col.note";
    head.appendChild(element("th", key.replace("laps.col.", "col-") + (numeric ? " num" : ""), say(key)));
  }
  table.appendChild(element("thead")).appendChild(head);
  const body = element("tbody");
  body.id = "lap-rows";
  table.appendChild(body);
  box.appendChild(table);
  grid.appendChild(box);
}

// The shown driver: the chosen one where the history has it, else the first of the order.
function shownId(context) {
  const chosen = context.state.chosen;
  const ids = context.order.filter(function (id) {
    return context.history.cars.has(id);
  });
  return ids.find(function (id) {
    return context.cars.get(id).name === chosen;
  }) || ids[0] || "";
}

// The select's drivers by name, made again only when the drivers or the shown one change (the
// order by place changes at most polls of a big field; a list by name stays put while one looks).
function renderOptions(context, id) {
  const select = document.getElementById("lap-table-driver");
  const drivers = context.order.filter(function (other) {
    return context.history.cars.has(other);
  }).map(function (other) {
    return {id: other, name: context.cars.get(other).name};
  }).sort(function (a, b) {
    return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
  });
  const key = drivers.map(function (driver) {
    return driver.id + "\u0000" + driver.name;
  }).join("\u0001") + "\u0002" + id;
  if (drawn.options === key) {
    return;
  }
  drawn.options = key;
  select.replaceChildren.apply(select, drivers.map(function (driver) {
    const option = element("option", "driver", driver.name);
    option.value = driver.name;
    option.dir = "auto";
    option.selected = driver.id === id;
    return option;
  }));
}

function lapRow(row, best) {
  const tr = element("tr", row.counted ? "" : "uncounted");
  tr.dataset.lap = String(row.lap);
  tr.dataset.why = row.why;
  const cells = [String(row.lap), time(row.time)].concat(row.sectors.map(time));
  const marked = [false, row.counted && row.lap === best.lap].concat(best.sectors.map(function (lap) {
    return row.counted && row.lap === lap;
  }));
  const names = ["col-lap num", "col-time num", "col-s1 num", "col-s2 num", "col-s3 num"];
  cells.forEach(function (text, i) {
    tr.appendChild(element("td", names[i] + (marked[i] ? " personal-best" : row.counted ? "" : " uncounted"), text));
  });
  tr.appendChild(element("td", "col-note" + (row.counted ? "" : " uncounted"), row.why ? say("laps.why." + row.why) : ""));
  if (row.counted && row.lap === best.lap) {
    tr.classList.add("best-lap");
  }
  return tr;
}

function renderIdeal(best, rows, name) {
  const ideal = document.getElementById("lap-table-ideal");
  ideal.dataset.ideal = Number.isFinite(best.ideal) ? time(best.ideal) : "";
  if (rows.length === 0) {
    sayInto(ideal, "laps.none", {name: name}, {name: "driver"});
  } else if (!Number.isFinite(best.ideal)) {
    sayInto(ideal, "laps.noIdeal", {name: name}, {name: "driver"});
  } else {
    const bestRow = rows[best.lap - 1];
    sayInto(ideal, "laps.ideal", {name: name, ideal: time(best.ideal), best: time(bestRow.time), lap: best.lap},
      {name: "driver"});
  }
}

export function render(context) {
  const history = context.history;
  box.hidden = !history || history.lapLines === 0;
  if (box.hidden) {
    return;
  }
  const id = shownId(context);
  const car = history.cars.get(id);
  const shown = context.cars.get(id);
  const timed = Boolean(context.shown) && !T.isRace(context.shown.info);
  const bestLap = shown && shown.slot ? T.number(shown.slot.BestLap) : NaN;
  const view = [history.sessionStart, id, timed, bestLap].join("|");
  renderOptions(context, id);
  if (!car || !due(mark, [car.count, car.pits.length].join("|"), view)) {
    return;
  }
  const rows = driverLaps(car, timed, bestLap);
  const best = bestOf(rows);
  box.dataset.id = id;
  renderIdeal(best, rows, shown.name);
  const body = document.getElementById("lap-rows");
  body.replaceChildren.apply(body, rows.map(function (row) {
    return lapRow(row, best);
  }));
}
