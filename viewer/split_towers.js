// Zolvarin season page: the live view, each split's tower side by side, each read from its own
// server. Each tower keeps its nodes and rows (dom_update.js) and draws what it is given: the split's
// name, its session, its state line and its rows of season_rules.js's splitTower.
import {element, rowKeeper, setText} from "./dom_update.js";
import {say} from "./say.js";

// A column a server in container; gives a function per server that draws it.
export function mountSplits(container, servers) {
  container.replaceChildren();
  return servers.map(function (server, i) {
    const column = container.appendChild(element("section", "split"));
    column.appendChild(element("h3", "", server.name));
    const session = column.appendChild(element("p", "split-session"));
    session.id = "split-" + i + "-session";
    const state = column.appendChild(element("p", "split-state", say("season.live.waiting", {server: server.name})));
    state.id = "split-" + i + "-state";
    const made = column.appendChild(element("table", "split-tower"));
    const head = made.appendChild(element("thead")).appendChild(element("tr"));
    for (const [className, key] of [["col-pos", "season.col.pos"], ["col-driver", "season.col.driver"],
      ["col-class", "season.col.class"], ["col-laps", "season.col.laps"], ["col-gap", "season.live.col.gap"]]) {
      head.appendChild(element("th", className, say(key)));
    }
    const body = made.appendChild(element("tbody"));
    body.id = "split-" + i + "-rows";
    const update = rowKeeper(body);
    // tower: from splitTower, or null while nothing was read; state: the line's text, "" when live.
    return function draw(tower, stateText) {
      setText(state, stateText);
      state.hidden = stateText === "";
      if (tower) {
        setText(session, tower.track ? tower.track + " \u2013 " + tower.session : tower.session);
        update(tower.rows.map(function (row) {
          return {key: String(row.key), className: "", cells: [["col-pos", row.place], ["col-driver", row.driver],
            ["col-class c" + row.colour, row.className], ["col-laps", row.laps], ["col-gap", row.gap]]};
        }));
      }
    };
  });
}
