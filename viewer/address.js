// Zolvarin live timing: the one reader of the page's address: which view it asks for (?class=NAME,
// ?group=class, ?focus=NAME, ?overlay=tower with rows=N, show=int, theme=light|transparent, or
// ?overlay=map; ?chat=0, ?gap=chosen, ?rc=KINDS, ?delay=S, ?session=NAME), and the address with one
// parameter changed, which the page keeps its viewer's choices in. No page access: it is given the text.
const MOST_ROWS = 128;
const MOST_DELAY_SECONDS = 3600;
const THEMES = ["light", "transparent"];
const OVERLAYS = ["tower", "map"];

// An overlay the page has, however the address spells it (" Tower " is the tower); anything else
// is the whole page, never a class name the page cannot take (a space in it stops the page).
function overlayOf(value) {
  const name = String(value || "").trim().toLowerCase();
  return OVERLAYS.includes(name) ? name : "";
}

// The view an address's query (location.search) asks for.
export function readAddress(search) {
  const params = new URLSearchParams(search);
  const rows = parseInt(params.get("rows"), 10);
  const delay = parseFloat(params.get("delay"));
  return {
    overlay: overlayOf(params.get("overlay")),
    classFilter: params.get("class"),
    grouped: params.get("group") === "class",
    rows: Math.max(1, Math.min(MOST_ROWS, rows || 10)),
    showInterval: params.get("show") === "int",
    focus: params.get("focus"),
    theme: THEMES.includes(params.get("theme")) ? params.get("theme") : "",
    chat: params.get("chat") !== "0", // ?chat=0: a public screen shows no player's chat
    gapToChosen: params.get("gap") === "chosen",
    filters: params.get("rc") ? params.get("rc").split(",") : [],
    delaySeconds: Number.isFinite(delay) && delay > 0 ? Math.min(delay, MOST_DELAY_SECONDS) : 0,
    session: params.get("session") || "", // a kept session's name, only as sessionChosen() finds it
  };
}

// The kept session ?session= names: the one of sessions (the index's, session_event.js) whose name
// is the value exactly, or null, so that nothing of the address itself is ever asked for as a file.
export function sessionChosen(value, sessions) {
  if (!value || !sessions) {
    return null;
  }
  return sessions.find(function (session) {
    return session.name === value;
  }) || null;
}

// The address href with parameter name set to value, or without it when value is empty.
export function addressWith(href, name, value) {
  const address = new URL(href);
  if (value) {
    address.searchParams.set(name, value);
  } else {
    address.searchParams.delete(name);
  }
  return address.toString();
}
