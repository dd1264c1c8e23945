#!/usr/bin/env python3
"""Publishing a 20-round season with zolvarin-league, from race host events under Wine.

Runs the race host 20 times on one server's folder (20 cars; a qualifying and a 10-lap race each),
gathers them into the archive, then times `zolvarin-league publish` (median of five runs, each into a
fresh folder) and prints the archive's size and the published files' count and bytes, for
docs/benchmarks.md. The archive's making is timed too, once (gather of all 40 sessions).

Usage: python3 benchmarks/league_season.py [WIN64_BUILD_DIR] [NATIVE_BUILD_DIR] [--rounds N]
"""
import argparse
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "race"))
import race_host_test  # noqa: E402


def league_file(rounds):
    lines = ['name = "Benchmark Cup"', 'season = "2027"', 'archive = "cup.sqlite"',
             '[[servers]]', 'name = "eu"', 'folder = "eu/Zolvarin/Sessions"']
    for number, (qualifying, race) in enumerate(rounds, 1):
        lines += ['[[rounds]]', 'name = "Round %d"' % number, "sessions = [",
                  '  { server = "eu", session = "Qualifying1", start = "%s" },' % qualifying,
                  '  { server = "eu", session = "Race1", start = "%s" },' % race, "]"]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("win64", nargs="?", default=str(REPO / "build" / "win64"))
    parser.add_argument("native", nargs="?", default=str(REPO / "build" / "native"))
    parser.add_argument("--rounds", type=int, default=20)
    options = parser.parse_args()
    race_host_test.BUILD_DIR = options.win64
    tool = Path(options.native) / "tools" / "league" / "zolvarin-league"
    scratch = Path(tempfile.mkdtemp(prefix="league-season-bench-"))
    try:
        rounds = []
        for _ in range(options.rounds):
            result = race_host_test.race_host(scratch / "eu", "--cars", "20", "--seed", "1", "--sessions",
                                              "qualifying,race", "--minutes", "5", "--laps", "10", "--pause", "1")
            if result.returncode != 0:
                raise SystemExit("race_host failed:\n%s%s" % (result.stdout, result.stderr))
            index = ET.parse(scratch / "eu" / "Zolvarin" / "Sessions" / "SessionIndex.xml").getroot()
            starts = [s.findtext("SessionStart") for s in index.findall("Session")][-2:]
            rounds.append(starts)
        entries = set()
        for line in (scratch / "eu" / "RaceHost" / "Race" / "Classification.txt").read_text().splitlines()[1:]:
            entries.add(line.split("\t")[2])
        text = league_file(rounds)
        for name in sorted(entries):
            text += '[[entries]]\ndriver = "%s"\n' % name
        text += '[points]\nrace = "f1"\nqualifying = [3, 2, 1]\npole = 1\nfastest_lap = 1\nlap_led = 1\n' \
                'most_laps_led = 2\nminimum_distance_percent = 75\ndrop_worst = 2\n'
        league = scratch / "cup.toml"
        league.write_text(text)
        began = time.monotonic()
        gathered = subprocess.run([str(tool), "gather", str(league)], capture_output=True, text=True)
        gather_seconds = time.monotonic() - began
        if gathered.returncode != 0:
            raise SystemExit(gathered.stderr)
        times = []
        for run in range(5):
            out = scratch / ("site%d" % run)
            began = time.monotonic()
            published = subprocess.run([str(tool), "publish", str(league), str(out)], capture_output=True, text=True)
            times.append(time.monotonic() - began)
            if published.returncode != 0:
                raise SystemExit(published.stderr)
        files = [p for p in (scratch / "site0").rglob("*") if p.is_file()]
        print("rounds %d, sessions %d" % (options.rounds, 2 * options.rounds))
        print("gather (all sessions, once): %.2f s" % gather_seconds)
        print("archive: %.1f MB" % ((scratch / "cup.sqlite").stat().st_size / 1e6))
        print("publish: median %.3f s (min %.3f, max %.3f)" % (statistics.median(times), min(times), max(times)))
        print("published: %d files, %.1f MB" % (len(files), sum(p.stat().st_size for p in files) / 1e6))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
