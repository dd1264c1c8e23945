// Zolvarin live timing: the race story below the tower: its frame and state line, and the panels
// (lap chart, pit history, race control, results, a driver's laps), drawn from what the page's owner (live.js)
// hands it: the history that tells the shown session's story, the documents, and the viewer's
// choices. It keeps its own nodes only; a panel's click asks the owner through context's actions.
import {element, setData, setText} from "./dom_update.js";
import * as driverLapTable from "./driver_lap_table.js";
import * as bestLapChart from "./best_lap_chart.js";
import * as lapChart from "./lap_chart.js";
import * as pitHistory from "./pit_history.js";
import {lastLapTime, stopCount, storyCars, tableOf} from "./race_story.js";
import * as raceControl from "./race_control.js";
import * as results from "./results_export.js";
import {say} from "./say.js";
import * as T from "./timing.js";

const PANELS = [lapChart, bestLapChart, pitHistory, raceControl, results, driverLapTable]; // each {mount(grid, actions), render(context)}

let section = null;

// The story's frame after the page's main part, once; actions are the owner's {rerender, choose,
// setFilters, setGapToChosen}.
export function mountStory(actions) {
  section = element("section", "story");
  section.id = "story";
  const head = element("h2", "story-head", say("story.head"));
  head.id = "story-head";
  section.appendChild(head);
  const line = element("div", "story-state", say("story.waiting"));
  line.id = "story-state";
  section.appendChild(line);
  const grid = element("div", "story-panels");
  section.appendChild(grid);
  const main = document.querySelector("main");
  main.parentNode.insertBefore(section, main.nextSibling);
  for (const panel of PANELS) {
    panel.mount(grid, actions);
  }
}

function renderState(history, ended, error) {
  const line = document.getElementById("story-state");
  let text;
  if (!history) {
    text = ended ? say("story.notKept") : error ? say("story.readFailed", {message: error}) : say("story.waiting");
  } else if (history.lapLines === 0) {
    // before the first lap a stream has none: a state of the race, not a fault
    text = say(ended ? "story.noLapsEnded" : "story.noLaps");
  } else {
    let cars = 0;
    history.cars.forEach(function (car) {
      cars += car.count > 0 ? 1 : 0;
    });
    text = say(ended ? "story.stateEnded" : "story.state", {laps: history.lapLines, cars: cars, stops: stopCount(history)});
    if (error && !ended) {
      text = say("story.readFailedKept", {state: text, message: error});
    }
  }
  const lastLap = history && history.lapLines > 0 ? lastLapTime(history).toFixed(3) : "";
  setText(line, text);
  setData(line, "laps", history ? String(history.lapLines) : "0");
  setData(line, "lastLap", lastLap);
  setData(line, "session", history ? history.sessionStart : "");
  return lastLap;
}

// Draws the story: story is {history, doc, shown, ended, unfinished (a kept session that never
// ended), error, choices: {chosen, gapToChosen, filters}}, actions the owner's.
export function renderStory(story, actions) {
  if (!section) {
    return;
  }
  // A race's story, or a timed session's (whose order is by best lap, not by the road).
  const race = !story.shown || T.isRace(story.shown.info);
  setText(document.getElementById("story-head"), say(race ? "story.head" : "story.head.timed"));
  const lastLap = renderState(story.history, story.ended, story.error);
  const table = tableOf(story.history);
  const cars = storyCars(story.history, story.shown, table);
  const context = {history: story.history, shown: story.shown, doc: story.doc, ended: story.ended,
    unfinished: story.unfinished === true,
    state: story.choices, table: table, cars: cars.cars, order: cars.order, lastLap: lastLap,
    rerender: actions.rerender, choose: actions.choose, setFilters: actions.setFilters,
    setGapToChosen: actions.setGapToChosen};
  for (const panel of PANELS) {
    panel.render(context);
  }
}
