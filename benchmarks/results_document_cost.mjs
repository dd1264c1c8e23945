// What the results document costs the page for a long race: a made-up race history of 128 cars
// (each lap's three timing lines, a stop every 30 laps, as benchmarks/history_memory.py makes it)
// read under Node, then the results document made of it and its JSON text, timed; and the
// history's heap, read after garbage collection.
// Usage: node --expose-gc benchmarks/results_document_cost.mjs [--laps 960] [--cars 128]
import {performance} from "node:perf_hooks";
import {create, takeLine} from "../viewer/race_history.js";
import {jsonOf, resultsDocument} from "../viewer/results_document.js";

const options = {laps: 960, cars: 128};
for (let i = 2; i < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, "")] = Number(process.argv[i + 1]);
}

function historyOf(cars, laps) {
  const history = create();
  takeLine(history, "<SessionStart>2027-01-01-12-00-00</SessionStart>");
  takeLine(history, "<Stream>");
  for (let lap = 1; lap <= laps; lap++) {
    for (let car = 0; car < cars; car++) {
      const end = 10 + lap * 90 + car * 0.5;
      const name = "Driver " + car + "(" + car + ")";
      for (const [point, at] of [[1, end - 60], [2, end - 30]]) {
        takeLine(history, "<Score et=\"" + at.toFixed(1) + "\">" + name + " lap=" + lap + " point=" + point + " t=" +
          (90 - (end - at)).toFixed(3) + " et=" + at.toFixed(3) + "</Score>");
      }
      takeLine(history, "<Score et=\"" + end.toFixed(1) + "\">" + name + " lap=" + lap + " point=0 t=90.000 et=" +
        end.toFixed(3) + "</Score>");
      if (lap % 30 === 0) {
        for (const [step, offset] of [["entered the pit lane", 5], ["stopped in the pit box", 20],
          ["left the pit box", 45], ["exited the pit lane", 60]]) {
          takeLine(history, "<Pit et=\"" + (end + offset).toFixed(1) + "\">" + name + " " + step + "</Pit>");
        }
      }
    }
  }
  return history;
}

function shownOf(cars, laps) {
  const slots = [];
  for (let car = 0; car < cars; car++) {
    slots.push({SlotID: String(car), Place: String(car + 1), DriverName: "Driver " + car, VehicleClass: "GT3",
      VehicleName: "Car #" + car, PitGroup: "Group 1", Laps: String(laps), BestLap: "90.000", BestS1: "30.000",
      BestS2: "60.000", GapTime: (car * 0.5).toFixed(3), GapLaps: "0", Pitstops: String(Math.floor(laps / 30)),
      Penalties: "0", FinishStatus: "1"});
  }
  return {info: {SessionID: "10", SessionStart: "2027-01-01-12-00-00", ServerStart: "2027-01-01-11-00-00",
    SessionTime: String(laps * 90 + 100), SessionEnd: "86400.0", MaxLaps: String(laps), SessionState: "8",
    TrackName: "Rivermoor Circuit", TrackLength: "3714.0"}, slots: slots};
}

function heapUsed() {
  if (global.gc) {
    global.gc();
    global.gc();
  }
  const used = process.memoryUsage();
  return used.heapUsed + used.arrayBuffers; // typed arrays keep their numbers outside the heap
}

const before = heapUsed();
const history = historyOf(options.cars, options.laps);
const after = heapUsed();
const shown = shownOf(options.cars, options.laps);
const times = [];
let text = "";
for (let round = 0; round < 5; round++) {
  const start = performance.now();
  text = jsonOf(resultsDocument(shown, history));
  times.push(performance.now() - start);
}
times.sort(function (a, b) {
  return a - b;
});
console.log("node %s, %d cars, %d laps", process.version, options.cars, options.laps);
console.log("the history: %s MB, %s bytes a lap and car%s", ((after - before) / 1e6).toFixed(1),
  ((after - before) / (options.cars * options.laps)).toFixed(0), global.gc ? "" : " (no --expose-gc: rough)");
console.log("the results document and its JSON: %s ms (median of 5, %s-%s), %s MB of text",
  times[2].toFixed(0), times[0].toFixed(0), times[4].toFixed(0), (Buffer.byteLength(text) / 1e6).toFixed(1));
