#!/usr/bin/env python3
"""The memory the live page's race history takes over a long race: the page is given a stream of a
made-up race of 128 cars (score lines at the line and at both sector lines, a stop every 30 laps)
of 1 lap and of as many laps as a 24-hour race has, beside a real scoring document of 128 cars, and
Chromium's JavaScript heap is read once the page has read it all and garbage has been collected
(--enable-precise-memory-info, --js-flags=--expose-gc). The difference is what the history keeps.

Usage: python3 benchmarks/history_memory.py [WIN64_BUILD_DIR] [--laps 960]
"""
import argparse
import html
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import live_page_support as live

HEADER = ('<?xml version="1.0" encoding="UTF-8"?>\n<rFactorStream>\n\n<SessionInfo>\n <ServerState>2</ServerState>\n'
          ' <SessionStart>2027-01-01-12-00-00</SessionStart>\n</SessionInfo>\n<Stream>\n')
MEASURE_HTML = """<!DOCTYPE html>
<html lang="en"><head><meta charset="UTF-8"><title>history memory</title></head>
<body><pre id="measured"></pre><script src="history_memory.js"></script></body></html>
"""
MEASURE_JS = """"use strict";
// Opens the page in a frame, waits until its story has read every lap, collects garbage and
// writes the heap in use.
const frame = document.createElement("iframe");
frame.style.cssText = "width:1920px;height:1080px;border:0";
frame.src = "index.html";
document.body.appendChild(frame);
const wanted = Number(new URLSearchParams(location.search).get("laps"));
function look() {
  const line = frame.contentDocument && frame.contentDocument.getElementById("story-state");
  if (!line || Number(line.dataset.laps) < wanted) {
    setTimeout(look, 500);
    return;
  }
  window.gc();
  setTimeout(function () {
    window.gc();
    document.getElementById("measured").textContent = String(performance.memory.usedJSHeapSize);
  }, 500);
}
look();
"""


def stream(cars, laps):
    """A made-up race: every car's three timing lines a lap, 90 s a lap, a stop every 30 laps."""
    lines = [HEADER]
    for lap in range(1, laps + 1):
        for car in range(cars):
            end = 10.0 + lap * 90.0 + car * 0.5
            name = "Driver %d(%d)" % (car, car)
            for point, at in ((1, end - 60.0), (2, end - 30.0)):
                lines.append('<Score et="%.1f">%s lap=%d point=%d t=%.3f et=%.3f</Score>\n' %
                             (at, name, lap, point, 90.0 - (end - at), at))
            lines.append('<Score et="%.1f">%s lap=%d point=0 t=90.000 et=%.3f</Score>\n' % (end, name, lap, end))
            if lap % 30 == 0:
                for step, offset in (("entered the pit lane", 5), ("stopped in the pit box", 20),
                                     ("left the pit box", 45), ("exited the pit lane", 60)):
                    lines.append('<Pit et="%.1f">%s %s</Pit>\n' % (end + offset, name, step))
    return "".join(lines)


def heap(folder, page, laps):
    work = Path(tempfile.mkdtemp(prefix="history-memory-"))
    server = None
    try:
        server, address = live.serve(folder, work / "access.log", page)
        flags = live.chromium_flags(work / "profile") + ["--enable-precise-memory-info", "--js-flags=--expose-gc",
                                                         "--virtual-time-budget=60000", "--dump-dom"]
        dom = subprocess.run(["chromium"] + flags + [address + "history_memory.html?laps=%d" % laps],
                             capture_output=True, text=True, timeout=900).stdout
        found = re.search(r'<pre id="measured">(\d+)</pre>', dom)
        if not found:
            raise SystemExit("the page did not read %d laps" % laps)
        return int(html.unescape(found.group(1)))
    finally:
        live.stop(server)
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(live.REPO / "build" / "win64"))
    parser.add_argument("--laps", type=int, default=960, help="a 24-hour race of 90 s laps: 960")
    options = parser.parse_args()
    build = Path(options.build)
    work = Path(tempfile.mkdtemp(prefix="history-memory-"))
    try:
        subprocess.run([str(live.REPO / "tests/wine/run_under_wine.sh"), str(build / "tools/race_host/race_host.exe"),
                        "--workdir", str(work), "--dll", str(build / "InternalsPlugin.dll"), "--cars", "128",
                        "--sessions", "race", "--laps", "1", "--speed", "0"], check=True, timeout=900,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        folder = work / "site"
        folder.mkdir()
        # the measuring page too: the servers serve the page's own files alone
        page = live.put_page(folder) + ["history_memory.html", "history_memory.js"]
        shutil.copy(work / "RaceHost" / "FinalScoring.xml", folder / "CurrentScoring.xml")
        (folder / "history_memory.html").write_text(MEASURE_HTML)
        (folder / "history_memory.js").write_text(MEASURE_JS)
        print("machine:", live.machine())
        sizes = {}
        for laps in (1, options.laps):
            text = stream(128, laps)
            (folder / "CurrentStream.xml").write_text(text)
            sizes[laps] = (len(text.encode()), heap(folder, page, 128 * laps))
            print("128 cars, %4d laps: stream %6.1f MB, JavaScript heap %6.1f MB" % (
                laps, sizes[laps][0] / 1e6, sizes[laps][1] / 1e6))
        grown = sizes[options.laps][1] - sizes[1][1]
        print("the history of %d laps of 128 cars: %.1f MB, %.0f bytes a lap and car" % (
            options.laps, grown / 1e6, grown / (128 * (options.laps - 1))))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.stdout.reconfigure(line_buffering=True)
    main()
