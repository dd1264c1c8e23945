// Zolvarin live timing: each car's pit stops (the lap, the time in the pit lane and in the box) and
// its stints between them, the current one running to the car's laps, in a table by place. The box
// time comes from the stream's box lines, or from the PitState the page saw where a stream has none.
"use strict";

window.ZolvarinPits = (function () {
  const S = window.ZolvarinStory;
  const say = S.say;
  let box = null;
  const mark = S.newMark();

  // A car's stops (visits the car entered the lane for) with their times, and its stints: laps
  // run from the start or the last exit to each entry, then to now ({current} for the open one).
  function stintsOf(car, laps) {
    const stops = car.pits.filter(function (visit) {
      return !Number.isNaN(visit.entered);
    }).map(function (visit) {
      const stopped = Number.isNaN(visit.stopped) ? visit.seenStop : visit.stopped;
      const left = Number.isNaN(visit.left) ? visit.seenLeave : visit.left;
      return {lap: visit.lap, lane: visit.exited - visit.entered, box: left - stopped,
        open: Number.isNaN(visit.exited)};
    });
    const stints = [];
    let from = 0;
    for (const stop of stops) {
      stints.push({laps: stop.lap - from, current: false});
      from = stop.lap;
    }
    const last = stops[stops.length - 1];
    if (!last || !last.open) {
      stints.push({laps: Math.max(0, laps - from), current: true});
    }
    return {stops: stops, stints: stints};
  }

  // The laps of a car's stint under way, or NaN while it is in the pits (for the tower).
  function currentStint(history, id, laps) {
    const car = history && history.cars.get(id);
    if (!car) {
      return NaN;
    }
    const stints = stintsOf(car, laps).stints;
    const last = stints[stints.length - 1];
    return last && last.current ? last.laps : NaN;
  }

  function seconds(value) {
    return Number.isFinite(value) ? say("pits.seconds", {value: value.toFixed(1)}) : "\u2013";
  }

  function mount(grid) {
    box = S.element("div", "story-panel pit-history");
    box.id = "pit-history";
    box.appendChild(S.element("h3", "", say("pits.head")));
    const table = S.element("table", "pit-table");
    const head = S.element("tr");
    for (const key of ["pits.col.pos", "pits.col.driver", "pits.col.stops", "pits.col.stints"]) {
      head.appendChild(S.element("th", key.replace("pits.col.", "col-"), say(key)));
    }
    table.appendChild(S.element("thead")).appendChild(head);
    const body = S.element("tbody");
    body.id = "pit-rows";
    table.appendChild(body);
    box.appendChild(table);
    grid.appendChild(box);
  }

  function stopCell(stops) {
    const cell = S.element("td", "col-stops");
    for (const stop of stops) {
      const item = S.element("span", "pit-stop" + (stop.open ? " open" : ""),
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
    const cell = S.element("td", "col-stints");
    cell.dataset.stints = stints.map(function (stint) {
      return stint.laps + (stint.current ? "*" : "");
    }).join(" ");
    for (const stint of stints) {
      const now = stint.current && running;
      cell.appendChild(S.element("span", "stint" + (now ? " current" : ""),
        now ? say("pits.stint.current", {laps: stint.laps}) : String(stint.laps)));
    }
    return cell;
  }

  function render(context) {
    const history = context.history;
    box.hidden = !history;
    if (!history) {
      return;
    }
    const data = [history.lapLines, history.pitLines, context.order.join(","), Array.from(context.cars.values(),
      function (car) {
        return car.laps;
      }).join(",")].join("|");
    if (!S.due(mark, data, history.sessionStart)) {
      return;
    }
    box.dataset.lastLap = context.state.section.querySelector("#story-state").dataset.lastLap || "";
    const rows = [];
    for (const id of context.order) {
      const car = history.cars.get(id);
      const shown = context.cars.get(id);
      if (!car) {
        continue;
      }
      const laps = Number.isFinite(shown.laps) ? shown.laps : car.count;
      const story = stintsOf(car, laps);
      const row = S.element("tr", "class-" + shown.classIndex + (shown.player ? " player" : ""));
      row.dataset.id = id;
      row.appendChild(S.element("td", "col-pos num", Number.isFinite(shown.place) ? String(shown.place) : ""));
      row.appendChild(S.element("td", "col-driver driver", shown.name));
      row.appendChild(stopCell(story.stops));
      row.appendChild(stintCell(story.stints, !shown.slot || shown.slot.FinishStatus === "0"));
      rows.push(row);
    }
    const body = document.getElementById("pit-rows");
    body.replaceChildren.apply(body, rows);
  }

  S.panel({name: "pits", mount: mount, render: render});
  return {stintsOf: stintsOf, currentStint: currentStint};
})();
