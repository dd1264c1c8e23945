#!/usr/bin/env python3
"""Bytes per viewer per minute of the live timing page, during a real-time race of the race host.

For each field size, race_host.exe drives the real DLL through a race at real time; three headless
Chromium viewers then watch it for a minute each, side by side, every one through its own lighttpd
(scripts/serve_live_page.sh) on the output folder of its own race host, all three running the same
seeded race (the server follows no link, so the page's files lie beside the documents, as they do
when the page is served for real):
  before        the page as it was at 47b205c (every file whole every second), served uncompressed
  after         today's page (conditional requests, the stream by Range), served uncompressed
  compressed    today's page, served as the demo serves it (whole answers compressed)
The figure is every byte lighttpd sent for the documents (headers included), per minute. The same
three viewers then watch copies of the documents an unpaced race of the same field leaves after the
flag (the session-end status form, the kept classification, the whole filtered stream), which no
longer change: what a page open between sessions costs.

Usage: python3 benchmarks/viewer_traffic.py [WIN64_BUILD_DIR]   (about two minutes per field size)
"""
import shutil
import sys
import tempfile
import time
from pathlib import Path

from live_page_support import chromium_flags, put_page, serve, start, stop

REPO = Path(__file__).resolve().parents[1]
BEFORE = "47b205c"
DOCUMENTS = ("CurrentScoring.xml", "CurrentStreamFiltered.xml", "LastSessionScoring.xml")
WATCH_SECONDS = 60
SETTLE_SECONDS = 25  # past the start: the race is running when the viewers start


def race_host(work, cars, build, *arguments):
    work.mkdir(parents=True, exist_ok=True)
    return start([str(REPO / "tests/wine/run_under_wine.sh"), str(build / "tools/race_host/race_host.exe"),
                  "--workdir", str(work), "--dll", str(build / "InternalsPlugin.dll"), "--cars", str(cars),
                  "--sessions", "race", "--laps", "3", *arguments])


def watch(work, cars, build, paced=True):
    viewers = {"before": (BEFORE, True), "after": (None, True), "compressed": (None, False)}  # page, uncompressed
    races = []
    if paced:
        races = [race_host(work / name, cars, build, "--realtime") for name in viewers]
    else:
        ended = race_host(work / "ended", cars, build, "--speed", "0")
        ended.wait(timeout=600)
        output = work / "ended" / "Zolvarin"
        # after the flag, before the shut-down: the session-end status form
        status = (output / "CurrentScoring.xml").read_text()
        (output / "CurrentScoring.xml").write_text(status.replace("<ServerState>0<", "<ServerState>3<"))
        for name in viewers:
            shutil.copytree(output, work / name / "Zolvarin")
    servers, browsers, logs = [], [], {}
    try:
        time.sleep(SETTLE_SECONDS if paced else 0)
        for name, (commit, uncompressed) in viewers.items():
            root = work / name / "Zolvarin"
            root.mkdir(parents=True, exist_ok=True)
            logs[name] = work / ("access-%s.log" % name)
            server, address = serve(root, logs[name], put_page(root, commit=commit), uncompressed)
            servers.append(server)
            flags = chromium_flags(work / ("profile-" + name)) + ["--remote-debugging-port=0"]
            browsers.append(start(["chromium"] + flags + [address]))
        time.sleep(WATCH_SECONDS)
    finally:
        for process in browsers + servers + races:
            stop(process)
    figures = {}
    for name, log in logs.items():
        sent = 0
        for line in log.read_text().splitlines():
            status, _, bytes_out, request = line.split(" ", 3)
            if request.split()[1].lstrip("/") in DOCUMENTS:
                sent += int(bytes_out)
        figures[name] = sent * 60 / WATCH_SECONDS
    return figures


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else REPO / "build" / "win64")
    print("bytes per viewer per minute, the documents only (headers included)")
    print("%-16s %5s  %12s  %12s  %12s" % ("", "cars", "before", "after", "compressed"))
    for paced, what in ((True, "race running"), (False, "after the flag")):
        for cars in (20, 128):
            work = Path(tempfile.mkdtemp(prefix="viewer-traffic-"))
            try:
                figures = watch(work, cars, build, paced)
            finally:
                shutil.rmtree(work, ignore_errors=True)
            print("%-16s %5d  %12.0f  %12.0f  %12.0f" % (what, cars, figures["before"], figures["after"],
                                                        figures["compressed"]))


if __name__ == "__main__":
    main()
