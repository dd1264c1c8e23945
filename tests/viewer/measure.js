// The viewer tests' measuring frame's script (measure.html): a file of its own, since the page's
// server lets a page run only its server's script files, as it does for the live page.
"use strict";
document.body.style.margin = "0";
const asked = new URLSearchParams(location.search);
const frame = document.createElement("iframe");
frame.style.cssText = "border:0;display:block;width:" + asked.get("width") + "px;height:" + asked.get("height") + "px";
frame.src = asked.get("page") || "index.html";
document.body.appendChild(frame);

function box(node) {
  if (!node) {
    return null;
  }
  const rect = node.getBoundingClientRect();
  return {top: Math.round(rect.top), height: Math.round(rect.height), width: Math.round(rect.width)};
}

function measure() {
  const win = frame.contentWindow;
  const doc = frame.contentDocument;
  const polls = Number(doc.body && doc.body.dataset.polls || 0);
  if (polls < 2) {
    setTimeout(measure, 200);
    return;
  }
  const root = doc.documentElement;
  const towerBox = doc.querySelector(".tower-box");
  const table = doc.getElementById("tower");
  const shown = Array.from(doc.querySelectorAll("#tower thead th")).filter(function (th) {
    return th.offsetWidth > 0;
  }).map(function (th) {
    return th.textContent;
  });
  const result = {
    viewport: [win.innerWidth, win.innerHeight],
    pageScroll: [root.scrollWidth, root.clientWidth, root.scrollHeight, root.clientHeight],
    tableScroll: table && towerBox ? [table.scrollWidth, towerBox.clientWidth] : null,
    columns: shown,
    head: box(doc.getElementById("head")),
    bodyBackground: win.getComputedStyle(doc.body).backgroundColor,
    rootBackground: win.getComputedStyle(root).backgroundColor,
    overlayRows: Array.from(doc.querySelectorAll("#overlay-rows tr")).map(box),
    map: box(doc.getElementById("track-map")),
    // the head's facts as shown: [text, width] (a hidden one is 0 wide)
    facts: Object.fromEntries(["remaining", "flag", "sector-flags", "weather"].map(function (id) {
      const node = doc.getElementById(id);
      return [id, [node.textContent, node.offsetWidth > 0]];
    })),
    // per car the texts of the cells shown at this width
    shownCells: Array.from(doc.querySelectorAll("#tower-rows tr"), function (tr) {
      return Array.from(tr.cells).filter(function (td) {
        return td.offsetWidth > 0;
      }).map(function (td) {
        return td.textContent;
      });
    }),
    legend: box(doc.getElementById("legend")),
    // each entry's sample as a viewer sees it (its mark, text, colour and type) and its meaning
    legendMarks: Array.from(doc.querySelectorAll("#legend-marks li"), function (item) {
      const sample = item.querySelector(".sample");
      const style = win.getComputedStyle(sample);
      const mark = win.getComputedStyle(sample, "::before").content;
      return [(mark === "none" ? "" : JSON.parse(mark)) + sample.textContent, style.color, style.fontStyle,
        item.querySelector(".meaning").textContent];
    }),
    legendClasses: Array.from(doc.querySelectorAll("#legend-classes li"), function (item) {
      return [item.textContent, win.getComputedStyle(item.querySelector(".swatch")).backgroundColor];
    }),
  };
  // To the last car: the heads must still be on top of it.
  const rows = doc.querySelectorAll("#tower-rows tr");
  const last = rows.length > 0 ? rows[rows.length - 1] : null;
  win.scrollTo(0, last ? last.getBoundingClientRect().bottom + win.scrollY - win.innerHeight : root.scrollHeight);
  setTimeout(function () {
    result.scrolled = win.scrollY;
    result.headScrolled = box(doc.getElementById("head"));
    result.columnHeadScrolled = box(doc.querySelector("#tower thead th"));
    result.lastRowScrolled = box(last);
    document.getElementById("measured").textContent = JSON.stringify(result);
  }, 100);
}
frame.addEventListener("load", function () {
  setTimeout(measure, 200);
});
