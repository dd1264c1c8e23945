// Zolvarin live timing: each car's pit stops (the lap, the time in the pit lane and in the box) and
// its stints between them, the current one running to the car's laps, in a table by place. The box
// time comes from the stream's box lines, or from the PitState the page saw where a stream has none.
// A panel of story.js; the stops and stints are stints.js's.
import {element, rowKeeper, setHidden} from "./dom_update.js";
import {say} from "./say.js";
import {stintsOf} from "./stints.js";
import {due, newMark} from "./story_parts.js";

let box = null;
let rows = null; // the table's rows, kept per car and filled anew only when what it shows changed
const mark = newMark();
const NO_LINES = {count: 0, pits: []};

function seconds(value) {
  return Number.isFinite(value) ? say("pits.seconds", {value: value.toFixed(1)}) : "\u2013";
}

export function mount(grid) {
  box = element("div", "story-panel pit-history");
  box.id = "pit-history";
  box.appendChild(element("h3", "", say("pits.head")));
  const table = element("table", "pit-table");
  const head = element("tr");
  for (const key of ["pits.col.pos", "pits.col.driver", "pits.col.stops", "pits.col.stints"]) {
    head.appendChild(element("th", key.replace("pits.col.", "col-"), say(key)));
  }
  table.appendChild(element("thead")).appendChild(head);
  const body = element("tbody");
  body.id = "pit-rows";
  table.appendChild(body);
  box.appendChild(table);
  grid.appendChild(box);
}

// A run out of the garage: the lap it began, and the time from the box to the lane's end.
function runItem(run) {
  const item = element("span", "pit-run" + (run.open ? " open" : ""), run.open ? say("pits.run.open", {lap: run.lap}) :
    say("pits.run", {lap: run.lap, lane: seconds(run.lane)}));
  item.dataset.lap = String(run.lap);
  item.dataset.lane = Number.isFinite(run.lane) ? run.lane.toFixed(1) : "";
  return item;
}

function stopCell(stops, runs) {
  const cell = element("td", "col-stops");
  for (const run of runs) {
    cell.appendChild(runItem(run));
  }
  for (const stop of stops) {
    const item = element("span", "pit-stop" + (stop.open ? " open" : ""),
      stop.open ? say("pits.stop.open", {lap: stop.lap}) :
        say("pits.stop", {lap: stop.lap, lane: seconds(stop.lane), box: seconds(stop.box)}));
    item.dataset.lap = String(stop.lap);
    item.dataset.lane = Number.isFinite(stop.lane) ? stop.lane.toFixed(1) : "";
    item.dataset.box = Number.isFinite(stop.box) ? stop.box.toFixed(1) : "";
    cell.appendChild(item);
  }
  return cell;
}

// The stint under way says "now" while the car runs; after its flag it is just its last.
function stintCell(stints, running) {
  const cell = element("td", "col-stints");
  cell.dataset.stints = stints.map(function (stint) {
    return stint.laps + (stint.current ? "*" : "");
  }).join(" ");
  for (const stint of stints) {
    const now = stint.current && running;
    cell.appendChild(element("span", "stint" + (now ? " current" : ""),
      now ? say("pits.stint.current", {laps: stint.laps}) : String(stint.laps)));
  }
  return cell;
}

export function render(context) {
  const history = context.history;
  setHidden(box, !history);
  if (!history) {
    return;
  }
  const data = [history.lapLines, history.pitLines, context.order.join(","), Array.from(context.cars.values(),
    function (car) {
      return car.laps;
    }).join(",")].join("|");
  if (!due(mark, data, history.sessionStart)) {
    return;
  }
  box.dataset.lastLap = context.lastLap;
  rows = rows || rowKeeper(document.getElementById("pit-rows"));
  rows(context.order.map(function (id) {
    const car = history.cars.get(id) || NO_LINES; // a car of the document the stream has not named yet
    const shown = context.cars.get(id);
    const laps = Number.isFinite(shown.laps) ? shown.laps : car.count;
    const story = stintsOf(car, laps);
    if (car === NO_LINES && shown.slot && shown.slot.InPits === "1") {
      story.stints = []; // still in its garage
    }
    const place = Number.isFinite(shown.place) ? String(shown.place) : "";
    const running = !shown.slot || shown.slot.FinishStatus === "0";
    return {key: id, className: "class-" + shown.classIndex + (shown.player ? " player" : ""),
      signature: JSON.stringify([place, shown.name, story, running]), fill: function (row) {
        row.dataset.id = id;
        row.appendChild(element("td", "col-pos num", place));
        row.appendChild(element("td", "col-driver driver", shown.name));
        row.appendChild(stopCell(story.stops, story.runs));
        row.appendChild(stintCell(story.stints, running));
      }};
  }));
}


