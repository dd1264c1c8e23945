// The race story's picture frame: the page in a frame filling the window, scrolled to the race
// story (or to the element ?to= names) once the lap chart (in a timed session the best-lap chart)
// is drawn.
"use strict";
const asked = new URLSearchParams(location.search);
const frame = document.createElement("iframe");
frame.style.cssText = "border:0;display:block;width:100vw;height:100vh";
frame.src = asked.get("page") || "index.html";
document.body.appendChild(frame);

function scroll() {
  const doc = frame.contentDocument;
  const drawn = doc && ["lap-chart-box", "best-chart-box"].some(function (id) {
    const box = doc.getElementById(id);
    return box && box.dataset.drawn === "true";
  });
  if (!drawn) {
    setTimeout(scroll, 200);
    return;
  }
  doc.getElementById(asked.get("to") || "story").scrollIntoView();
  const head = doc.getElementById("head"); // the head stays on top: the part shows below it
  frame.contentWindow.scrollBy(0, -(head ? head.offsetHeight : 0));
}
frame.addEventListener("load", function () {
  setTimeout(scroll, 200);
});
