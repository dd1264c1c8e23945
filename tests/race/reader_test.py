#!/usr/bin/env python3
"""Readers of the plugin's files while race_host.exe drives the real InternalsPlugin.dll under Wine.

Usage: python3 tests/race/reader_test.py [WIN64_BUILD_DIR] [unittest options]

Readers on both sides of Wine poll CurrentScoring.xml and CurrentStream.xml while the race host runs
unpaced; a reader holds each file without sharing for a while, and the stream file over the end of a
session; one that shares all but deletion holds the scoring file over the end of a session; the disk
fills up for a while. Every read must be a whole document, the stream files must
end up with every line sent, in order, and the log must stay short. The figures go to standard
error. Documents are judged with xml.etree here and, on the Windows side, by
tests/wine/document_shape.cpp, whose verdicts are checked against these.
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
# Linux makes a file longer page by page while one write runs, so a reader can see an update cut
# where a page ends even though it went out in one write.
PAGE = 4096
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
    try:
        vehicles, session = int(info.findtext("NumVehicles")), int(info.findtext("SessionID"))
        session_time = float(info.findtext("SessionTime"))
    except (TypeError, ValueError):
        return "C", -1, -1.0
    if vehicles != len(slots.findall("Slot")):
        return "C", -1, -1.0
    return "F", session, session_time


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

def linux_reader(paths, interval, stop, out_path, start=None):
    """Polls the files like reader.exe does and writes its lines (see tests/wine/reader_main.cpp).

    Times are milliseconds since start, a time.monotonic() value, or since the reader began. The first
    few reads of each kind that is not a whole line's end are kept beside out_path, to be looked at."""
    verdicts = {}  # the same bytes are judged once
    kept = {}
    lines = []
    start = start or time.monotonic()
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
            if verdict in "ECP" and kept.get((kind, verdict), 0) < 3:
                kept[(kind, verdict)] = kept.get((kind, verdict), 0) + 1
                Path("%s.%d-%s-%d.xml" % (out_path, kind, verdict, kept[(kind, verdict)])).write_bytes(data)
            lines.append("%d %s %d %d %.1f %d" % (kind, verdict, len(data), session, session_time, elapsed))
        if interval:
            due += interval
            time.sleep(max(0.0, due - time.monotonic()))
    Path(out_path).write_text("\n".join(lines) + "\n")


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def file_name(windows):
    return windows.rsplit("\\", 1)[-1]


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
    """Reads made (the file opened), whole, empty, cut; opens that failed; stream reads ending mid-line
    (at a page's end, or elsewhere)."""
    mine = [r for r in records if r[0] == kind]
    first = next((i for i, r in enumerate(mine) if r[1] != "M"), len(mine))
    mine = mine[first:]  # before the plugin first writes the file there is nothing to open
    made = [r for r in mine if r[1] != "M"]
    return {"reads": len(made), "whole": sum(r[1] in WHOLE[kind] for r in made),
            "empty": sum(r[1] == "E" for r in made), "cut": sum(r[1] == "C" for r in made),
            "not opened": len(mine) - len(made),
            "mid-line": sum(r[1] == "P" and r[2] % PAGE != 0 for r in made),
            "mid-line at a page's end": sum(r[1] == "P" and r[2] % PAGE == 0 for r in made)}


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


def figures(counts):
    return ", ".join("%s %d" % item for item in counts.items())


def stream_body(path):
    """The stream lines after the header, without the plugin's own lines."""
    lines = Path(path).read_text().replace("\r\n", "\n").splitlines()
    body = lines[lines.index("<Stream>") + 1:]
    return [line for line in body if not line.startswith("<Plugin ")]


def sent_lines(path):
    return Path(path).read_text().replace("\r\n", "\n").splitlines()


def remove_scratch(folder):
    if os.environ.get("ZOLVARIN_KEEP_SCRATCH"):
        note("kept " + str(folder))
    else:
        shutil.rmtree(folder, ignore_errors=True)


def fault_lines(workdir):
    log = Path(workdir, "Zolvarin", "Zolvarin.log").read_text(errors="replace").splitlines()
    return [line for line in log if not ORDINARY_LOG_LINE.match(line)]


# ---- the tests ----------------------------------------------------------------------------------------

SCORING_DOCUMENT = (
    b'<?xml version="1.0" encoding="UTF-8"?>\r\n'
    b'<?xml-stylesheet type="text/xsl" href="CurrentScoring.xsl"?>\r\n'
    b'<rFactorScoring>\r\n\r\n<SessionInfo>\r\n <ServerState>2</ServerState>\r\n'
    b' <SessionID>10</SessionID>\r\n'
    b' <SessionTime>892.2</SessionTime>\r\n <NumVehicles>2</NumVehicles>\r\n'
    b' <PlayerName>Ann &amp; &#x42;o</PlayerName>\r\n</SessionInfo>\r\n'
    b'<Slots>\r\n<Slot>\r\n <SlotID>0</SlotID>\r\n <DriverName>Dana &lt;D&gt;</DriverName>\r\n</Slot>\r\n'
    b'<Slot>\r\n <SlotID>1</SlotID>\r\n <DriverName>Hugo</DriverName>\r\n</Slot>\r\n</Slots>\r\n'
    b'</rFactorScoring>\r\n')
SCORING_STATUS = (
    b'<?xml version="1.0" encoding="UTF-8"?>\r\n<rFactorScoring>\r\n\r\n<SessionInfo>\r\n'
    b' <ServerState>0</ServerState>\r\n <SessionStart>0</SessionStart>\r\n</SessionInfo>\r\n'
    b'</rFactorScoring>\r\n')
STREAM_HEADER = (
    b'<?xml version="1.0" encoding="UTF-8"?>\r\n<rFactorStream>\r\n\r\n<SessionInfo>\r\n'
    b' <ServerState>2</ServerState>\r\n <SessionStart>2026-12-22-22-50-53</SessionStart>\r\n'
    b'</SessionInfo>\r\n'
    b'<Stream>\r\n')
STREAM_LINES = (b'<Plugin et="0.0">New session started</Plugin>\r\n'
                b'<Score et="38.5">Karel Costa(45) lap=1 point=1 t=28.316 et=38.525</Score>\r\n')
STREAM_STATUS = (
    b'<?xml version="1.0" encoding="UTF-8"?>\r\n<rFactorStream>\r\n\r\n<SessionInfo>\r\n'
    b' <ServerState>0</ServerState>\r\n <SessionStart>0</SessionStart>\r\n</SessionInfo>\r\n'
    b'</rFactorStream>\r\n')


def before(data, marker, extra=0):
    return data[:data.index(marker) + extra]


# What a reader may get (F, S, O, P) and what it must never get (E, C), each with the verdict due.
JUDGE_CASES = [
    ("whole full document", SCORING, SCORING_DOCUMENT, "F"),
    ("status document", SCORING, SCORING_STATUS, "S"),
    ("empty file", SCORING, b"", "E"),
    ("cut inside a slot", SCORING, before(SCORING_DOCUMENT, b"Hugo"), "C"),
    ("cut before the root closes", SCORING, before(SCORING_DOCUMENT, b"</rFactorScoring>"), "C"),
    ("cut inside an entity", SCORING, before(SCORING_DOCUMENT, b"amp;", 2), "C"),
    ("new status document over the tail of a longer old one", SCORING,
     SCORING_STATUS + SCORING_DOCUMENT[len(SCORING_STATUS):], "C"),
    ("two documents one after the other", SCORING, SCORING_DOCUMENT + SCORING_DOCUMENT, "C"),
    ("a slot fewer than NumVehicles says", SCORING,
     SCORING_DOCUMENT.replace(b"<NumVehicles>2", b"<NumVehicles>3"), "C"),
    ("no NumVehicles", SCORING, SCORING_DOCUMENT.replace(b" <NumVehicles>2</NumVehicles>\r\n", b""), "C"),
    ("a stream document in place of the scoring document", SCORING, STREAM_STATUS, "C"),
    ("no prolog", SCORING, SCORING_DOCUMENT[SCORING_DOCUMENT.index(b"<rFactorScoring>"):], "C"),
    ("stream header alone", STREAM, STREAM_HEADER, "O"),
    ("stream header and lines", STREAM, STREAM_HEADER + STREAM_LINES, "O"),
    ("stream ending inside a line", STREAM, STREAM_HEADER + STREAM_LINES[:70], "P"),
    ("stream ending between CR and LF", STREAM, STREAM_HEADER + STREAM_LINES[:-1], "P"),
    ("stream status document", STREAM, STREAM_STATUS, "S"),
    ("empty stream file", STREAM, b"", "E"),
    ("stream header cut inside SessionInfo", STREAM, before(STREAM_HEADER, b"</SessionInfo>"), "C"),
    ("stream header without its Stream line", STREAM, before(STREAM_HEADER, b"<Stream>"), "C"),
    ("lines appended behind the status document", STREAM, STREAM_STATUS + STREAM_LINES, "C"),
    ("lines without a header", STREAM, STREAM_LINES, "C"),
    ("a second header behind the lines", STREAM, STREAM_HEADER + STREAM_LINES + STREAM_HEADER, "C"),
    ("a line cut off and the next one behind it", STREAM,
     STREAM_HEADER + STREAM_LINES[:60] + STREAM_LINES, "C"),
]


class JudgeTest(unittest.TestCase):
    """The readers' two judges, reader.exe's scanner and xml.etree here, agree on a table of reads."""

    def test_both_judges_give_each_read_its_verdict(self):
        with tempfile.TemporaryDirectory() as scratch:
            for kind, label in ((SCORING, "scoring"), (STREAM, "stream")):
                cases = [case for case in JUDGE_CASES if case[1] == kind]
                paths = [Path(scratch, "%s-%d.xml" % (label, number)) for number in range(len(cases))]
                for path, case in zip(paths, cases):
                    path.write_bytes(case[2])
                with tempfile.TemporaryFile("w+") as out:
                    wine(program("reader.exe"), "--judge", label, *map(windows_path, paths), out=out).wait(60)
                    out.seek(0)
                    windows = out.read().split()
                self.assertEqual(len(windows), len(cases), windows)
                for (name, _, data, verdict), windows_verdict in zip(cases, windows):
                    with self.subTest(case=name):
                        self.assertEqual(judge(kind, data)[0], verdict, "xml.etree")
                        self.assertEqual(windows_verdict, verdict, "reader.exe")

class ReaderStressTest(unittest.TestCase):
    """The race host unpaced, with a tight-loop and a 20-per-second reader on each side of Wine; and
    once with the 20-per-second readers alone, which should let nearly every update through."""
    TWENTY = ("--cars", "20", "--sessions", "practice,race", "--minutes", "2", "--laps", "2")
    # Without tight-loop readers the host runs faster, and a 20-per-second reader needs its polls.
    TWENTY_LONGER = ("--cars", "20", "--sessions", "practice,race", "--minutes", "8", "--laps", "5")
    FULL_FIELD = ("--cars", "128", "--sessions", "practice,race", "--minutes", "1", "--laps", "2")
    ALL_READERS = ("windows tight", "windows 20/s", "linux tight", "linux 20/s")
    RUNS = {
        "20 cars": (TWENTY, ALL_READERS),
        "128 cars": (FULL_FIELD, ALL_READERS),
        "20 cars, 20/s readers alone": (TWENTY_LONGER, ("windows 20/s", "linux 20/s")),
    }

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="reader-test-"))
        cls.results = {}
        for number, (run, (arguments, readers)) in enumerate(cls.RUNS.items()):
            cls.results[run] = cls.run_with_readers(cls.scratch / str(number), arguments, readers)
        cls.report()

    @classmethod
    def tearDownClass(cls):
        remove_scratch(cls.scratch)

    @classmethod
    def run_with_readers(cls, scratch, arguments, names):
        work, samples = scratch / "work", scratch / "samples"
        (work / "Zolvarin").mkdir(parents=True)
        paths = [work / "Zolvarin" / "CurrentScoring.xml", work / "Zolvarin" / "CurrentStream.xml"]
        stop_file = scratch / "stop"
        outs = {name: scratch / (name.replace(" ", "-").replace("/", "per") + ".txt") for name in names}
        stop = multiprocessing.Event()
        readers, linux = [], []
        for name in names:
            interval = 0.05 if "20/s" in name else 0
            if name.startswith("windows"):
                kept = samples / outs[name].stem
                kept.mkdir(parents=True)
                readers.append(wine(program("reader.exe"), "--out", windows_path(outs[name]), "--stop",
                                    windows_path(stop_file), "--interval", str(int(interval * 1000)),
                                    "--samples", windows_path(kept), *map(windows_path, paths)))
            else:
                linux.append(multiprocessing.Process(target=linux_reader,
                                                     args=(paths, interval, stop, outs[name])))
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
        for run, result in cls.results.items():
            note("\nreaders, %s: %d updates sent, CurrentScoring.xml replaced or rewritten %d times (%.0f %%)"
                 % (run, result["sent"], result["published"], 100.0 * result["published"] / result["sent"]))
            for name, records in result["records"].items():
                for kind, label in ((SCORING, "scoring"), (STREAM, "stream")):
                    counts = tally(records, kind)
                    note("  %-13s %-7s %s" % (name, label, figures(counts)))
                fresh = freshness(records)
                note("  %-13s newer document on %d of %d successive polls (%.1f %%), %d distinct times"
                     % (name, fresh["newer"], fresh["polls"], 100.0 * fresh["newer"] / max(1, fresh["polls"]),
                        fresh["distinct"]))
            note("  log lines about failures: %d" % len(result["log"]))
            for line in result["log"][:5]:
                note("    " + line)

    def each_reader(self):
        for run, result in self.results.items():
            for name, records in result["records"].items():
                yield run, name, records

    def test_every_scoring_read_is_a_whole_document(self):
        for run, name, records in self.each_reader():
            with self.subTest(run=run, reader=name):
                counts = tally(records, SCORING)
                self.assertEqual(counts["whole"], counts["reads"], counts)

    def test_every_stream_read_starts_with_its_header(self):
        for run, name, records in self.each_reader():
            with self.subTest(run=run, reader=name):
                counts = tally(records, STREAM)
                self.assertEqual(counts["whole"], counts["reads"], counts)

    def test_stream_reads_end_after_a_whole_line(self):
        for run, name, records in self.each_reader():
            with self.subTest(run=run, reader=name):
                self.assertEqual(tally(records, STREAM)["mid-line"], 0, "updates are appended in one write")

    def test_readers_read_thousands_of_times_and_see_full_documents(self):
        for run, name, records in self.each_reader():
            with self.subTest(run=run, reader=name):
                # Loose enough for a machine of two cores, where the readers share them with Wine.
                least = 500 if "tight" in name else 20
                self.assertGreaterEqual(tally(records, SCORING)["reads"], least)
                self.assertGreaterEqual(tally(records, STREAM)["reads"], least)
                self.assertGreater(freshness(records)["distinct"], least // 20)
        for run, result in self.results.items():
            if "tight" in " ".join(result["records"]):
                with self.subTest(run=run):
                    reads = sum(tally(records, SCORING)["reads"] for records in result["records"].values())
                    self.assertGreaterEqual(reads, 2000)

    def test_a_reader_polling_20_times_a_second_keeps_seeing_new_documents(self):
        for run, name, records in self.each_reader():
            if "20/s" in name:
                with self.subTest(run=run, reader=name):
                    fresh = freshness(records)
                    self.assertGreaterEqual(fresh["newer"], 0.9 * fresh["polls"], fresh)

    def test_with_20_per_second_readers_alone_nearly_every_update_is_published(self):
        result = self.results["20 cars, 20/s readers alone"]
        self.assertGreaterEqual(result["published"], 0.95 * result["sent"])

    def test_the_log_stays_a_few_lines_long(self):
        for run, result in self.results.items():
            with self.subTest(run=run):
                self.assertLessEqual(len(result["log"]), 10, "\n".join(result["log"][:4]))

    def test_the_windows_readers_verdicts_agree_with_an_xml_parser(self):
        for run, result in self.results.items():
            samples = sorted(result["samples"].glob("*/*.xml"))
            self.assertTrue(any(s.name.startswith("0-F") for s in samples), "a full document was kept")
            for sample in samples:
                kind, verdict, _ = sample.name.split("-")
                with self.subTest(run=run, sample=sample.parent.name + "/" + sample.name):
                    self.assertEqual(judge(int(kind), sample.read_bytes())[0], verdict)


def wait_for_full_document(scoring):
    """Until the host is in a session; a read on the Linux side never stands in a replacement's way."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            if judge_scoring(scoring.read_bytes())[0] == "F":
                return
        except OSError:
            pass
        time.sleep(0.02)


def session_streams_match(test, work, session):
    """The plugin's stream files, copied at the end of the session, hold every line the host sent."""
    copies = Path(work, "RaceHost", session)
    sent = sent_lines(copies / "SentStream.txt")
    events = [line for line in sent if "<Score" not in line]
    test.assertTrue(events and len(events) < len(sent), "the session sent both kinds of lines")
    found = stream_body(copies / "CurrentStream.xml")
    filtered = stream_body(copies / "CurrentStreamFiltered.xml")
    note("  %s: %d stream lines sent, %d found; %d event lines sent, %d found in the filtered file"
         % (session, len(sent), len(found), len(events), len(filtered)))
    test.assertEqual(found, sent)
    test.assertEqual(filtered, events)


def expect_whole_reads(test, reads, reader=None):
    """Every read of the scoring and the stream file was a whole document; the figures are noted under
    the reader's name when it has one."""
    for kind in (SCORING, STREAM):
        with test.subTest(kind=kind):
            counts = tally(reads, kind)
            if reader is not None:
                note("  %s %s: " % (reader, "scoring" if kind == SCORING else "stream") + figures(counts))
            test.assertEqual(counts["whole"], counts["reads"], counts)


def race_with_a_reader(work, scratch, paths, interval, race_arguments, disturbance, start=None):
    """Runs the race host in work while a Linux reader polls paths every interval seconds and a
    disturbance already under way (a holder, a blocker, a filler) does its part; calling disturbance
    waits for that to end. Gives the reader's records and the log's lines about failures."""
    stop = multiprocessing.Event()
    reads = scratch / "reads.txt"
    reader = multiprocessing.Process(target=linux_reader, args=(paths, interval, stop, reads, start))
    reader.start()
    try:
        run_race_host(work, *race_arguments)
    finally:
        disturbance()
        stop.set()
        reader.join(timeout=60)
    return read_records(reads), fault_lines(work)


def report_log(summary, log):
    note(summary)
    for line in log:
        note("    " + line)


class HeldFileTest(unittest.TestCase):
    """A Windows reader holds each published file without sharing for a while, one after the other."""
    FILES = ("CurrentScoring.xml", "CurrentStream.xml", "CurrentStreamFiltered.xml")
    HOLD_MS = 1200

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="reader-hold-test-"))
        cls.work = cls.scratch / "work"
        folder = cls.work / "Zolvarin"
        folder.mkdir(parents=True)
        out = cls.scratch / "holder.txt"
        # The host starts its record of the stream just before the session starts.
        started = cls.work / "RaceHost" / "Practice" / "SentStream.txt"
        holder = wine(program("file_holder.exe"), "--out", windows_path(out), "--scoring",
                      windows_path(folder / "CurrentScoring.xml"), "--start-after", windows_path(started),
                      "--hold", str(cls.HOLD_MS), "--gap", "400",
                      *(windows_path(folder / name) for name in cls.FILES))
        cls.reads, cls.log = race_with_a_reader(
            cls.work, cls.scratch, [folder / "CurrentScoring.xml", folder / "CurrentStream.xml"], 0.01,
            ("--cars", "20", "--sessions", "practice", "--minutes", "10", "--speed", "100"),
            lambda: holder.wait(timeout=60))
        cls.holds = [line.split() for line in out.read_text().splitlines()]
        report_log("\nheld files: " + "; ".join("%s held %s ms after %s tries" % (file_name(h[0]), h[6], h[1])
                                                  for h in cls.holds)
                   + "\n  log lines about failures: %d" % len(cls.log), cls.log)

    @classmethod
    def tearDownClass(cls):
        remove_scratch(cls.scratch)

    def test_each_file_was_held_for_the_whole_time(self):
        self.assertEqual([file_name(h[0]) for h in self.holds], list(self.FILES))
        for hold in self.holds:
            with self.subTest(file=hold[0]):
                self.assertNotEqual(hold[2], "M", "the file could be opened without sharing")
                self.assertGreaterEqual(int(hold[6]), self.HOLD_MS)

    def test_newer_scoring_documents_are_published_after_each_hold(self):
        scoring_hold = self.holds[0]
        self.assertEqual(scoring_hold[2], "F")
        self.assertGreater(float(scoring_hold[5]), float(scoring_hold[3]))
        for hold in self.holds:
            with self.subTest(file=hold[0]):
                self.assertEqual(hold[4], "F")

    def test_readers_meanwhile_get_whole_documents(self):
        expect_whole_reads(self, self.reads, "linux 100/s")

    def test_stream_files_hold_every_line_sent_in_order(self):
        session_streams_match(self, self.work, "Practice")

    def test_the_log_says_so_in_a_few_lines(self):
        self.assertTrue(self.log, "a failure to publish is logged")
        # One line at each failure and one at its recovery, and room for a replacement that a read of
        # the holder's own happened to block.
        self.assertLessEqual(len(self.log), 2 * len(self.FILES) + 4, "\n".join(self.log))


class StreamHeldAcrossSessionsTest(unittest.TestCase):
    """A reader holds CurrentStream.xml from late in one session into the next, so that neither the
    status document at the session's end nor the next session's header can replace it meanwhile."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="reader-boundary-test-"))
        cls.work = cls.scratch / "work"
        folder = cls.work / "Zolvarin"
        folder.mkdir(parents=True)
        copies = cls.work / "RaceHost"
        out = cls.scratch / "holder.txt"
        holder = wine(program("file_holder.exe"), "--out", windows_path(out), "--scoring",
                      windows_path(folder / "CurrentScoring.xml"), "--start-after",
                      windows_path(copies / "Practice" / "SentStream.txt"), "--release-after",
                      windows_path(copies / "Qualifying" / "SentStream.txt"), "--hold", "500", "--gap", "400",
                      windows_path(folder / "CurrentStream.xml"))
        cls.reads, cls.log = race_with_a_reader(
            cls.work, cls.scratch, [folder / "CurrentScoring.xml", folder / "CurrentStream.xml"], 0.01,
            ("--cars", "20", "--sessions", "practice,qualifying", "--minutes", "2", "--speed", "100"),
            lambda: holder.wait(timeout=60))
        cls.holds = [line.split() for line in out.read_text().splitlines()]
        report_log("\nstream held into the next session: %s ms; log lines about failures: %d"
                   % (cls.holds[0][6] if cls.holds else "not", len(cls.log)), cls.log)

    @classmethod
    def tearDownClass(cls):
        remove_scratch(cls.scratch)

    def test_the_stream_file_was_held_over_the_end_of_the_session(self):
        self.assertEqual(len(self.holds), 1)
        self.assertEqual(self.holds[0][2], "O", "held while the practice stream was open")
        # The host's own copy at the end of practice could not read the held file.
        self.assertFalse(Path(self.work, "RaceHost", "Practice", "CurrentStream.xml").exists())

    def test_the_next_session_has_its_own_header_and_every_line(self):
        copies = Path(self.work, "RaceHost", "Qualifying")
        lines = Path(copies / "CurrentStream.xml").read_text().replace("\r\n", "\n").splitlines()
        self.assertEqual(lines.count("<Stream>"), 1)
        header = ET.fromstring("\n".join(lines[:lines.index("<Stream>")]) + "</rFactorStream>")
        scoring = ET.parse(copies / "CurrentScoring.xml").getroot()
        session_start = "SessionInfo/SessionStart"
        self.assertEqual(header.findtext(session_start), scoring.findtext(session_start))
        session_streams_match(self, self.work, "Qualifying")

    def test_readers_meanwhile_get_whole_documents(self):
        expect_whole_reads(self, self.reads)

    def test_the_log_says_so_in_a_few_lines(self):
        self.assertTrue(self.log, "a failure to publish is logged")
        # Per session the fault spans: its first failure of each kind, and the line that sums it up
        # when the session ends; and the kept stream's failure at the session's end, with its recovery.
        self.assertLessEqual(len(self.log), 8, "a failure and its summary, for the stream text and its form, "
                             "and for the kept stream")


class ScoringSharedOverTheSessionEndTest(unittest.TestCase):
    """A reader that shares reading and writing but not deletion, as fopen does, holds
    CurrentScoring.xml from early in practice into qualifying: Windows renames and removes no name of
    it, so the kept document of practice is a copy, and no name ending in "~" is left."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="reader-shared-test-"))
        cls.work = cls.scratch / "work"
        cls.folder = cls.work / "Zolvarin"
        cls.folder.mkdir(parents=True)
        copies = cls.work / "RaceHost"
        out = cls.scratch / "holder.txt"
        holder = wine(program("file_holder.exe"), "--out", windows_path(out), "--scoring",
                      windows_path(cls.folder / "CurrentScoring.xml"), "--start-after",
                      windows_path(copies / "Practice" / "SentStream.txt"), "--release-after",
                      windows_path(copies / "Qualifying" / "SentStream.txt"), "--hold", "500", "--gap", "400",
                      "--share", windows_path(cls.folder / "CurrentScoring.xml"))
        cls.reads, cls.log = race_with_a_reader(
            cls.work, cls.scratch, [cls.folder / "CurrentScoring.xml", cls.folder / "CurrentStream.xml"], 0.01,
            ("--cars", "20", "--sessions", "practice,qualifying", "--minutes", "2", "--speed", "100"),
            lambda: holder.wait(timeout=60))
        cls.holds = [line.split() for line in out.read_text().splitlines()]
        report_log("\nscoring file held sharing into the next session: %s ms; log lines about failures: %d"
                   % (cls.holds[0][6] if cls.holds else "not", len(cls.log)), cls.log)

    @classmethod
    def tearDownClass(cls):
        remove_scratch(cls.scratch)

    def test_the_scoring_file_was_held_over_the_end_of_practice(self):
        self.assertEqual(len(self.holds), 1)
        self.assertEqual(self.holds[0][2], "F", "held while practice's full document was in place")

    def test_practice_was_kept_by_a_copy_said_once(self):
        copied = [line for line in self.log if ": A reader holds the scoring data file '" in line]
        self.assertEqual(len(copied), 1, "\n".join(self.log))
        self.assertTrue(copied[0].endswith("LastSessionScoring.xml' is copied from it."), copied[0])

    def test_the_kept_document_never_failed(self):
        self.assertFalse([line for line in self.log if "the last session's" in line and "copied" not in line],
                         "\n".join(self.log))

    def test_the_kept_pair_is_qualifyings(self):
        session_start = "SessionInfo/SessionStart"
        qualifying = ET.parse(self.work / "RaceHost" / "Qualifying" / "CurrentScoring.xml").getroot()
        kept = ET.parse(self.folder / "LastSessionScoring.xml").getroot()
        stream = (self.folder / "LastSessionStream.xml").read_text().replace("\r\n", "\n").splitlines()
        header = ET.fromstring("\n".join(stream[:stream.index("<Stream>")]) + "</rFactorStream>")
        self.assertEqual(kept.findtext(session_start), qualifying.findtext(session_start))
        self.assertEqual(header.findtext(session_start), qualifying.findtext(session_start))
        self.assertEqual(kept.findtext("SessionInfo/SessionTime"), qualifying.findtext("SessionInfo/SessionTime"))

    def test_no_temporary_is_left(self):
        self.assertEqual(sorted(p.name for p in self.folder.iterdir() if p.name.endswith("~")), [])
        self.assertEqual(sorted(p.name for p in (self.folder / "Sessions").iterdir() if p.name.endswith("~")), [])

    def test_both_sessions_are_kept_in_sessions_as_the_hosts_copies(self):
        sessions = self.folder / "Sessions"
        names = sorted(p.name for p in sessions.iterdir())
        self.assertEqual([re.sub(r"^\d{4}(-\d\d){5}-", "TIME-", name) for name in names], [
            "TIME-Practice1-Scoring.xml", "TIME-Practice1-Stream.xml",
            "TIME-Qualifying1-Scoring.xml", "TIME-Qualifying1-Stream.xml", "SessionIndex.xml"])
        for session in ("Practice", "Qualifying"):
            with self.subTest(session=session):
                scoring = [n for n in names if n.endswith(session + "1-Scoring.xml")][0]
                self.assertEqual((sessions / scoring).read_bytes(),
                                 (self.work / "RaceHost" / session / "CurrentScoring.xml").read_bytes())

    def test_readers_meanwhile_get_whole_documents(self):
        expect_whole_reads(self, self.reads)


class KilledAtTheSessionEndTest(unittest.TestCase):
    """The host is killed the moment its log says a session ends, while the plugin may be keeping the
    session in Sessions; a later load's session end finds whole files or none there, and no "~"."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="reader-kill-test-"))
        cls.work = cls.scratch / "work"
        cls.folder = cls.work / "Zolvarin"
        cls.folder.mkdir(parents=True)
        exe = Path(BUILD_DIR) / "tools" / "race_host" / "race_host.exe"
        log = cls.folder / "Zolvarin.log"
        with open(cls.scratch / "killed.out", "w") as out:
            host = subprocess.Popen([str(RUN_UNDER_WINE), str(exe), "--workdir", str(cls.work), "--dll",
                                     str(Path(BUILD_DIR) / "InternalsPlugin.dll"), "--cars", "20", "--sessions",
                                     "practice,qualifying", "--minutes", "1", "--speed", "0"],
                                    stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
            deadline = time.monotonic() + 120
            while time.monotonic() < deadline and host.poll() is None:
                if log.exists() and "Server is ending current session ..." in log.read_text(errors="replace"):
                    break
                time.sleep(0.001)
            os.killpg(host.pid, 9)
            host.wait(timeout=60)
        cls.left_by_kill = sorted(p.name for p in cls.folder.rglob("*~"))
        run_race_host(cls.work, "--cars", "3", "--sessions", "race", "--laps", "1")
        cls.sessions = cls.folder / "Sessions"

    @classmethod
    def tearDownClass(cls):
        remove_scratch(cls.scratch)

    def test_no_temporary_is_left_after_the_next_session_end(self):
        note("\nleft by the kill: %s" % (self.left_by_kill or "nothing"))
        self.assertEqual(sorted(p.name for p in self.folder.rglob("*~")), [])

    def test_every_kept_file_is_whole_and_indexed(self):
        index = ET.parse(self.sessions / "SessionIndex.xml").getroot()
        listed = {e.text for e in index.iter() if e.tag in ("ScoringFile", "StreamFile")}
        kept = sorted(p.name for p in self.sessions.iterdir() if p.name != "SessionIndex.xml")
        self.assertEqual(sorted(listed), kept)
        self.assertTrue(any(name.endswith("-Race1-Scoring.xml") for name in kept), kept)
        for name in kept:
            with self.subTest(name=name):
                text = (self.sessions / name).read_bytes()
                if name.endswith("-Scoring.xml"):
                    self.assertTrue(text.rstrip().endswith(b"</rFactorScoring>"))
                else:
                    self.assertIn(b"<Stream>", text)


class TemporaryFileBlockedTest(unittest.TestCase):
    """A folder takes the place of CurrentScoring.tmp~ for a while, so the temporary file cannot open
    there: a stand-in name takes its part meanwhile."""
    BLOCKED_SECONDS = 1.5

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="reader-tmp-test-"))
        cls.work = cls.scratch / "work"
        folder = cls.work / "Zolvarin"
        folder.mkdir(parents=True)
        paths = [folder / "CurrentScoring.xml", folder / "CurrentStream.xml"]
        cls.started = time.monotonic()
        blocker = threading.Thread(target=cls.block, args=(folder / "CurrentScoring.tmp~", paths[0]))
        blocker.start()
        cls.reads, cls.log = race_with_a_reader(
            cls.work, cls.scratch, paths, 0.005,
            ("--cars", "20", "--sessions", "practice", "--minutes", "3", "--speed", "50"), blocker.join,
            cls.started)
        cls.left = sorted(p.name for p in folder.iterdir() if p.name.endswith(".tmp~"))
        report_log("\ntemporary file blocked for %.1f s; log lines about failures: %d"
                   % (cls.blocked_until - cls.blocked_from, len(cls.log)), cls.log)

    @classmethod
    def block(cls, temporary, scoring):
        wait_for_full_document(scoring)
        time.sleep(0.5)
        # The temporary file lies there only while a document is being written.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                temporary.mkdir()
                break
            except FileExistsError:
                time.sleep(0.0005)
        cls.blocked_from = time.monotonic()
        time.sleep(cls.BLOCKED_SECONDS)
        temporary.rmdir()
        cls.blocked_until = time.monotonic()

    @classmethod
    def tearDownClass(cls):
        remove_scratch(cls.scratch)

    def test_readers_get_whole_documents(self):
        expect_whole_reads(self, self.reads)

    def test_documents_go_on_through_a_stand_in_while_the_folder_is_there(self):
        start = (self.blocked_from - self.started) * 1000
        end = (self.blocked_until - self.started) * 1000
        full = [r for r in self.reads if r[0] == SCORING and r[1] == "F"]
        during = [r[4] for r in full if start <= r[5] <= end]
        later = [r[4] for r in full if r[5] > end + 300]
        self.assertTrue(during and later)
        self.assertGreater(len(set(during)), 1, "documents are published while the folder is there")
        self.assertGreater(max(later), max(during))

    def test_nothing_failed_and_no_temporary_is_left(self):
        self.assertEqual(self.log, [], "a stand-in name is no failure")
        self.assertEqual(self.left, [], "the stand-ins go, and the name the folder held")


class FullDiskTest(unittest.TestCase):
    """The plugin's folder lies on a small tmpfs, which another program fills up for a while."""
    FULL_SECONDS = 1.5

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="reader-disk-test-"))
        disk = cls.scratch / "disk"
        disk.mkdir()
        mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(disk)],
                               capture_output=True, text=True)
        if mount.returncode != 0:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise unittest.SkipTest("cannot mount a small tmpfs here: " + mount.stderr.strip())
        try:
            cls.run_with_full_disk(disk)
        finally:
            # Wine may take a moment to let go of the plugin's files; a lazy unmount does not wait.
            if subprocess.run(["umount", str(disk)], capture_output=True).returncode != 0:
                subprocess.run(["umount", "-l", str(disk)])
        report_log("\nfull disk for %.1f s: %d pages taken; log lines about failures: %d"
                   % (cls.full_until - cls.full_from, cls.pages, len(cls.log)), cls.log)

    @classmethod
    def run_with_full_disk(cls, disk):
        cls.work = cls.scratch / "work"
        cls.work.mkdir()
        (cls.work / "Zolvarin").symlink_to(disk)
        paths = [disk / "CurrentScoring.xml", disk / "CurrentStream.xml"]
        cls.started = time.monotonic()
        filler = threading.Thread(target=cls.fill, args=(disk, paths[0]))
        filler.start()
        cls.reads, cls.log = race_with_a_reader(
            cls.work, cls.scratch, paths, 0.005,
            ("--cars", "20", "--sessions", "practice", "--minutes", "4", "--speed", "50"), filler.join,
            cls.started)

    @classmethod
    def fill(cls, disk, scoring):
        """Once a session runs, takes every free page, and every page freed, for FULL_SECONDS."""
        wait_for_full_document(scoring)
        time.sleep(0.5)
        page = b"x" * 4096
        cls.pages = 0
        cls.least_free = None
        fd = os.open(disk / "filler", os.O_WRONLY | os.O_CREAT)
        cls.full_from = time.monotonic()
        while time.monotonic() < cls.full_from + cls.FULL_SECONDS:
            try:
                os.write(fd, page)
                cls.pages += 1
            except OSError:
                free = os.statvfs(disk).f_bavail
                cls.least_free = free if cls.least_free is None else min(free, cls.least_free)
        cls.full_until = time.monotonic()
        os.close(fd)
        os.unlink(disk / "filler")

    @classmethod
    def tearDownClass(cls):
        remove_scratch(cls.scratch)

    def during(self, records, before, after):
        start = (self.full_from - self.started) * 1000 + before
        end = (self.full_until - self.started) * 1000 + after
        return [r for r in records if start <= r[5] <= end]

    def test_the_disk_was_full(self):
        self.assertGreater(self.pages, 0)
        self.assertEqual(self.least_free, 0)

    def test_readers_get_whole_documents_before_during_and_after(self):
        expect_whole_reads(self, self.reads, "linux 200/s")

    def test_newer_documents_are_published_once_there_is_room(self):
        full = [r for r in self.during(self.reads, 0, 0) if r[0] == SCORING and r[1] == "F"]
        later = [r for r in self.during(self.reads, 300, 1e9) if r[0] == SCORING and r[1] == "F"]
        self.assertTrue(full and later)
        self.assertGreater(max(r[4] for r in later), max(r[4] for r in full))

    def test_stream_files_hold_every_line_sent_in_order(self):
        session_streams_match(self, self.work, "Practice")

    def test_the_log_says_so_in_a_few_lines(self):
        self.assertTrue(self.log, "a failure to publish is logged")
        self.assertLessEqual(len(self.log), 8)

if __name__ == "__main__":
    if len(sys.argv) > 1 and os.path.isdir(sys.argv[1]):
        BUILD_DIR = sys.argv.pop(1)
    else:
        BUILD_DIR = os.environ.get("ZOLVARIN_WIN64_DIR", str(REPO / "build" / "win64"))
    if not program("reader.exe").is_file():
        sys.exit("reader_test: no %s; build the win64 preset first" % program("reader.exe"))
    unittest.main()
