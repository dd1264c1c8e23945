// Zolvarin live timing: the bar of this event's sessions above the tower, from session_event.js's
// items: each a link whose address keeps the choice (?session=NAME, the running session without
// it), so that it can be opened anew or in another tab; a plain click is handed to the page's owner,
// which shows the session without loading the page again. It keeps its own nodes only.
import {element} from "./dom_update.js";
import {say} from "./say.js";
import {kindId} from "./session_event.js";
import * as T from "./timing.js";

let signature = "";

function $(id) {
  return document.getElementById(id);
}

// The bar's clicks go to actions.chooseSession(name) ("" for the running session).
export function mountEventBar(actions) {
  $("event-bar").addEventListener("click", function (event) {
    const link = event.target.closest("a[data-session]");
    if (!link || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) {
      return; // another tab or window: the link's own address
    }
    event.preventDefault();
    actions.chooseSession(link.dataset.session);
  });
}

// "Practice 1 20:00", the kind as the page names sessions and the start's time of day.
function itemText(session) {
  if (!session) {
    return say("eventBar.live");
  }
  const id = kindId(session.kind);
  const text = say("eventBar.item", {session: Number.isNaN(id) ? say("eventBar.session") : T.sessionName(id),
    time: session.start.slice(11, 16).replace("-", ":")});
  return session.unfinished ? say("eventBar.unfinished", {item: text}) : text;
}

// items as barItems() makes them; addressOf(name) the page's address with that choice.
export function renderEventBar(items, addressOf) {
  const bar = $("event-bar");
  const shown = items.length > 1; // a bar of the running session alone says nothing
  if (bar.hidden === shown) {
    bar.hidden = !shown;
  }
  const links = items.map(function (item) {
    return [item.name, itemText(item.session), item.session ? item.session.first : "", item.current,
      addressOf(item.name)];
  });
  const now = JSON.stringify(links);
  if (now === signature) {
    return;
  }
  signature = now;
  bar.replaceChildren.apply(bar, links.map(function ([name, text, first, current, address]) {
    const link = element("a", current ? "current" : "", text);
    link.href = address;
    link.dataset.session = name;
    if (first) {
      link.title = say("eventBar.first", {name: first});
    }
    if (current) {
      link.setAttribute("aria-current", "true");
    }
    return link;
  }));
}
