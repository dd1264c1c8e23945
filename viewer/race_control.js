// Zolvarin live timing: race control's panel (flags, full-course yellows, penalties, incidents, its
// messages and each new fastest lap, newest first, with filters by kind kept in ?rc=), the fastest
// lap of the session announced, and the battles now (the rule of battles.js). A panel of story.js.
import {Battles} from "./battles.js";
import {element, place, setHidden} from "./dom_update.js";
import {raceControlUnverified} from "./live_rules.js";
import {fastestLap, fastestLaps} from "./race_history.js";
import {isolated, say} from "./say.js";
import {due, newMark, sayInto} from "./story_parts.js";
import * as T from "./timing.js";

const KINDS = ["flag", "fcy", "penalty", "incident", "message", "fastest"];
const SHOWN = 100;

const parts = {};
const mark = newMark();
// Each entry's item, made once: race control's lines by the line, the fastest laps by car and lap;
// a drawing then only puts the items in order.
const items = {lines: new WeakMap(), fastest: new Map()};

function shownKinds(state) {
  return state.filters.filter(function (kind) {
    return KINDS.includes(kind);
  });
}

export function mount(grid) {
  const box = element("div", "story-panel race-control");
  box.id = "race-control";
  box.appendChild(element("h3", "", say("control.head")));
  parts.fastest = element("div", "fastest-lap");
  parts.fastest.id = "fastest-lap";
  box.appendChild(parts.fastest);
  parts.battles = element("div", "battles");
  parts.battles.id = "battles";
  box.appendChild(parts.battles);
  parts.filters = element("nav", "control-filters");
  parts.filters.id = "control-filters";
  box.appendChild(parts.filters);
  parts.list = element("ol", "control-list");
  parts.list.id = "control-list";
  box.appendChild(parts.list);
  grid.appendChild(box);
}

function renderFilters(context) {
  const chosen = shownKinds(context.state);
  if (parts.filtersShown === chosen.join(",")) {
    return; // each link's next choice follows from the kinds chosen alone
  }
  parts.filtersShown = chosen.join(",");
  const links = [["all", chosen.length === 0, []]].concat(KINDS.map(function (kind) {
    const on = chosen.includes(kind);
    return [kind, on, on ? chosen.filter(function (k) {
      return k !== kind;
    }) : chosen.concat([kind])];
  }));
  parts.filters.replaceChildren.apply(parts.filters, links.map(function ([kind, on, next]) {
    const link = element("a", on ? "current" : "", say("control.kind." + kind));
    link.href = "#";
    link.dataset.kind = kind;
    link.addEventListener("click", function (event) {
      event.preventDefault();
      context.setFilters(next);
    });
    return link;
  }));
}

// Map SlotID -> BestLap of the shown document, for passing over laps the host did not count.
function bestLaps(shown) {
  if (!shown || !shown.slots) {
    return null;
  }
  return new Map(shown.slots.map(function (slot) {
    return [slot.SlotID, T.number(slot.BestLap)];
  }));
}

// The entries to list, of the kinds chosen: race control's lines and each new fastest lap, by
// session time.
function entriesOf(history, kinds, bests, timed) {
  const fastest = fastestLaps(history, bests, timed).map(function (lap) {
    return {kind: "fastest", et: lap.et, text: lap.name, id: lap.id, lap: lap};
  });
  const all = history.control.concat(fastest).map(function (entry, i) {
    return {entry: entry, i: i};
  }).sort(function (a, b) {
    return a.entry.et - b.entry.et || a.i - b.i;
  });
  return all.map(function (item) {
    return item.entry;
  }).filter(function (entry) {
    return kinds.length === 0 || kinds.includes(entry.kind);
  }).slice(-SHOWN).reverse();
}

// The host's words for the end of a session ("Checkered flag"), which the page names in its own.
const CHEQUERED = /^\s*che(ck|qu)ered flag\s*$/i;

function entryText(entry) {
  if (entry.kind === "fastest") {
    return say("control.fastest.entry", {name: entry.text, time: T.lapTime(entry.lap.time), lap: entry.lap.lap});
  }
  if (entry.kind === "flag" && CHEQUERED.test(entry.text)) {
    return say("control.flag.chequered");
  }
  return entry.text;
}

// unverified: a car carries race control's name (live_rules.raceControlUnverified).
function renderList(history, kinds, bests, unverified, timed) {
  place(parts.list, entriesOf(history, kinds, bests, timed).map(function (entry) {
    return itemOf(entry, unverified);
  }));
}

// An entry's item, made again only for another lap time or another verdict on race control's name.
function itemOf(entry, unverified) {
  const key = entry.kind === "fastest" ? entry.id + ":" + entry.lap.lap : null;
  const made = key === null ? items.lines.get(entry) : items.fastest.get(key);
  const text = entryText(entry);
  if (made && made.unverified === unverified && made.text === text && made.et === entry.et) {
    return made.item;
  }
  const item = entryItem(entry, unverified);
  const kept = {item: item, unverified: unverified, text: text, et: entry.et};
  if (key === null) {
    items.lines.set(entry, kept);
  } else {
    items.fastest.set(key, kept);
  }
  return item;
}

function entryItem(entry, unverified) {
  const item = element("li", "control-entry control-" + entry.kind);
  item.dataset.kind = entry.kind;
  item.appendChild(element("span", "et", Number.isFinite(entry.et) ? T.clock(entry.et) : ""));
  item.appendChild(element("span", "kind", say("control.entry." + entry.kind)));
  const text = element("span", "text", "");
  // a line of race control's name while a car carries it may be a driver's: marked, still shown
  if (entry.chat && unverified) {
    item.classList.add("unverified");
    text.appendChild(element("span", "unverified-mark", say("control.unverified")));
  }
  text.appendChild(document.createTextNode(entryText(entry)));
  item.appendChild(text);
  return item;
}

function renderFastest(history, bests, timed) {
  const fastest = fastestLap(history, bests, timed);
  parts.fastest.hidden = !fastest;
  if (fastest) {
    sayInto(parts.fastest, "control.fastest", {name: fastest.name, time: T.lapTime(fastest.time), lap: fastest.lap},
      {name: "driver"});
  } else {
    parts.fastest.replaceChildren();
  }
  parts.fastest.dataset.driver = fastest ? fastest.name : "";
  parts.fastest.dataset.time = fastest ? fastest.time.toFixed(3) : "";
  parts.fastest.dataset.lap = fastest ? String(fastest.lap) : "";
}

function renderBattles(shown) {
  const battles = shown && shown.slots ? Battles(shown.info, shown.slots) : [];
  const keys = battles.map(function (battle) {
    return battle.map(function (slot) {
      return slot.Place + ":" + slot.DriverName;
    }).join(",");
  });
  const drawn = keys.join("|");
  if (drawn === parts.drawnBattles) {
    return; // the same cars in the same battles
  }
  parts.drawnBattles = drawn;
  parts.battles.hidden = battles.length === 0;
  // a battle's item is kept while the same cars in the same places fight it
  const before = parts.battleItems || new Map();
  parts.battleItems = new Map();
  const items = battles.map(function (battle, i) {
    const key = keys[i];
    const kept = before.get(key);
    if (kept) {
      parts.battleItems.set(key, kept);
      return kept;
    }
    const item = element("span", "battle");
    parts.battleItems.set(key, item);
    sayInto(item, "control.battle", {first: battle[0].Place, last: battle[battle.length - 1].Place,
      names: battle.map(function (slot) {
        return isolated(slot.DriverName); // each apart from the next
      }).join(", ")}, {names: "driver"});
    item.dataset.places = battle.map(function (slot) {
      return slot.Place;
    }).join(" ");
    return item;
  });
  parts.battlesLabel = parts.battlesLabel || element("span", "label", say("control.battles"));
  place(parts.battles, [parts.battlesLabel].concat(items));
}

export function render(context) {
  const box = document.getElementById("race-control");
  setHidden(box, !context.history);
  renderBattles(context.shown);
  if (!context.history) {
    return;
  }
  const kinds = shownKinds(context.state);
  const bests = bestLaps(context.shown);
  const timed = Boolean(context.shown && context.shown.info) && !T.isRace(context.shown.info);
  const unverified = raceControlUnverified(context.shown && context.shown.slots);
  // A new race control line shows at once; a new fastest lap may wait for the next drawing.
  const data = [context.history.lapLines, bests ? Array.from(bests.values()).join(",") : ""].join("|");
  const view = [context.history.sessionStart, kinds.join(","), context.history.control.length,
    context.history.control.length ? context.history.control[context.history.control.length - 1].et : "", unverified, timed]
    .join("|");
  if (!due(mark, data, view)) {
    return;
  }
  renderFilters(context);
  renderFastest(context.history, bests, timed);
  renderList(context.history, kinds, bests, unverified, timed);
}


