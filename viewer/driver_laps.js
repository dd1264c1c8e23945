// Zolvarin live timing: the rules of a driver's lap table, from one car of the race history: each
// lap's time and sectors, whether the host counted it, the best of each sector and the best lap of
// the counted laps (counted_laps.js's rule), and the ideal lap (the best sectors added up). Times in
// whole thousandths, as the stream writes them, so that sums and comparisons are exact. No page access.

import {sectorsOf, thousandths, whyNotCounted} from "./counted_laps.js";

// The car's laps, first to last: {lap, time, sectors: [s1, s2, s3], counted, why}, times in
// thousandths (NaN where the stream has none), why as counted_laps.js gives it. timed: a practice,
// qualifying or warm-up; bestLap: the car's BestLap in the document at hand (seconds, NaN without one).
export function driverLaps(car, timed, bestLap) {
  const rows = [];
  for (let lap = 1; lap <= car.count; lap++) {
    const why = whyNotCounted(car, lap - 1, timed, bestLap);
    rows.push({lap: lap, time: thousandths(car.lapTimes[lap - 1]),
      sectors: sectorsOf(car.splits1[lap - 1], car.splits2[lap - 1], car.lapTimes[lap - 1]), counted: why === "",
      why: why});
  }
  return rows;
}

// The best of the counted laps: {lap, sectors: [lap of the best s1, s2, s3], ideal}, lap numbers
// 0 where no counted lap has one; the first lap to set a best holds it. ideal is the best sectors'
// sum in thousandths, NaN until every sector has a best.
export function bestOf(rows) {
  let bestLap = null;
  const bestSectors = [null, null, null];
  for (const row of rows) {
    if (!row.counted) {
      continue;
    }
    if (!bestLap || row.time < bestLap.time) {
      bestLap = row;
    }
    row.sectors.forEach(function (sector, i) {
      if (!bestSectors[i] || sector < bestSectors[i].sectors[i]) {
        bestSectors[i] = row;
      }
    });
  }
  const ideal = bestSectors.every(Boolean) ? bestSectors.reduce(function (sum, row, i) {
    return sum + row.sectors[i];
  }, 0) : NaN;
  return {lap: bestLap ? bestLap.lap : 0, sectors: bestSectors.map(function (row) {
    return row ? row.lap : 0;
  }), ideal: ideal};
}
