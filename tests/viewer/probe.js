// The viewer tests' probe (probe.html): what a test asks of the live page that a DOM dump does not
// show: the marks CSS puts beside the bests, the elements whose text is cut off, the DOM's size,
// which of the rows, dots and events drawn at the first poll are still the same nodes, the
// overlay's look and the map's label boxes.
"use strict";

(function () {
  const asked = new URLSearchParams(location.search);
  const frame = document.createElement("iframe");
  frame.style.border = "0";
  frame.style.display = "block";
  frame.style.width = asked.get("width") + "px";
  frame.style.height = asked.get("height") + "px";
  frame.src = asked.get("page") || "index.html";
  document.body.style.margin = "0";
  document.body.appendChild(frame);

  const TIMING_COLOURS = ["session-best", "class-best", "personal-best", "slower", "uncounted"];

  // Per timing colour class, what its cells show: the marks beside them, or their text's colours.
  function shown(doc, win, what) {
    const found = {};
    for (const colour of TIMING_COLOURS) {
      const values = new Set();
      for (const cell of doc.querySelectorAll("#tower-rows td." + colour)) {
        values.add(what === "marks" ? win.getComputedStyle(cell, "::before").content :
          win.getComputedStyle(cell).color);
      }
      found[colour] = Array.from(values).sort();
    }
    return found;
  }

  // The shown elements whose text does not fit their box: id or class, text, widths.
  function cut(doc) {
    const found = [];
    for (const node of doc.querySelectorAll("header *, #tower-rows td, #overlay-rows td, .class-bar a")) {
      if (node.offsetWidth > 0 && node.children.length === 0 && node.scrollWidth > node.clientWidth) {
        found.push([node.id || node.className, node.textContent, node.scrollWidth, node.clientWidth]);
      }
    }
    return found;
  }

  const DRAWN = {rows: "#tower-rows tr", overlayRows: "#overlay-rows tr", dots: "#track-map circle",
    events: "#events li"};
  const firstDrawn = new WeakSet();
  let tagged = false;

  function tagFirstDrawn(doc) {
    for (const selector of Object.values(DRAWN)) {
      doc.querySelectorAll(selector).forEach(function (node) {
        firstDrawn.add(node);
      });
    }
    tagged = true;
  }

  // Per kind: [nodes now, of which drawn at the first poll].
  function kept(doc) {
    const found = {};
    for (const [kind, selector] of Object.entries(DRAWN)) {
      const nodes = Array.from(doc.querySelectorAll(selector));
      found[kind] = [nodes.length, nodes.filter(function (node) {
        return firstDrawn.has(node);
      }).length];
    }
    return found;
  }

  // How the tower overlay's head and first row look: background, text colour, text shadow.
  function overlayLook(doc, win) {
    const look = function (node) {
      if (!node) {
        return null;
      }
      const style = win.getComputedStyle(node);
      return [style.backgroundColor, style.color, style.textShadow];
    };
    // a pit row's and the leader's in the pits: the row's and its cells' backgrounds, and the colours of
    // the driver's and the value's text
    const pitRows = Array.from(doc.querySelectorAll("#overlay-rows tr.in-pits"), function (tr) {
      return [tr.className, look(tr)[0]].concat(["driver", "value"].map(function (name) {
        return look(tr.querySelector("td." + name)).slice(0, 2);
      }));
    });
    return {head: look(doc.querySelector("#overlay-head")), row: look(doc.querySelector("#overlay-rows tr")),
      pitRows: pitRows};
  }

  function probe() {
    const win = frame.contentWindow;
    const doc = frame.contentDocument;
    const polls = Number(doc.body && doc.body.dataset.polls || 0);
    if (!tagged && polls >= 1) {
      tagFirstDrawn(doc);
    }
    if (polls < Number(asked.get("polls") || 2)) {
      setTimeout(probe, 50);
      return;
    }
    document.getElementById("probed").textContent = JSON.stringify({
      marks: shown(doc, win, "marks"),
      colours: shown(doc, win, "colours"),
      cut: cut(doc),
      nodes: doc.getElementsByTagName("*").length,
      kept: kept(doc),
      overlayLook: overlayLook(doc, win),
      mapView: (function (view) {
        return view ? [view.x, view.y, view.width, view.height] : null;
      })(doc.querySelector("#track-map").viewBox.baseVal),
      labels: Array.from(doc.querySelectorAll("#track-map text.car-label"), function (label) {
        const box = label.getBBox();
        return [label.textContent, box.x, box.y, box.width, box.height];
      }),
    });
  }

  frame.addEventListener("load", function () {
    setTimeout(probe, 200);
  });
})();
