// Zolvarin live timing: each car's pit stops (the lap, the time in the pit lane and in the box) and
// its stints between them, the current one running to the car's laps, in a table by place. The box
// time comes from the stream's box lines, or from the PitState the page saw where a stream has none.
// A panel of story.js; the stops and stints are stints.js's.
import {element} from "./dom_update.js";
import {say} from "./say.js";
import {stintsOf} from "./stints.js";
import {due, newMark} from "./story_parts.js";

let box = null;
const mark = newMark();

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

function stopCell(stops) {
  const cell = element("td", "col-stops");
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
  box.hidden = !history;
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
  const rows = [];
  for (const id of context.order) {
    const car = history.cars.get(id);
    const shown = context.cars.get(id);
    if (!car) {
      continue;
    }
    const laps = Number.isFinite(shown.laps) ? shown.laps : car.count;
    const story = stintsOf(car, laps);
    const row = element("tr", "class-" + shown.classIndex + (shown.player ? " player" : ""));
    row.dataset.id = id;
    row.appendChild(element("td", "col-pos num", Number.isFinite(shown.place) ? String(shown.place) : ""));
    row.appendChild(element("td", "col-driver driver", shown.name));
    row.appendChild(stopCell(story.stops));
    row.appendChild(stintCell(story.stints, !shown.slot || shown.slot.FinishStatus === "0"));
    rows.push(row);
  }
  const body = document.getElementById("pit-rows");
  body.replaceChildren.apply(body, rows);
}


