#!/usr/bin/env python3
"""Bytes per viewer per minute of the live page with every view on (the race story reads the full
stream too), served as the demo serves it (scripts/serve_live_page.sh: whole answers compressed,
the streams by Range), for 20 and 128 cars.

  running      a race of the race host at real time; one headless Chromium viewer opens the page
               once the field has run its first lap (a late viewer) and polls for two minutes: its
               first minute (the whole stream read once) and its second
  after flag   the files an unpaced race leaves, in their session-end form (the status forms with
               ServerState 3, the kept classification and stream): one viewer's first minute
A minute is 60 polls (the page reads CurrentScoring.xml once a poll). The figure is every byte
lighttpd sent (headers included), by file.

Usage: python3 benchmarks/viewer_bytes.py [WIN64_BUILD_DIR] [--cars 20,128]   (about five minutes a size)
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import live_page_support as live

POLLS = 60
DOCUMENTS = ("CurrentScoring.xml", "CurrentStream.xml", "CurrentStreamFiltered.xml", "LastSessionScoring.xml",
             "LastSessionStream.xml")


def minutes(entries, count):
    """The access log split into count minutes of POLLS polls each: per minute, bytes by file (the
    page's own files, read before the first poll, in the first)."""
    result = [{} for _ in range(count)]
    polls = 0
    for _, sent, name in entries:
        polls += name == "CurrentScoring.xml"
        index = (max(polls, 1) - 1) // POLLS
        if index >= count:
            break
        result[index][name] = result[index].get(name, 0) + sent
    if polls < POLLS * count:
        raise SystemExit("the viewer polled only %d times" % polls)
    return result


def viewing(folder, work, seconds):
    server, address = live.serve(folder, work / "access.log")
    viewer = live.watch(address + "index.html", work / "profile")
    try:
        time.sleep(seconds)
    finally:
        live.stop(viewer)
        live.stop(server)
    return live.access_entries(work / "access.log")


def running(build, cars):
    work = Path(tempfile.mkdtemp(prefix="viewer-bytes-"))
    race = None
    try:
        race = live.race(work, build, cars, "--laps", "5")
        live.wait_for_stream(work, " lap=1 point=0 ", cars * 3 // 4)
        live.put_page(work / "Zolvarin")
        return minutes(viewing(work / "Zolvarin", work, 2 * POLLS * 1.15 + 10), 2)
    finally:
        live.stop(race)
        shutil.rmtree(work, ignore_errors=True)


def after_flag(build, cars):
    work = Path(tempfile.mkdtemp(prefix="viewer-bytes-"))
    try:
        subprocess.run([str(live.REPO / "tests/wine/run_under_wine.sh"), str(build / "tools/race_host/race_host.exe"),
                        "--workdir", str(work), "--dll", str(build / "InternalsPlugin.dll"), "--cars", str(cars),
                        "--sessions", "race", "--laps", "5", "--speed", "0"], check=True, timeout=1800,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        output = work / "Zolvarin"
        for name in ("CurrentScoring.xml", "CurrentStream.xml"):  # as between sessions, not after shut-down
            text = (output / name).read_text()
            (output / name).write_text(text.replace("<ServerState>0<", "<ServerState>3<"))
        live.put_page(output)
        return minutes(viewing(output, work, POLLS * 1.15 + 10), 1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def line(what, cars, minute):
    total = sum(minute.get(name, 0) for name in DOCUMENTS)
    page = sum(sent for name, sent in minute.items() if name not in DOCUMENTS)
    parts = "  ".join("%s %.1f" % (name.replace(".xml", ""), minute.get(name, 0) / 1000) for name in DOCUMENTS
                      if minute.get(name))
    print("%-26s %4d  %8.1f KB  (page files %.1f KB; %s)" % (what, cars, total / 1000, page / 1000, parts))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(live.REPO / "build" / "win64"))
    parser.add_argument("--cars", default="20,128")
    options = parser.parse_args()
    build = Path(options.build)
    print("machine:", live.machine())
    print("bytes lighttpd sent one viewer in a minute of polls (headers included), documents by file in KB")
    for cars in [int(n) for n in options.cars.split(",")]:
        first, second = running(build, cars)
        line("running, first minute", cars, first)
        line("running, second minute", cars, second)
        line("after the flag", cars, after_flag(build, cars)[0])


if __name__ == "__main__":
    sys.stdout.reconfigure(line_buffering=True)  # each figure as it is measured
    os.environ.pop("ZOLVARIN_SERVE_UNCOMPRESSED", None)
    main()
