// Zolvarin live timing: a car's pit stops and its stints between them, from the race history
// (race_history.js): the stint under way runs to the car's laps, and there is none while the car is
// in the pits (its last stop still open). No page access.

// A car's stops (visits the car entered the lane for) with their times, and its stints: laps
// run from the start or the last exit to each entry, then to now ({current} for the open one).
export function stintsOf(car, laps) {
  const stops = car.pits.filter(function (visit) {
    return !Number.isNaN(visit.entered);
  }).map(function (visit) {
    const stopped = Number.isNaN(visit.stopped) ? visit.seenStop : visit.stopped;
    const left = Number.isNaN(visit.left) ? visit.seenLeave : visit.left;
    return {lap: visit.lap, lane: visit.exited - visit.entered, box: left - stopped,
      open: Number.isNaN(visit.exited)};
  });
  // A run out of the garage (practice, qualifying) is no stop: the car left its box without
  // having entered the lane. While it is leaving the lane there is no stint under way.
  const runs = car.pits.filter(function (visit) {
    return Number.isNaN(visit.entered) && !Number.isNaN(visit.left);
  }).map(function (visit) {
    return {lap: visit.lap, lane: visit.exited - visit.left, open: Number.isNaN(visit.exited)};
  });
  const stints = [];
  let from = 0;
  for (const stop of stops) {
    stints.push({laps: stop.lap - from, current: false});
    from = stop.lap;
  }
  const last = stops[stops.length - 1];
  const leaving = runs.length > 0 && runs[runs.length - 1].open;
  if ((!last || !last.open) && !leaving) {
    stints.push({laps: Math.max(0, laps - from), current: true});
  }
  return {stops: stops, runs: runs, stints: stints};
}

// The laps of a car's stint under way, or NaN while it is in the pits (for the tower): the stint
// stintsOf ends with, found in one pass over the visits, since the tower asks for each car at
// every poll.
export function currentStint(history, id, laps) {
  const car = history && history.cars.get(id);
  if (!car) {
    return NaN;
  }
  let from = 0;
  let stopOpen = false;
  let leaving = false;
  for (const visit of car.pits) {
    if (!Number.isNaN(visit.entered)) {
      from = visit.lap;
      stopOpen = Number.isNaN(visit.exited);
    } else if (!Number.isNaN(visit.left)) {
      leaving = Number.isNaN(visit.exited);
    }
  }
  return stopOpen || leaving ? NaN : Math.max(0, laps - from);
}
