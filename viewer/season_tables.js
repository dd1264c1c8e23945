// Zolvarin season page: draws the standings (drivers, teams, each class) with a column a round,
// dropped rounds struck out and decisions marked and listed, the chooser of the round they stand
// after, and each round's results. Draws what it is given (season_rules.js makes it); host and
// league texts reach the page through textContent only.
import {element, setText} from "./dom_update.js";
import {say} from "./say.js";

// The links to the standings after each held round; the shown one marked.
export function renderChooser(nav, held, shown, hrefOf) {
  nav.replaceChildren(element("span", "label", say("season.choose")));
  for (const round of held) {
    const link = element("a", round.number === shown ? "current" : "", String(round.number));
    link.href = hrefOf(round.number);
    link.title = round.name;
    nav.append(" ", link);
  }
}

function table(id, heads, rows, rowCells) {
  const made = element("table", "standings");
  const head = made.appendChild(element("thead")).appendChild(element("tr"));
  for (const [className, text] of heads) {
    head.appendChild(element("th", className, text));
  }
  const body = made.appendChild(element("tbody"));
  body.id = id;
  for (const row of rows) {
    const tr = body.appendChild(element("tr"));
    for (const [className, text, title] of rowCells(row)) {
      const cell = tr.appendChild(element("td", className, text));
      if (title) {
        cell.title = title;
      }
    }
  }
  return made;
}

function roundHeads(columns) {
  return columns.map(function (column) {
    return ["col-round", say("season.col.round", {n: column.number})];
  });
}

// A round's cell: struck out when dropped, a * and the decisions as its title when it has any.
function roundCells(cells) {
  return cells.map(function (cell) {
    const classes = ["col-round"];
    const titles = [];
    if (cell.dropped) {
      classes.push("dropped");
      titles.push(say("season.dropped"));
    }
    if (cell.disqualified) {
      classes.push("disqualified");
    }
    if (cell.penalties.length > 0) {
      classes.push("penalised");
      titles.push(...cell.penalties);
    }
    return [classes.join(" "), cell.text + (cell.penalties.length > 0 ? "*" : ""), titles.join("\n")];
  });
}

function driverTable(id, rows, columns) {
  const heads = [["col-pos", say("season.col.pos")], ["col-driver", say("season.col.driver")],
    ["col-team", say("season.col.team")], ["col-class", say("season.col.class")]].concat(roundHeads(columns),
    [["col-points", say("season.col.points")]]);
  return table(id, heads, rows, function (row) {
    return [["col-pos", row.position], ["col-driver", row.driver], ["col-team", row.team],
      ["col-class", row.className]].concat(roundCells(row.cells), [["col-points", row.points]]);
  });
}

function teamTable(id, rows, columns) {
  const heads = [["col-pos", say("season.col.pos")], ["col-team", say("season.col.team")],
    ["col-drivers", say("season.col.drivers")]].concat(roundHeads(columns), [["col-points", say("season.col.points")]]);
  return table(id, heads, rows, function (row) {
    return [["col-pos", row.position], ["col-team", row.team], ["col-drivers", row.drivers]].concat(
      roundCells(row.cells), [["col-points", row.points]]);
  });
}

// The standings: {title, drivers, teams, classes: [{name, rows}]} with rows of season_rules.js.
export function renderStandings(section, standings, columns) {
  const parts = [element("h2", "", standings.title), element("h3", "", say("season.drivers")),
    driverTable("drivers-rows", standings.drivers, columns), element("h3", "", say("season.teams")),
    teamTable("teams-rows", standings.teams, columns)];
  standings.classes.forEach(function (group, i) {
    parts.push(element("h3", "", say("season.class", {name: group.name})));
    parts.push(driverTable("class-" + i + "-rows", group.rows, columns));
  });
  parts.push(element("p", "legend-note", say("season.legend")));
  section.replaceChildren(...parts);
}

// A round: its head, each session's results ({server, session, rows} or {server, session,
// failed}), and the stewards' decisions of the round.
export function renderRound(section, round, sessions, penalties) {
  const parts = [element("h3", "", say(round.held ? "season.round" : "season.round.notHeld",
    {n: round.number, name: round.name}))];
  sessions.forEach(function (session, i) {
    parts.push(element("h4", "", say("season.results", {session: session.session, server: session.server})));
    if (session.failed) {
      parts.push(element("p", "failed", say("season.results.failed", {file: session.path})));
      return;
    }
    const heads = [["col-pos", say("season.col.pos")], ["col-pic", say("season.col.pic")],
      ["col-driver", say("season.col.driver")], ["col-class", say("season.col.class")],
      ["col-laps", say("season.col.laps")], ["col-time", say("season.col.time")],
      ["col-best", say("season.col.best")], ["col-status", say("season.col.status")]];
    parts.push(table("round-" + round.number + "-" + i + "-rows", heads, session.rows, function (row) {
      return [["col-pos", row.position], ["col-pic", row.classPosition], ["col-driver", row.driver],
        ["col-class", row.className], ["col-laps", row.laps], ["col-time", row.time], ["col-best", row.best],
        ["col-status", row.status]];
    }));
  });
  if (penalties.length > 0) {
    parts.push(element("h4", "", say("season.penalties")));
    const list = element("ul", "penalties");
    list.id = "round-" + round.number + "-penalties";
    for (const penalty of penalties) {
      const item = list.appendChild(element("li"));
      item.append(element("span", "driver", penalty.driver), ": ", element("span", "text", penalty.text));
    }
    parts.push(list);
  }
  section.replaceChildren(...parts);
}

// A line of the page's state (reading, failed), empty when all is read.
export function renderNote(node, text) {
  setText(node, text);
  node.hidden = text === "";
}
