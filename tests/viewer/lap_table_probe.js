// The lap table tests' frame's script (lap_table_probe.html): a file of its own, since the page's
// servers let a page run only its server's script files.
"use strict";
const asked = new URLSearchParams(location.search);
const frame = document.createElement("iframe");
frame.style.cssText = "border:0;display:block;width:1600px;height:900px";
frame.src = asked.get("page") || "index.html";
document.body.appendChild(frame);

// The table as shown: its driver, its line of the ideal lap, each row's cells with their marks.
function reading(doc) {
  const box = doc.getElementById("lap-table");
  const select = doc.getElementById("lap-table-driver");
  return {
    id: box.dataset.id || "",
    hidden: box.hidden,
    selected: select.value,
    drivers: Array.from(select.options, function (option) {
      return option.textContent;
    }),
    ideal: doc.getElementById("lap-table-ideal").textContent,
    rows: Array.from(doc.querySelectorAll("#lap-rows tr"), function (tr) {
      return Array.from(tr.cells, function (td) {
        const marks = ["personal-best", "uncounted"].filter(function (name) {
          return td.classList.contains(name);
        });
        return td.textContent + (marks.length ? " [" + marks.join(" ") + "]" : "");
      });
    }),
  };
}

function ready(doc, notId) {
  const box = doc && doc.getElementById("lap-table");
  return box && doc.getElementById("lap-rows").rows.length > 0 && (box.dataset.id || "") !== notId;
}

function probe() {
  const doc = frame.contentDocument;
  if (!ready(doc, "")) {
    setTimeout(probe, 200);
    return;
  }
  const first = reading(doc);
  if (!asked.get("choose")) {
    document.getElementById("measured").textContent = JSON.stringify({first: first});
    return;
  }
  const select = doc.getElementById("lap-table-driver");
  select.value = asked.get("choose");
  select.dispatchEvent(new Event("change"));
  (function chosen() {
    if (!ready(doc, first.id)) {
      setTimeout(chosen, 200);
      return;
    }
    document.getElementById("measured").textContent = JSON.stringify({first: first, chosen: reading(doc),
      address: frame.contentWindow.location.search});
  })();
}
frame.addEventListener("load", function () {
  setTimeout(probe, 200);
});
