#!/usr/bin/env python3
"""The live page's cost per poll in Chromium, with every view on (tower, map, events, race story),
while a race of the race host runs at real time, for 20 and 128 cars.

The page is opened once the field has run its first lap (a late viewer: its first poll reads the
whole stream) and traced for a minute (Chromium's own tracing, categories toplevel,
devtools.timeline, v8.execute) at 1920x1080. From the page's renderer main thread:
  script  the time in script (timer callbacks, promise reactions, event handlers, script
          evaluation), nested events counted once
  busy    every task the thread ran (script, style, layout, paint, parsing, garbage collection)
each summed between two reads of CurrentScoring.xml, one poll. The first poll, with the whole
stream, is given apart from the rest.

--against COMMIT measures the page as it was at COMMIT too (its viewer/ files, served by the list its
own index.html gives): for each field size a race of the same seed for each page, the commit's first,
then today's, and today's figures less the commit's: a change's cost, side by side in one run.

Usage: python3 benchmarks/page_script_time.py [WIN64_BUILD_DIR] [--cars 20,128] [--seconds 60] [--without-story]
       [--against COMMIT] [--keep-trace FILE]
About four minutes per field size and page.
"""
import argparse
import json
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import live_page_support as live

SCRIPT = {"FunctionCall", "TimerFire", "RunMicrotasks", "EvaluateScript", "EventDispatch", "v8.callFunction",
          "v8.run", "FireAnimationFrame", "XHRReadyStateChange"}
TASK = "ThreadControllerImpl::RunTask"


def events_of(trace):
    data = json.loads(Path(trace).read_text())
    return data["traceEvents"] if isinstance(data, dict) else data


def page_thread(events):
    """(pid, tid) of the renderer main thread that ran the most script."""
    names = {(e["pid"], e["tid"]): e["args"]["name"] for e in events
             if e.get("ph") == "M" and e.get("name") == "thread_name"}
    script = {}
    for e in events:
        key = (e.get("pid"), e.get("tid"))
        if names.get(key) == "CrRendererMain" and e.get("ph") == "X" and e.get("name") in SCRIPT:
            script[key] = script.get(key, 0) + e.get("dur", 0)
    return max(script, key=script.get)


def outermost(spans):
    """The spans (start, end) not inside another one."""
    kept, end = [], -1
    for start, stop in sorted(spans):
        if start >= end:
            kept.append((start, stop))
            end = stop
        elif stop > end:
            kept[-1] = (kept[-1][0], stop)
            end = stop
    return kept


def per_poll(events):
    """Script and busy milliseconds of each poll, the first one first."""
    thread = page_thread(events)
    mine = [e for e in events if (e.get("pid"), e.get("tid")) == thread and e.get("ph") == "X"]
    polls = sorted(e["ts"] for e in events if e.get("name") == "ResourceSendRequest" and
                   str(e.get("args", {}).get("data", {}).get("url", "")).endswith("/CurrentScoring.xml"))
    script = outermost([(e["ts"], e["ts"] + e.get("dur", 0)) for e in mine if e["name"] in SCRIPT])
    busy = outermost([(e["ts"], e["ts"] + e.get("dur", 0)) for e in mine if e["name"] == TASK])
    rows = []
    for start, stop in zip(polls, polls[1:]):
        rows.append((sum(min(b, stop) - max(a, start) for a, b in script if b > start and a < stop) / 1000,
                     sum(min(b, stop) - max(a, start) for a, b in busy if b > start and a < stop) / 1000))
    return rows


def measure(build, cars, seconds, story=True, keep=None, commit=None):
    """Per poll (script, busy) of the page (at commit, else today's)."""
    work = Path(tempfile.mkdtemp(prefix="page-cost-"))
    race = server = viewer = None
    try:
        race = live.race(work, build, cars, "--laps", "4")
        live.wait_for_stream(work, " lap=1 point=0 ", cars * 3 // 4)
        names = live.put_page(work / "Zolvarin", story, commit)
        server, address = live.serve(work / "Zolvarin", work / "access.log", names)
        trace = work / "trace.json"
        categories = "toplevel,devtools.timeline,v8.execute" + (",disabled-by-default-v8.cpu_profiler" if keep else "")
        viewer = live.watch(address + "index.html", work / "profile",
                            "--trace-startup=" + categories, "--trace-startup-format=json",
                            "--trace-startup-file=" + str(trace), "--trace-startup-duration=%d" % seconds)
        time.sleep(seconds + 15)  # the trace is written once its time is up
        live.wait_for_file(trace, timeout=60)
        time.sleep(2)
        if keep:
            shutil.copy(trace, keep)
        return per_poll(events_of(trace))
    finally:
        for process in (viewer, server, race):
            live.stop(process)
        shutil.rmtree(work, ignore_errors=True)


def figures(values):
    """Median, 95th percentile and most."""
    ordered = sorted(values)
    return statistics.median(ordered), ordered[int(0.95 * (len(ordered) - 1))], ordered[-1]


def summary(values):
    return "%.2f / %.2f / %.2f" % figures(values)


def short(commit):
    return subprocess.run(["git", "-C", str(live.REPO), "rev-parse", "--short", commit + "^{commit}"],
                          capture_output=True, text=True, check=True).stdout.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(live.REPO / "build" / "win64"))
    parser.add_argument("--cars", default="20,128")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--without-story", action="store_true", help="also the page without the race story")
    parser.add_argument("--keep-trace", help="keep the trace, with V8's sampling profile, in this file")
    parser.add_argument("--against", metavar="COMMIT", help="the page at COMMIT too, measured right before today's")
    options = parser.parse_args()
    pages = [(options.against, "at " + short(options.against)), (None, "today")] if options.against else [(None, "")]
    print("machine:", live.machine())
    print("ms per poll, median / 95th percentile / most; the first poll (the whole stream) apart")
    print("%5s %6s  %22s  %22s  %16s" % ("cars", "polls", "script", "busy", "first poll s/b"))
    for cars in [int(n) for n in options.cars.split(",")]:
        for story in (True, False) if options.without_story else (True,):
            measured = {}
            for commit, what in pages:
                rows = measure(Path(options.build), cars, options.seconds, story, options.keep_trace, commit)
                measured[what] = rows[1:]
                first, rest = rows[0], rows[1:]
                print("%5d %6d  %22s  %22s  %7.1f / %6.1f  %s%s" % (
                    cars, len(rows), summary([r[0] for r in rest]), summary([r[1] for r in rest]), first[0],
                    first[1], what, "" if story else " (without the race story)"))
            if options.against:
                old, new = measured[pages[0][1]], measured["today"]
                less = ["%+.2f / %+.2f / %+.2f" % tuple(n - o for n, o in zip(figures([r[i] for r in new]),
                                                                               figures([r[i] for r in old])))
                        for i in (0, 1)]
                print("%5s %6s  %22s  %22s  %16s  today less %s" % ("", "", less[0], less[1], "", pages[0][1][3:]))


if __name__ == "__main__":
    sys.stdout.reconfigure(line_buffering=True)  # each figure as it is measured
    main()
