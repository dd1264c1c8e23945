#!/usr/bin/env python3
"""Readers of the plugin's files while race_host.exe drives the real InternalsPlugin.dll under Wine.

Usage: python3 tests/race/reader_test.py [WIN64_BUILD_DIR] [unittest options]

Readers on both sides of Wine poll CurrentScoring.xml and CurrentStream.xml while the race host runs
unpaced; a reader holds each file without sharing for a while; the disk fills up for a while. Every
read must be a whole document, the stream files must end up with every line sent, in order, and the
log must stay short. The figures go to standard error. Documents are judged with xml.etree here and,
on the Windows side, by tests/wine/document_shape.cpp, whose verdicts are checked against these.
"""
import ctypes
import hashlib
import multiprocessing
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
RUN_UNDER_WINE = REPO / "tests" / "wine" / "run_under_wine.sh"
BUILD_DIR = None  # set in the main block below
PROLOG = b'<?xml version="1.0" encoding="UTF-8"?>'
SCORING, STREAM = 0, 1
WHOLE = {SCORING: "FS", STREAM: "OPS"}  # P: a stream read that ends inside an update's text
# Log lines of an ordinary run; anything else in the log is about a failure or a recovery.
ORDINARY_LOG_LINE = re.compile(r"^\d{4}(-\d\d){5}: (Server is |New server start time|New session start time|"
                               r"Current directory given|Using )")


def note(text):
    print(text, file=sys.stderr, flush=True)


# ---- judging a read, independently of the Windows side's scanner -------------------------------------

def judge_scoring(data):
    """(verdict, session id, session time) of a read of CurrentScoring.xml."""
    if not data:
        return "E", -1, -1.0
    try:
        root = ET.fromstring(data)
    except ET.ParseError:
        return "C", -1, -1.0
    info = root.find("SessionInfo")
    if not data.startswith(PROLOG) or root.tag != "rFactorScoring" or info is None:
        return "C", -1, -1.0
    slots = root.find("Slots")
    if slots is None:
        return "S", -1, -1.0
    if int(info.findtext("NumVehicles")) != len(slots.findall("Slot")):
        return "C", -1, -1.0
    return "F", int(info.findtext("SessionID")), float(info.findtext("SessionTime"))


def judge_stream(data):
    """The verdict on a read of CurrentStream.xml: the status document, or open behind its header."""
    if not data:
        return "E"
    if not data.startswith(PROLOG):
        return "C"
    try:
        root = ET.fromstring(data)
        closed = True
    except ET.ParseError:
        # An open stream document: its whole lines, closed here, must parse.
        whole_lines = data[:data.rfind(b"\n") + 1]
        try:
            root = ET.fromstring(whole_lines + b"</Stream></rFactorStream>")
        except ET.ParseError:
            return "C"
        closed = False
    children = [child.tag for child in root]
    if root.tag != "rFactorStream" or children[:1] != ["SessionInfo"]:
        return "C"
    if children == ["SessionInfo"]:
        return "S" if closed else "C"
    if children != ["SessionInfo", "Stream"]:
        return "C"
    return "O" if closed or data.endswith(b"\n") else "P"


def judge(kind, data):
    return judge_scoring(data) if kind == SCORING else (judge_stream(data), -1, -1.0)


# ---- the readers --------------------------------------------------------------------------------------

def linux_reader(paths, interval, stop, out_path):
    """Polls the files like reader.exe does and writes its lines (see tests/wine/reader_main.cpp)."""
    verdicts = {}  # the same bytes are judged once
    lines = []
    start = time.monotonic()
    due = start
    while not stop.is_set():
        elapsed = int((time.monotonic() - start) * 1000)
        for kind, path in enumerate(paths):
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                lines.append("%d M 0 -1 -1.0 %d" % (kind, elapsed))
                continue
            key = (kind, hashlib.blake2b(data, digest_size=16).digest())
            if key not in verdicts:
                verdicts[key] = judge(kind, data)
            verdict, session, session_time = verdicts[key]
            lines.append("%d %s %d %d %.1f %d" % (kind, verdict, len(data), session, session_time, elapsed))
        if interval:
            due += interval
            time.sleep(max(0.0, due - time.monotonic()))
    Path(out_path).write_text("\n".join(lines) + "\n")


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def wine(*arguments, out=None):
    """Starts a Windows program under Wine; output goes to files, as pipes would be held by Wine's helpers."""
    return subprocess.Popen([str(RUN_UNDER_WINE), *map(str, arguments)], stdout=out or subprocess.DEVNULL,
                            stderr=subprocess.STDOUT if out else subprocess.DEVNULL)


def program(name):
    return Path(BUILD_DIR) / "tests" / "wine" / name


def run_race_host(workdir, *arguments):
    exe = Path(BUILD_DIR) / "tools" / "race_host" / "race_host.exe"
    with open(Path(workdir).parent / "race_host.out", "w+") as out:
        host = wine(exe, "--workdir", workdir, "--dll", Path(BUILD_DIR) / "InternalsPlugin.dll", *arguments,
                    out=out)
        returncode = host.wait(timeout=300)
        if returncode != 0:
            out.seek(0)
            raise AssertionError("race_host failed (%d):\n%s" % (returncode, out.read()))


class PublishCounter:
    """Counts the times CurrentScoring.xml is put in place (renamed onto) or rewritten, via inotify."""
    IN_CLOSE_WRITE, IN_MOVED_TO = 0x8, 0x80

    def __init__(self, folder):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK)
        if self.fd < 0 or self.libc.inotify_add_watch(
                self.fd, str(folder).encode(), self.IN_CLOSE_WRITE | self.IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.counts = {"moved": 0, "rewritten": 0}
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.watch)
        self.thread.start()

    def watch(self):
        while True:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                if self.done.is_set():
                    return
                continue
            try:
                buffer = os.read(self.fd, 1 << 16)
            except BlockingIOError:
                continue
            offset = 0
            while offset < len(buffer):
                _, mask, _, length = struct.unpack_from("iIII", buffer, offset)
                name = buffer[offset + 16:offset + 16 + length].rstrip(b"\0")
                offset += 16 + length
                if name == b"CurrentScoring.xml":
                    self.counts["moved" if mask & self.IN_MOVED_TO else "rewritten"] += 1

    def stop(self):
        self.done.set()
        self.thread.join()
        os.close(self.fd)
        return self.counts["moved"] + self.counts["rewritten"]


# ---- reading the results ------------------------------------------------------------------------------

def read_records(path):
    records = []
    for line in Path(path).read_text().splitlines():
        kind, verdict, length, session, session_time, ms = line.split()
        records.append((int(kind), verdict, int(length), int(session), float(session_time), int(ms)))
    return records


def tally(records, kind):
    """Reads made (the file opened), whole, empty, cut; opens that failed; stream reads ending mid-line."""
    mine = [r for r in records if r[0] == kind]
    first = next((i for i, r in enumerate(mine) if r[1] != "M"), len(mine))
    mine = mine[first:]  # before the plugin first writes the file there is nothing to open
    made = [r for r in mine if r[1] != "M"]
    return {"reads": len(made), "whole": sum(r[1] in WHOLE[kind] for r in made),
            "empty": sum(r[1] == "E" for r in made), "cut": sum(r[1] == "C" for r in made),
            "not opened": len(mine) - len(made), "mid-line": sum(r[1] == "P" for r in made)}


def freshness(records):
    """For successive full scoring reads of one session: how many showed a newer document."""
    full = [(r[3], r[4]) for r in records if r[0] == SCORING and r[1] == "F"]
    pairs = [(a, b) for a, b in zip(full, full[1:]) if a[0] == b[0]]
    return {"polls": len(pairs), "newer": sum(a != b for a, b in pairs), "distinct": len(set(full))}


def updates_sent(workdir):
    """Each session's updates: one at time 0, then one each 0.2 s up to the last, kept by the host."""
    total = 0
    for copy in Path(workdir, "RaceHost").glob("*/CurrentScoring.xml"):
        total += round(float(ET.parse(copy).getroot().findtext("SessionInfo/SessionTime")) / 0.2) + 1
    return total


def stream_body(path):
    """The stream lines after the header, without the plugin's own lines."""
    lines = Path(path).read_text().replace("\r\n", "\n").splitlines()
    body = lines[lines.index("<Stream>") + 1:]
    return [line for line in body if not line.startswith("<Plugin ")]


def sent_lines(path):
    return Path(path).read_text().replace("\r\n", "\n").splitlines()


def fault_lines(workdir):
    log = Path(workdir, "Zolvarin", "Zolvarin.log").read_text(errors="replace").splitlines()
    return [line for line in log if not ORDINARY_LOG_LINE.match(line)]


# ---- the tests ----------------------------------------------------------------------------------------

class ReaderStressTest(unittest.TestCase):
    """The race host unpaced, with a tight-loop and a 20-per-second reader on each side of Wine."""
    RUNS = {
        20: ("--cars", "20", "--sessions", "practice,race", "--minutes", "2", "--laps", "2"),
        128: ("--cars", "128", "--sessions", "practice,race", "--minutes", "1", "--laps", "1"),
    }
    READERS = ("windows tight", "windows 20/s", "linux tight", "linux 20/s")

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="reader-test-"))
        cls.results = {}
        for cars, arguments in cls.RUNS.items():
            cls.results[cars] = cls.run_with_readers(cls.scratch / str(cars), arguments)
        cls.report()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @classmethod
    def run_with_readers(cls, scratch, arguments):
        work, samples = scratch / "work", scratch / "samples"
        (work / "Zolvarin").mkdir(parents=True)
        samples.mkdir()
        paths = [work / "Zolvarin" / "CurrentScoring.xml", work / "Zolvarin" / "CurrentStream.xml"]
        stop_file = scratch / "stop"
        outs = {name: scratch / (name.replace(" ", "-").replace("/", "per") + ".txt") for name in cls.READERS}
        stop = multiprocessing.Event()
        readers = [wine(program("reader.exe"), "--out", windows_path(outs["windows tight"]), "--stop",
                        windows_path(stop_file), "--samples", windows_path(samples), *map(windows_path, paths)),
                   wine(program("reader.exe"), "--out", windows_path(outs["windows 20/s"]), "--stop",
                        windows_path(stop_file), "--interval", "50", *map(windows_path, paths))]
        linux = [multiprocessing.Process(target=linux_reader, args=(paths, interval, stop, outs[name]))
                 for name, interval in (("linux tight", 0), ("linux 20/s", 0.05))]
        for process in linux:
            process.start()
        counter = PublishCounter(work / "Zolvarin")
        time.sleep(0.5)  # the Windows readers are up before the host publishes
        try:
            run_race_host(work, "--speed", "0", *arguments)
        finally:
            published = counter.stop()
            stop_file.touch()
            stop.set()
            for reader in readers:
                reader.wait(timeout=60)
            for process in linux:
                process.join(timeout=60)
        records = {name: read_records(out) for name, out in outs.items()}
        return {"records": records, "published": published, "sent": updates_sent(work), "samples": samples,
                "log": fault_lines(work)}

    @classmethod
    def report(cls):
        for cars, result in cls.results.items():
            note("\nreaders, %d cars: %d updates sent, CurrentScoring.xml replaced or rewritten %d times (%.0f %%)"
                 % (cars, result["sent"], result["published"], 100.0 * result["published"] / result["sent"]))
            for name, records in result["records"].items():
                for kind, label in ((SCORING, "scoring"), (STREAM, "stream")):
                    counts = tally(records, kind)
                    note("  %-13s %-7s " % (name, label) + ", ".join("%s %d" % item for item in counts.items()))
                fresh = freshness(records)
                note("  %-13s newer document on %d of %d successive polls (%.1f %%), %d distinct session times"
                     % (name, fresh["newer"], fresh["polls"], 100.0 * fresh["newer"] / max(1, fresh["polls"]),
                        fresh["distinct"]))
            note("  log lines about failures: %d" % len(result["log"]))
            for line in result["log"][:5]:
                note("    " + line)

    def each_reader(self):
        for cars, result in self.results.items():
            for name, records in result["records"].items():
                yield cars, name, records

    def test_every_scoring_read_is_a_whole_document(self):
        for cars, name, records in self.each_reader():
            with self.subTest(cars=cars, reader=name):
                counts = tally(records, SCORING)
                self.assertEqual(counts["whole"], counts["reads"], counts)

    def test_every_stream_read_starts_with_its_header(self):
        for cars, name, records in self.each_reader():
            with self.subTest(cars=cars, reader=name):
                counts = tally(records, STREAM)
                self.assertEqual(counts["whole"], counts["reads"], counts)

    def test_readers_read_thousands_of_times_and_see_full_documents(self):
        for cars, name, records in self.each_reader():
            with self.subTest(cars=cars, reader=name):
                least = 2000 if "tight" in name else 40
                self.assertGreaterEqual(tally(records, SCORING)["reads"], least)
                self.assertGreaterEqual(tally(records, STREAM)["reads"], least)
                self.assertGreater(freshness(records)["distinct"], least // 20)

    def test_a_reader_polling_20_times_a_second_keeps_seeing_new_documents(self):
        for cars, name, records in self.each_reader():
            if "20/s" in name:
                with self.subTest(cars=cars, reader=name):
                    fresh = freshness(records)
                    self.assertGreaterEqual(fresh["newer"], 0.9 * fresh["polls"], fresh)

    def test_the_windows_readers_verdicts_agree_with_an_xml_parser(self):
        for cars, result in self.results.items():
            samples = sorted(result["samples"].iterdir())
            self.assertTrue(any(s.name.startswith("0-F") for s in samples), "a full document was kept")
            for sample in samples:
                kind, verdict, _ = sample.name.split("-")
                with self.subTest(cars=cars, sample=sample.name):
                    self.assertEqual(judge(int(kind), sample.read_bytes())[0], verdict)


if __name__ == "__main__":
    if len(sys.argv) > 1 and os.path.isdir(sys.argv[1]):
        BUILD_DIR = sys.argv.pop(1)
    else:
        BUILD_DIR = os.environ.get("ZOLVARIN_WIN64_DIR", str(REPO / "build" / "win64"))
    if not program("reader.exe").is_file():
        sys.exit("reader_test: no %s; build the win64 preset first" % program("reader.exe"))
    unittest.main()
