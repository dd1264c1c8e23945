// Zolvarin live timing: each car's best lap as it stood through a timed session, from the race
// history's lap lines: the steps of the best-lap chart. A lap the host did not count
// (counted_laps.js) is passed over. No page access.

import {counted} from "./counted_laps.js";

// Map id -> the car's steps, each {et, best, lap}: the session time at which a lap counted that
// beat the car's own best so far, that best, and its lap number; cars with no counted lap are left
// out. bestLaps: Map id -> BestLap of the document, or null; timed: a practice, qualifying or warm-up.
export function bestLapSteps(history, bestLaps, timed) {
  const steps = new Map();
  history.cars.forEach(function (car, id) {
    const bestLap = bestLaps && bestLaps.has(id) ? bestLaps.get(id) : NaN;
    const own = [];
    let best = Infinity;
    for (let i = 0; i < car.count; i++) {
      const time = car.lapTimes[i];
      if (!counted(car, i, timed, bestLap) || !(time < best)) {
        continue;
      }
      best = time;
      own.push({et: car.times[i], best: time, lap: i + 1});
    }
    if (own.length > 0) {
      steps.set(id, own);
    }
  });
  return steps;
}
