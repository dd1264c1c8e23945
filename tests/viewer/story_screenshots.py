#!/usr/bin/env python3
"""Makes the race story's screenshots in docs/ from real sessions of the race host: a race of 20 cars
with a full-course yellow (seed 1), shown as the page shows it after the flag (the session-end
status forms beside the kept classification and stream), and a qualifying of the same field as the
page shows it at its last update (its best-lap chart and a driver's laps with the run out of the
garage), each picture scrolled to its part of the story by tests/viewer/story_frame.html.
Usage: python3 tests/viewer/story_screenshots.py [WIN64_BUILD_DIR]
"""
import shutil
import sys
import tempfile
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import support  # noqa: E402
from story_support import LiveSite  # noqa: E402

HERE = Path(__file__).resolve().parent
SHOTS = [  # file, address, element scrolled to, width, height
    ("race-story.png", "?focus=Player", "story", 1920, 1080),
    ("race-story-phone.png", "", "story", 400, 860),
    ("race-story-pits-control.png", "?rc=fcy,incident,message", "pit-history", 1280, 800),
    ("race-story-laps.png", "?focus=Player", "lap-table", 1280, 800),
]
QUALIFYING_SHOTS = [
    ("session-story-qualifying.png", "?focus=Player", "story", 1280, 900),
    ("session-story-laps.png", "?focus=Player", "lap-table", 1280, 720),
]


def main():
    support.race_host_test.take_build_dir(sys.argv)
    work = Path(tempfile.mkdtemp(prefix="story-shots-"))
    try:
        result = support.race_host_test.race_host(work, "--cars", "20", "--sessions", "race", "--seed", "1")
        if result.returncode != 0:
            raise SystemExit("race_host failed:\n" + result.stdout + result.stderr)
        copies = work / "RaceHost" / "Race"
        output = work / "Zolvarin"
        ended = {"CurrentScoring.xml": support.with_server_state(output / "CurrentScoring.xml", 3),
                 "CurrentStream.xml": support.with_server_state(output / "CurrentStream.xml", 3),
                 "LastSessionScoring.xml": (copies / "CurrentScoring.xml").read_bytes(),
                 "LastSessionStream.xml": (copies / "CurrentStream.xml").read_bytes()}
        shoot(copies, ended, SHOTS)
        timed = work / "qualifying"
        result = support.race_host_test.race_host(timed, "--cars", "20", "--sessions", "qualifying", "--seed", "1")
        if result.returncode != 0:
            raise SystemExit("race_host failed:\n" + result.stdout + result.stderr)
        shoot(timed / "RaceHost" / "Qualifying", {}, QUALIFYING_SHOTS)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def shoot(folder, replaced, shots):
    pages = {name: HERE / name for name in ("story_frame.html", "story_frame.js")}
    with LiveSite(folder, replaced, pages) as url:
        for name, address, to, width, height in shots:
            frame = "story_frame.html?" + urllib.parse.urlencode({"page": "index.html" + address, "to": to})
            support.browser(url + frame, "--hide-scrollbars", "--window-size=%d,%d" % (width, height),
                            "--screenshot=" + str(support.REPO / "docs" / name), budget_ms=4000)
            print(support.REPO / "docs" / name)


if __name__ == "__main__":
    main()
