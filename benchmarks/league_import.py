#!/usr/bin/env python3
"""zolvarin-league importing a long race: the race host's race of 128 cars (--speed 0, under Wine
with the real DLL) kept in its Sessions folder, gathered into a new archive from the folder and over
HTTP from 127.0.0.1 (tests/league/http_fault_server.py, no fault), then the race's results document
made from the archive (publish of a one-round season). Each is timed as the program runs, best and
median of several runs, each into an archive of its own; the archive's size is its file's.

Usage: python3 benchmarks/league_import.py [--laps 930] [--cars 128] [--runs 3]
           [--native build/native] [--win64 build/win64] [--workdir DIR]
--workdir reuses a race host's working folder made before (its Zolvarin/Sessions), or names where the
race is made (kept afterwards). 930 laps of the race host's Rivermoor Circuit are 24 hours.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]


def league_file(servers):
    return ('name = "Benchmark"\nseason = "2027"\narchive = "league.sqlite"\n\n' + servers +
            '\n[[rounds]]\nname = "Long"\nsessions = [ { server = "s", session = "Race1", start = "2027-01-01" } ]\n'
            '\n[[entries]]\ndriver = "Player"\n\n[points]\nrace = "f1"\n')


def make_race(win64, workdir, cars, laps):
    exe = win64 / "tools" / "race_host" / "race_host.exe"
    started = time.monotonic()
    subprocess.run([str(REPO / "tests" / "wine" / "run_under_wine.sh"), str(exe), "--speed", "0", "--cars",
                    str(cars), "--laps", str(laps), "--sessions", "race", "--workdir", str(workdir), "--dll",
                    str(win64 / "InternalsPlugin.dll")], check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - started


def timed(command, cwd):
    started = time.monotonic()
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    took = time.monotonic() - started
    if done.returncode != 0:
        sys.exit("%s failed:\n%s%s" % (" ".join(command), done.stdout, done.stderr))
    return took


def start_of(sessions):
    names = sorted(p.name for p in sessions.glob("*-Race1-Scoring.xml"))
    return names[-1][:10]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--laps", type=int, default=930)
    parser.add_argument("--cars", type=int, default=128)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--native", default=str(REPO / "build" / "native"))
    parser.add_argument("--win64", default=str(REPO / "build" / "win64"))
    parser.add_argument("--workdir")
    args = parser.parse_args()
    league = Path(args.native) / "tools" / "league" / "zolvarin-league"
    workdir = Path(args.workdir) if args.workdir else Path(tempfile.mkdtemp(prefix="league-race-"))
    sessions = workdir / "Zolvarin" / "Sessions"
    if not (sessions / "SessionIndex.xml").exists():
        took = make_race(Path(args.win64), workdir, args.cars, args.laps)
        print("race host: %d cars, %d laps, %.0f s under Wine" % (args.cars, args.laps, took))
    scoring = sorted(sessions.glob("*-Race1-Scoring.xml"))[-1]
    stream = scoring.with_name(scoring.name.replace("-Scoring.xml", "-Stream.xml"))
    print("kept files: scoring %d bytes, stream %d bytes" % (scoring.stat().st_size, stream.stat().st_size))

    server = subprocess.Popen([sys.executable, str(REPO / "tests" / "league" / "http_fault_server.py"),
                               str(sessions)], stdout=subprocess.PIPE, text=True)
    port = server.stdout.readline().strip()
    figures = {"folder": [], "http": [], "results": []}
    size = 0
    try:
        for run in range(args.runs):
            for source, servers in (("folder", 'folder = "%s"' % sessions),
                                    ("http", 'url = "http://127.0.0.1:%s"' % port)):
                with tempfile.TemporaryDirectory(dir=os.environ.get("ZOLVARIN_BENCH_DIR")) as scratch:
                    text = league_file('[[servers]]\nname = "s"\n' + servers + "\n")
                    text = text.replace('start = "2027-01-01"', 'start = "%s"' % start_of(sessions))
                    (Path(scratch) / "league.toml").write_text(text)
                    figures[source].append(timed([str(league), "gather", "league.toml"], scratch))
                    size = (Path(scratch) / "league.sqlite").stat().st_size
                    if source == "folder":
                        figures["results"].append(timed([str(league), "publish", "league.toml", "out"], scratch))
    finally:
        server.terminate()
        server.wait()
    for name, label in (("folder", "gather from the folder"), ("http", "gather over HTTP (127.0.0.1)"),
                        ("results", "publish (results document of the race, one round)")):
        values = figures[name]
        print("%-52s best %.2f s, median %.2f s (%d runs)" % (label, min(values), statistics.median(values),
                                                               len(values)))
    print("archive: %d bytes" % size)
    if not args.workdir:
        shutil.rmtree(workdir)


if __name__ == "__main__":
    main()
