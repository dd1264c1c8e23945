// Zolvarin live timing: the session head: track, session, what remains, the flag (halt and
// full-course yellow by live_rules.js), the sectors' flags, the start lights, the weather, the
// yellow banner, and the note of a ?delay. A view: it keeps its own nodes and the text it last
// set, and takes the document as arguments.
import * as D from "./dom_update.js";
import {element} from "./dom_update.js";
import {bannerText, flagText, halted, underFullCourseYellow} from "./live_rules.js";
import {isolated, say} from "./say.js";
import * as T from "./timing.js";

const drawn = {sectorFlags: null, startLights: null};

function $(id) {
  return document.getElementById(id);
}

// SectorFlags lists sectors 3, 1 and 2, in that order.
function renderSectorFlags(info) {
  const parts = String(info.SectorFlags || "").split("::");
  const flags = [parts[1], parts[2], parts[0]];
  if (drawn.sectorFlags === String(info.SectorFlags)) {
    return;
  }
  drawn.sectorFlags = String(info.SectorFlags);
  const box = $("sector-flags");
  box.replaceChildren();
  flags.forEach(function (flag, i) {
    const yellow = flag !== undefined && flag !== "0";
    const chip = element("span", "sector" + (yellow ? " yellow" : ""), say("sector.chip", {n: i + 1}));
    chip.title = say(yellow ? "sector.yellow" : "sector.clear", {n: i + 1});
    box.appendChild(chip);
  });
}

// The start lights only matter until the race is under way (SessionState 5 is its green flag).
function renderStartLights(info) {
  const red = T.number(info.NumRedLights);
  const lit = T.number(info.StartLight);
  const box = $("start-lights");
  const shown = T.isRace(info) && T.number(info.SessionState) < 5 && red > 0;
  D.setHidden(box.parentNode, !shown);
  if (!shown || drawn.startLights === red + ":" + lit) {
    return;
  }
  drawn.startLights = red + ":" + lit;
  box.replaceChildren();
  for (let i = 0; i < red; i++) {
    const state = lit > red ? " green" : i < lit ? " red" : "";
    box.appendChild(element("span", "light" + state));
  }
}

function unit(text, key, scale) {
  const value = T.number(text);
  if (!Number.isFinite(value)) {
    return T.DASH;
  }
  return say(key, {value: scale ? Math.round(value * scale) : text});
}

export function renderHead(info, slots) {
  const leader = slots.find(function (slot) {
    return T.number(slot.Place) === 1;
  });
  D.setText($("track"), isolated(info.TrackName || "")); // the session's name follows it
  D.setText($("session-type"), T.sessionName(T.number(info.SessionID)));
  D.setText($("remaining"), T.remainingText(info, leader ? T.number(leader.Laps) : 0));
  D.setText($("flag"), flagText(info));
  renderSectorFlags(info);
  renderStartLights(info);
  D.setText($("weather"), say("weather.line", {air: unit(info.AmbientTemp, "unit.celsius"),
    track: unit(info.TrackTemp, "unit.celsius"), rain: unit(info.Raining, "unit.percent", 100),
    clouds: unit(info.DarkCloud, "unit.percent", 100), wet: unit(info.OnPathWetness, "unit.percent", 100)}));
  const banner = $("yellow-banner");
  const shown = underFullCourseYellow(info) || halted(info);
  D.setHidden(banner, !shown);
  D.setData(banner, "kind", halted(info) ? "halt" : "yellow");
  D.setText(banner, bannerText(info));
}

// Said in the page's head, where a viewer looks for how old the data are (not on an overlay):
// the delay asked for, or the one in force once the bound on what is kept has cut it.
export function showDelayNote(asked, inForce) {
  const line = document.querySelector(".head-state");
  if (!line) {
    return;
  }
  let note = $("delay-note");
  if (!note) {
    note = element("div", "delay-note", "");
    note.id = "delay-note";
    line.insertBefore(note, line.firstChild);
  }
  const cut = inForce !== undefined && inForce < asked;
  D.setText(note, cut ? say("delay.cut", {seconds: inForce, asked: asked}) : say("delay.note", {seconds: asked}));
  note.dataset.seconds = String(cut ? inForce : asked);
}
