#!/usr/bin/env python3
"""Makes the live page's screenshots in docs/ from a real race of the race host.

Runs race_host.exe under Wine through a 5-lap race of 20 cars (stops begin on lap 2) at ten times real time, keeps a copy
of CurrentScoring.xml every quarter of a second, then plays the copies of the first lap to
headless Chromium (one a second, so the track map is learnt as in a browser that watched) and
takes each view's picture on one from halfway through the last lap, or, for the pictures of the
pit marks (the phone's status column, the light overlay's pit row), on the first copy halfway
through the stops in which a car of the top ten is in the pit lane; the "Session ended" picture
shows the race's final document as LastSessionScoring.xml beside a session-end status form.
Usage: python3 tests/viewer/screenshots.py [WIN64_BUILD_DIR]
"""
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import support  # noqa: E402

DOCS = support.REPO / "docs"
SHOTS = [  # file, address, width, height
    ("live-timing.png", "", 1920, 1080),
    ("live-timing-classes.png", "?group=class", 1500, 900),
    ("overlay-tower.png", "?overlay=tower&rows=10&show=int", 400, 396),
    ("overlay-map.png", "?overlay=map", 640, 400),
]
PIT_SHOTS = [  # taken while a car of the top ten is in the pit lane
    ("live-timing-phone.png", "", 400, 860),
    ("overlay-tower-light.png", "?overlay=tower&rows=10&theme=light", 400, 396),
]


def capture_race(work):
    exe = Path(support.race_host_test.BUILD_DIR) / "tools" / "race_host" / "race_host.exe"
    command = [str(support.REPO / "tests" / "wine" / "run_under_wine.sh"), str(exe), "--workdir", str(work),
               "--dll", str(Path(support.race_host_test.BUILD_DIR) / "InternalsPlugin.dll"), "--cars", "20",
               "--sessions", "race", "--laps", "5", "--speed", "10"]
    race = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    scoring = work / "Zolvarin" / "CurrentScoring.xml"
    copies = []
    while race.poll() is None:
        try:
            text = scoring.read_text(encoding="utf-8")
            if "<Slots>" in text and (not copies or copies[-1][0] != text):
                stream = (work / "Zolvarin" / "CurrentStreamFiltered.xml").read_text(encoding="utf-8")
                copies.append((text, stream))
        except (OSError, UnicodeDecodeError):
            pass
        time.sleep(0.25)
    return copies


def leader_laps(text):
    slots = ET.fromstring(text.encode("utf-8")).iter("Slot")
    return max(int(slot.findtext("Laps")) for slot in slots)


def top_ten_in_pits(text):
    slots = ET.fromstring(text.encode("utf-8")).iter("Slot")
    return any(int(slot.findtext("Place")) <= 10 and slot.findtext("InPits") == "1" for slot in slots)


def shoot(files, sequences, address, width, height, target, budget_ms):
    with support.Site(files, sequences) as url:
        support.browser(url + address, "--hide-scrollbars", "--window-size=%d,%d" % (width, height),
                        "--screenshot=" + str(target), budget_ms=budget_ms)


def main():
    support.race_host_test.take_build_dir(sys.argv)
    work = Path(tempfile.mkdtemp(prefix="viewer-shots-"))
    try:
        copies = capture_race(work)
        # the first laps teach the page the map; the picture is taken halfway through the last lap
        first_laps = [copy for copy in copies if leader_laps(copy[0]) < 2]
        last_lap = [copy for copy in copies if leader_laps(copy[0]) == 4]
        played = first_laps[::max(1, len(first_laps) // 60)] + [last_lap[len(last_lap) // 2]]
        stops = [n for n, copy in enumerate(copies) if leader_laps(copy[0]) >= 1 and top_ten_in_pits(copy[0])]
        if not stops:
            raise SystemExit("no copy with a car of the top ten in the pit lane")
        at_stop = stops[len(stops) // 2]
        before = copies[:at_stop]
        pit_played = before[::max(1, len(before) // 60)] + [copies[at_stop]]
        final = (work / "RaceHost" / "FinalScoring.xml").read_text(encoding="utf-8")
        status = (work / "Zolvarin" / "CurrentScoring.xml").read_text(encoding="utf-8")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sequences = {"CurrentScoring.xml": [text for text, _ in played]}
    files = {"CurrentStreamFiltered.xml": played[-1][1]}
    for name, address, width, height in SHOTS:
        shoot(files, sequences, address, width, height, DOCS / name, 1000 * len(played) + 2500)
        print(DOCS / name)
    pit_sequences = {"CurrentScoring.xml": [text for text, _ in pit_played]}
    for name, address, width, height in PIT_SHOTS:
        shoot({"CurrentStreamFiltered.xml": pit_played[-1][1]}, pit_sequences, address, width, height, DOCS / name,
              1000 * len(pit_played) + 2500)
        print(DOCS / name)
    ended = {"CurrentScoring.xml": status.replace("<ServerState>0<", "<ServerState>3<"),
             "LastSessionScoring.xml": final, "CurrentStreamFiltered.xml": files["CurrentStreamFiltered.xml"]}
    shoot(ended, None, "", 1280, 720, DOCS / "live-timing-ended.png", 2500)
    print(DOCS / "live-timing-ended.png")


if __name__ == "__main__":
    main()
