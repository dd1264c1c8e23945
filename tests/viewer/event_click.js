// The event bar tests' clicking frame (event_click.html): a real click on the bar's link, then what
// the page shows once it shows that session: its address, the shown session and the tower's rows.
"use strict";
const asked = new URLSearchParams(location.search);
const choose = asked.get("choose") || "";
const frame = document.createElement("iframe");
frame.style.cssText = "border:0;display:block;width:1280px;height:720px";
frame.src = asked.get("page") || "index.html";
document.body.appendChild(frame);

function shown(doc) {
  return {
    address: frame.contentWindow.location.search,
    showing: doc.body.dataset.showing,
    session: doc.body.dataset.session,
    sessionType: doc.getElementById("session-type").textContent,
    current: Array.from(doc.querySelectorAll("#event-bar a.current"), function (link) {
      return link.dataset.session;
    }),
    drivers: Array.from(doc.querySelectorAll("#tower-rows td.col-driver"), function (cell) {
      return cell.textContent;
    }),
  };
}

function clickWhenShown() {
  const doc = frame.contentDocument;
  const link = doc && Array.from(doc.querySelectorAll("#event-bar a[data-session]")).find(function (a) {
    return a.dataset.session === choose;
  });
  if (!link) {
    setTimeout(clickWhenShown, 200);
    return;
  }
  const before = shown(doc);
  frame.contentWindow.eventClickMark = true; // gone if the click loaded the page anew
  link.dispatchEvent(new MouseEvent("click", {bubbles: true, cancelable: true, button: 0}));
  const wanted = choose ? "chosen" : "live";
  (function report() {
    const now = shown(doc);
    if (now.showing !== wanted || now.session !== choose || now.drivers.length === 0) {
      setTimeout(report, 100);
      return;
    }
    document.getElementById("clicked").textContent = JSON.stringify({before: before, after: now,
      sameDocument: frame.contentWindow.eventClickMark === true});
  })();
}
frame.addEventListener("load", function () {
  setTimeout(clickWhenShown, 200);
});
