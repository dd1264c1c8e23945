// Zolvarin live timing: the timing tower and the broadcast tower overlay, drawn from one scoring
// document: a row per car in place order, in one class (?class=NAME) or grouped by class
// (?group=class), with places, gaps and intervals within the class where the view is a class's.
"use strict";

window.ZolvarinTower = (function () {
  const T = window.ZolvarinTiming;
  const say = window.ZolvarinWords.say;

  // PitState 1 to 4 and FinishStatus 1 to 3 have words of their own.
  function pitText(slot) {
    const state = T.number(slot.PitState);
    return state >= 1 && state <= 4 ? say("pit." + state) : slot.InPits === "1" ? say("pit.lane") : "";
  }

  function finishText(slot) {
    const status = T.number(slot.FinishStatus);
    return status >= 1 && status <= 3 ? say("finish." + status) : "";
  }

  function $(id) {
    return document.getElementById(id);
  }

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) {
      node.className = className;
    }
    if (text !== undefined) {
      node.textContent = text;
    }
    return node;
  }

  function placesGained(slot, grid) {
    const start = grid ? grid[slot.SlotSID] : undefined;
    if (start === undefined) {
      return "";
    }
    const gained = start - T.number(slot.Place);
    return gained > 0 ? "+" + gained : String(gained);
  }

  // A last lap is marked only when it is a best: timing screens leave the slower ones plain.
  function lastLapColour(last, sessionBest, best) {
    const colour = T.timingColour(last, sessionBest, best);
    return colour === "slower" ? "" : colour;
  }

  // Cells as [column, className, text]; the column names the CSS that hides it on small screens.
  function cellsOf(slot, context, relative) {
    const own = context.standings.perSlot.get(slot.SlotID);
    const place = T.number(slot.Place);
    const first = relative ? own.place === 1 : place === 1;
    const gap = relative ? own.gap : {laps: T.number(slot.GapLaps), time: T.number(slot.GapTime)};
    const interval = relative ? own.interval : {laps: T.number(slot.IntLaps), time: T.number(slot.IntTime)};
    const gapText = first ? say("tower.leader") : T.behind(gap.laps, gap.time);
    const intervalText = first ? "" : T.behind(interval.laps, interval.time);
    const best = T.number(slot.BestLap);
    const last = T.number(slot.LastLap);
    const classBest = context.standings.classes.get(slot.VehicleClass).bestLap;
    const speed = T.number(slot.VehicleSpeed);
    const penalties = T.number(slot.Penalties);
    const cells = [
      ["pos", "num pos", slot.Place],
      ["pic", "num", String(own.place)],
      ["driver", "driver", slot.DriverName],
      ["class", "class", slot.VehicleClass],
      ["vehicle", "vehicle", slot.VehicleName],
      ["laps", "num", slot.Laps],
      ["gap", "num", gapText],
      ["int", "num", intervalText],
      ["gapint", "num gapint", intervalText ? gapText + " / " + intervalText : gapText],
      ["last", "num " + lastLapColour(last, context.sessionBest, best), T.lapTime(last)],
      ["best", "num" + (best > 0 && best === context.sessionBest ? " session-best" :
        best > 0 && best === classBest ? " class-best" : ""), T.lapTime(best)],
    ];
    T.sectorCells(slot, context.bestSectors).forEach(function (sector, i) {
      cells.push(["sector", "num sector-time " + sector.colour + (sector.live ? " live" : ""), sector.text,
        "s" + (i + 1)]);
    });
    return cells.concat([
      ["speed", "num", slot.VehicleSpeed === undefined ? "" :
        Number.isFinite(speed) ? say("tower.speed", {value: Math.round(speed * 3.6)}) : T.DASH],
      ["pen", "num pen", penalties > 0 ? String(penalties) : ""],
      ["pit", "pit", pitText(slot)],
      ["stops", "num", slot.Pitstops],
      ["status", "finish", finishText(slot)],
      ["gained", "num gained", placesGained(slot, context.grid)],
    ]);
  }

  function row(slot, context, relative) {
    const tr = element("tr", "class-" + context.classIndex(slot.VehicleClass));
    for (const [column, className, text] of cellsOf(slot, context, relative)) {
      const td = element("td", "col-" + column + " " + className, text);
      tr.appendChild(td);
    }
    if (slot.InPits === "1") {
      tr.classList.add("in-pits");
    }
    if (slot.Control === "0") {
      tr.classList.add("player");
    }
    return tr;
  }

  function groupHead(entry, columns, context) {
    const tr = element("tr", "group-head class-" + context.classIndex(entry.name));
    const th = element("th", "", "");
    th.colSpan = columns;
    th.appendChild(element("span", "group-name", entry.name));
    th.appendChild(element("span", "group-facts", say("tower.cars", {n: entry.cars.length}) +
      (entry.bestLap > 0 ? say("tower.classBest", {time: T.lapTime(entry.bestLap)}) : "")));
    if (entry.bestLap > 0) {
      th.appendChild(element("span", "group-best-driver", entry.bestDriver));
    }
    tr.appendChild(th);
    return tr;
  }

  // What a drawing needs: the document's slots in place order, the standings within each class, the
  // bests, and what the page passes (options): the view the address chose, the class colour index
  // of a class name, and the grid the page saw (SlotSID to starting place) or null.
  function towerContext(info, slots, options) {
    const ordered = T.byPlace(slots);
    const bests = ordered.map(function (slot) {
      return T.number(slot.BestLap);
    }).filter(function (best) {
      return best > 0;
    });
    return {
      info: info,
      ordered: ordered,
      standings: T.classStandings(info, ordered),
      sessionBest: bests.length > 0 ? Math.min.apply(null, bests) : NaN,
      bestSectors: T.sessionBestSectors(ordered),
      view: options.view,
      classIndex: options.classIndex,
      grid: options.grid,
    };
  }

  function renderClassBar(context) {
    const view = context.view;
    const bar = $("class-bar");
    const names = T.classesInOrder(context.ordered);
    bar.hidden = names.length < 2 && !view.classFilter;
    const links = [[say("tower.all"), "", !view.classFilter && !view.grouped],
      [say("tower.byClass"), "?group=class", view.grouped]];
    for (const name of names) {
      links.push([name, "?class=" + encodeURIComponent(name), view.classFilter === name]);
    }
    bar.replaceChildren.apply(bar, links.map(function ([text, href, current]) {
      const link = element("a", current ? "current" : "", text);
      link.href = href || window.location.pathname;
      return link;
    }));
  }

  function renderTower(info, slots, options) {
    const context = towerContext(info, slots, options);
    const view = context.view;
    renderClassBar(context);
    const body = $("tower-rows");
    const columns = $("tower").tHead.rows[0].cells.length;
    const rows = [];
    if (view.classFilter !== null) {
      for (const slot of context.ordered) {
        if (slot.VehicleClass === view.classFilter) {
          rows.push(row(slot, context, true));
        }
      }
    } else if (view.grouped) {
      for (const entry of context.standings.classes.values()) {
        rows.push(groupHead(entry, columns, context));
        for (const slot of entry.cars) {
          rows.push(row(slot, context, true));
        }
      }
    } else {
      for (const slot of context.ordered) {
        rows.push(row(slot, context, false));
      }
    }
    body.replaceChildren.apply(body, rows);
    return context;
  }

  function overlayRow(slot, context, relative) {
    const own = context.standings.perSlot.get(slot.SlotID);
    const first = relative ? own.place === 1 : T.number(slot.Place) === 1;
    let value;
    if (context.view.showInterval) {
      value = relative ? own.interval : {laps: T.number(slot.IntLaps), time: T.number(slot.IntTime)};
    } else {
      value = relative ? own.gap : {laps: T.number(slot.GapLaps), time: T.number(slot.GapTime)};
    }
    const tr = element("tr", "class-" + context.classIndex(slot.VehicleClass) +
      (slot.InPits === "1" ? " in-pits" : ""));
    tr.appendChild(element("td", "num pos", relative ? String(own.place) : slot.Place));
    tr.appendChild(element("td", "bar", ""));
    tr.appendChild(element("td", "driver", slot.DriverName));
    tr.appendChild(element("td", "num value", first ? say("tower.leader") :
      slot.InPits === "1" ? say("overlay.pit") : T.behind(value.laps, value.time)));
    return tr;
  }

  function renderOverlayTower(info, slots, options) {
    const context = towerContext(info, slots, options);
    const view = context.view;
    const rows = [];
    if (view.grouped) {
      for (const entry of context.standings.classes.values()) {
        const head = element("tr", "group-head class-" + context.classIndex(entry.name));
        const th = element("th", "", entry.name);
        th.colSpan = 4;
        head.appendChild(th);
        rows.push(head);
        for (const slot of entry.cars.slice(0, view.rows)) {
          rows.push(overlayRow(slot, context, true));
        }
      }
    } else {
      for (const slot of context.ordered.slice(0, view.rows)) {
        rows.push(overlayRow(slot, context, false));
      }
    }
    const body = $("overlay-rows");
    body.replaceChildren.apply(body, rows);
    $("overlay-head").textContent = T.sessionName(T.number(info.SessionID)) + "  " +
      T.remainingText(info, context.ordered.length > 0 ? T.number(context.ordered[0].Laps) : 0);
    scaleOverlay(rows.length + 1);
  }

  // The tower fills the browser source's height: one row per line, the text scaled to the row.
  function scaleOverlay(lines) {
    const height = Math.max(1, window.innerHeight) / Math.max(1, lines);
    const font = Math.min(height * 0.52, Math.max(1, window.innerWidth) / 20);
    document.documentElement.style.setProperty("--overlay-row", height.toFixed(2) + "px");
    document.documentElement.style.setProperty("--overlay-font", font.toFixed(2) + "px");
  }

  return {
    element: element,
    render: renderTower,
    renderOverlay: renderOverlayTower,
    scaleOverlay: scaleOverlay,
  };
})();
