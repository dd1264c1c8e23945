#!/usr/bin/env python3
"""End-to-end tests of race_host.exe driving the real InternalsPlugin.dll under Wine.

What the plugin makes of the race host's records and calls is tested here; whether the race itself
is plausible (order, lap times, stops, stream lines) is the race model's, tested in tests/race_model.

Usage: python3 tests/race/race_host_test.py [WIN64_BUILD_DIR] [unittest options]
The build folder of the win64 preset comes from the argument or from ZOLVARIN_WIN64_DIR.
The documents are read with xml.etree, never with the project's own code.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "schemas"))
import document_schemas  # noqa: E402  (every document a run leaves is checked against schemas/)
RUN_UNDER_WINE = REPO / "tests" / "wine" / "run_under_wine.sh"
BUILD_DIR = None  # set in the main block below
SESSIONS = ("Practice", "Qualifying", "Race")
TIMESTAMP = re.compile(r"\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d")

# The plugin's XML element for each column of the race host's LastRecord.txt.
RECORD_COLUMNS = {
    "SlotID": "slot", "SlotSID": "id", "Place": "place", "Laps": "laps", "LapDist": "lapdist",
    "Sector": "sector", "FinishStatus": "finish", "InPits": "inpits", "PitState": "pitstate",
    "Pitstops": "pitstops", "BestLap": "bestlap", "LastLap": "lastlap", "GapTime": "gaptime",
    "GapLaps": "gaplaps", "IntTime": "inttime", "IntLaps": "intlaps", "VehicleClass": "class",
    "DriverName": "driver",
}


def race_host(workdir, *arguments):
    """Runs race_host.exe unpaced against the build's DLL; returns the completed process."""
    exe = Path(BUILD_DIR) / "tools" / "race_host" / "race_host.exe"
    command = [str(RUN_UNDER_WINE), str(exe), "--speed", "0", "--workdir", str(workdir),
               "--dll", str(Path(BUILD_DIR) / "InternalsPlugin.dll"), *arguments]
    # Files rather than pipes: Wine's helper processes inherit the handles and would hold a pipe
    # open for seconds after race_host has exited.
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        returncode = subprocess.run(command, stdout=out, stderr=err, timeout=600).returncode
        out.seek(0)
        err.seek(0)
        invalid = document_schemas.validation_errors(document_schemas.documents_below([workdir]))
        if returncode == 0 and invalid:
            raise AssertionError("documents that do not validate:\n" + invalid)
        return subprocess.CompletedProcess(command, returncode, out.read(), err.read())


def run_or_fail(test, workdir, *arguments):
    result = race_host(workdir, *arguments)
    test.assertEqual(result.returncode, 0, "race_host failed:\n%s\n%s" % (result.stdout, result.stderr))
    return result


def read_lines(path):
    return Path(path).read_text().replace("\r\n", "\n").splitlines()


def stream_body(path):
    """The stream lines after the header the plugin writes at StartSession."""
    lines = read_lines(path)
    body = lines[lines.index("<Stream>") + 1:]
    return [line for line in body if not line.startswith("<Plugin ")]


def masked_text(path):
    text = Path(path).read_text()
    return TIMESTAMP.sub("TIME", text)


class SeededEventTest(unittest.TestCase):
    """One short event of six cars, all three sessions, with an ini carrying InGameStart values."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="race-host-test-")
        cls.work = Path(cls.scratch) / "work"
        cls.work.mkdir()
        (cls.work / "Zolvarin.ini").write_text("[InGameStart]\r\nPractice1=3\r\nQualifying1=4\r\nRace1=7\r\n")
        result = race_host(cls.work, "--cars", "6", "--seed", "7", "--minutes", "3", "--laps", "4")
        if result.returncode != 0:
            raise AssertionError("race_host failed:\n%s\n%s" % (result.stdout, result.stderr))
        cls.output = result.stdout.replace("\r\n", "\n")
        cls.copies = cls.work / "RaceHost"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_final_document_is_the_race_with_one_slot_per_car(self):
        root = ET.parse(self.copies / "FinalScoring.xml").getroot()
        self.assertEqual(root.findtext("SessionInfo/SessionID"), "10")
        self.assertEqual(root.findtext("SessionInfo/NumVehicles"), "6")
        self.assertEqual(len(root.findall("Slots/Slot")), 6)
        self.assertEqual(sorted(int(s.findtext("Place")) for s in root.iter("Slot")), [1, 2, 3, 4, 5, 6])

    def test_documents_carry_the_values_of_the_last_record_sent(self):
        for session in SESSIONS:
            with self.subTest(session=session):
                lines = read_lines(self.copies / session / "LastRecord.txt")
                header = lines[0].split("\t")
                sent = {row[0]: dict(zip(header, row)) for row in (line.split("\t") for line in lines[1:])}
                root = ET.parse(self.copies / session / "CurrentScoring.xml").getroot()
                slots = root.findall("Slots/Slot")
                self.assertEqual(len(slots), len(sent))
                for slot in slots:
                    record = sent[slot.findtext("SlotID")]
                    for element, column in RECORD_COLUMNS.items():
                        self.assertEqual(slot.findtext(element), record[column], "%s of slot %s" % (
                            element, record["slot"]))

    def test_each_session_has_its_number_and_in_game_start(self):
        cases = [("Practice", "1", "3"), ("Qualifying", "5", "4"), ("Race", "10", "7")]
        for session, number, in_game_start in cases:
            with self.subTest(session=session):
                info = ET.parse(self.copies / session / "CurrentScoring.xml").getroot().find("SessionInfo")
                self.assertEqual(info.findtext("SessionID"), number)
                self.assertEqual(info.findtext("InGameStart"), in_game_start)

    def test_stream_file_holds_exactly_what_was_sent(self):
        for session in SESSIONS:
            with self.subTest(session=session):
                sent = read_lines(self.copies / session / "SentStream.txt")
                self.assertEqual(stream_body(self.copies / session / "CurrentStream.xml"), sent)

    def test_filtered_stream_drops_the_score_lines_and_nothing_else(self):
        for session in SESSIONS:
            with self.subTest(session=session):
                sent = read_lines(self.copies / session / "SentStream.txt")
                events = [line for line in sent if "<Score" not in line]
                self.assertTrue(events and len(events) < len(sent), "the session sent both kinds of lines")
                self.assertEqual(stream_body(self.copies / session / "CurrentStreamFiltered.xml"), events)

    def test_each_session_is_kept_in_sessions_as_the_hosts_own_copies(self):
        """Practice, qualifying and race each leave their pair in Zolvarin/Sessions, named by start
        and kind in time order, byte for byte the files the host copied after the session's last
        update."""
        folder = self.work / "Zolvarin" / "Sessions"
        names = sorted(p.name for p in folder.iterdir())
        self.assertEqual([TIMESTAMP.sub("TIME", name) for name in names], [
            "TIME-Practice1-Scoring.xml", "TIME-Practice1-Stream.xml",
            "TIME-Qualifying1-Scoring.xml", "TIME-Qualifying1-Stream.xml",
            "TIME-Race1-Scoring.xml", "TIME-Race1-Stream.xml", "SessionIndex.xml",
        ])
        index = ET.parse(folder / "SessionIndex.xml").getroot().findall("Session")
        self.assertEqual([s.findtext("Kind") for s in index], ["Practice1", "Qualifying1", "Race1"])
        for session, kind in zip(SESSIONS, ("Practice1", "Qualifying1", "Race1")):
            with self.subTest(session=session):
                scoring = [name for name in names if name.endswith(kind + "-Scoring.xml")][0]
                stream = [name for name in names if name.endswith(kind + "-Stream.xml")][0]
                self.assertEqual((folder / scoring).read_bytes(),
                                 (self.copies / session / "CurrentScoring.xml").read_bytes())
                self.assertEqual((folder / stream).read_bytes(),
                                 (self.copies / session / "CurrentStream.xml").read_bytes())
                document = ET.parse(self.copies / session / "CurrentScoring.xml").getroot()
                start = document.findtext("SessionInfo/SessionStart")
                self.assertTrue(scoring.startswith(start + "-"), (scoring, start))
                entry = index[SESSIONS.index(session)]
                first = [slot.findtext("DriverName") for slot in document.iter("Slot") if slot.findtext("Place") == "1"]
                self.assertEqual(entry.findtext("First"), first[0])
                self.assertEqual(entry.findtext("TrackName"), document.findtext("SessionInfo/TrackName"))
                self.assertEqual(entry.findtext("NumVehicles"), "6")
                self.assertEqual(entry.findtext("ScoringFile"), scoring)
                self.assertEqual(int(entry.findtext("StreamBytes")), (folder / stream).stat().st_size)

    def test_log_holds_the_lifecycle_in_order(self):
        lifecycle = ("Server is starting up", "Server is starting new session",
                     "Server is entering realtime", "Server is exiting realtime",
                     "Server is ending current session", "Server is shuting down")
        seen = [phrase for line in read_lines(self.work / "Zolvarin" / "Zolvarin.log")
                for phrase in lifecycle if phrase in line]
        session = list(lifecycle[1:5])
        self.assertEqual(seen, [lifecycle[0]] + session * 3 + [lifecycle[5]])

    def test_plugin_leaves_status_documents_after_shutdown(self):
        for name in ("CurrentScoring.xml", "CurrentStream.xml"):
            with self.subTest(file=name):
                root = ET.parse(self.work / "Zolvarin" / name).getroot()
                self.assertEqual(root.findtext("SessionInfo/ServerState"), "0")
                self.assertIsNone(root.find("Slots"))

    def test_output_names_the_files_and_the_sessions(self):
        for expected in ("== Practice (session 1)", "== Qualifying (session 5)", "== Race (session 10)",
                         "-- Race over at", str(self.copies / "FinalScoring.xml"),
                         str(self.work / "Zolvarin" / "Zolvarin.log")):
            self.assertIn(expected, self.output)


class DeterminismTest(unittest.TestCase):
    ARGUMENTS = ("--cars", "5", "--sessions", "qualifying,race", "--minutes", "2", "--laps", "2")

    def run_into(self, work, target, seed):
        if work.exists():
            shutil.rmtree(work)
        run_or_fail(self, work, "--seed", seed, *self.ARGUMENTS)
        shutil.copytree(work, target)

    def documents(self, folder):
        paths = sorted(p for p in folder.rglob("*") if p.is_file() and p.name != "Zolvarin.ini")
        # The kept sessions' names carry their start: masked like the documents' times.
        return {TIMESTAMP.sub("TIME", str(p.relative_to(folder))): masked_text(p) for p in paths}

    def test_the_same_seed_gives_the_same_documents_and_another_seed_does_not(self):
        with tempfile.TemporaryDirectory() as scratch:
            scratch = Path(scratch)
            work = scratch / "work"  # one path for every run: the log names the folder
            for name, seed in (("first", "42"), ("second", "42"), ("other", "43")):
                self.run_into(work, scratch / name, seed)
            first, second = self.documents(scratch / "first"), self.documents(scratch / "second")
            self.assertIn("RaceHost/FinalScoring.xml", first)
            self.assertEqual(sorted(first), sorted(second))
            for name in first:
                self.assertEqual(first[name], second[name], name)
            other = self.documents(scratch / "other")
            self.assertNotEqual(first["RaceHost/FinalScoring.xml"], other["RaceHost/FinalScoring.xml"])


class FullFieldTest(unittest.TestCase):
    def test_a_race_of_128_cars_completes_with_128_slots(self):
        with tempfile.TemporaryDirectory() as work:
            run_or_fail(self, work, "--cars", "128", "--sessions", "race", "--laps", "1", "--seed", "3")
            root = ET.parse(Path(work) / "RaceHost" / "FinalScoring.xml").getroot()
            self.assertEqual(root.findtext("SessionInfo/NumVehicles"), "128")
            places = [int(slot.findtext("Place")) for slot in root.iter("Slot")]
            self.assertEqual(sorted(places), list(range(1, 129)))


class BetweenSessionsTest(unittest.TestCase):
    def test_between_sessions_the_last_session_is_kept_while_the_host_pauses(self):
        """While the host waits between practice and race, CurrentScoring.xml is the session-end
        status form and LastSessionScoring.xml the practice's last full document; after the race it
        is the race's, the very bytes of the host's own copy."""
        seen = set()
        done = threading.Event()

        def watch(work):
            while not done.is_set():
                try:
                    state = ET.parse(work / "Zolvarin" / "CurrentScoring.xml").getroot().findtext(
                        "SessionInfo/ServerState")
                    kept = ET.parse(work / "Zolvarin" / "LastSessionScoring.xml").getroot().findtext(
                        "SessionInfo/SessionID")
                    seen.add((state, kept))
                except (OSError, ET.ParseError):
                    pass
                time.sleep(0.05)

        with tempfile.TemporaryDirectory() as work:
            work = Path(work)
            watcher = threading.Thread(target=watch, args=(work,))
            watcher.start()
            started = time.monotonic()
            try:
                result = run_or_fail(self, work, "--cars", "3", "--sessions", "practice,race", "--minutes", "0.5",
                                     "--laps", "1", "--pause", "2")
            finally:
                done.set()
                watcher.join()
            self.assertGreaterEqual(time.monotonic() - started, 2.0)
            self.assertIn("   between sessions for 2 s\n", result.stdout.replace("\r\n", "\n"))
            self.assertIn(("3", "1"), seen, "the practice's classification during the pause")
            kept = work / "Zolvarin" / "LastSessionScoring.xml"
            self.assertEqual(kept.read_bytes(), (work / "RaceHost" / "FinalScoring.xml").read_bytes())
            self.assertEqual(ET.parse(work / "Zolvarin" / "CurrentScoring.xml").getroot().findtext(
                "SessionInfo/ServerState"), "0")


class SubfolderTest(unittest.TestCase):
    def test_subfolders_put_the_output_under_the_profile(self):
        with tempfile.TemporaryDirectory() as work:
            work = Path(work)
            run_or_fail(self, work, "--subfolders", "--profile", "Test Driver", "--cars", "3",
                        "--sessions", "race", "--laps", "1")
            self.assertIn("UseSubfolders=1", (work / "Zolvarin.ini").read_text())
            profile = work / "Zolvarin" / "Test Driver"
            self.assertEqual(ET.parse(profile / "CurrentScoring.xml").getroot().findtext(
                "SessionInfo/ServerState"), "0")
            self.assertFalse((work / "Zolvarin" / "CurrentScoring.xml").exists())
            final = ET.parse(work / "RaceHost" / "FinalScoring.xml").getroot()
            self.assertEqual(final.findtext("SessionInfo/PlrFileName"), "Test Driver")
            self.assertEqual(len(final.findall("Slots/Slot")), 3)


class OptionTest(unittest.TestCase):
    def test_help_prints_the_usage(self):
        with tempfile.TemporaryDirectory() as work:
            result = race_host(work, "--help")
            self.assertEqual(result.returncode, 0)
            self.assertIn("usage: race_host", result.stdout)
            self.assertEqual(os.listdir(work), [], "--help runs nothing")

    def test_wrong_values_are_refused_with_a_reason(self):
        cases = [
            (("--cars", "0"), "--cars takes a whole number from 1 to 128"),
            (("--cars", "129"), "--cars takes a whole number from 1 to 128"),
            (("--cars", "12x"), "--cars takes a whole number from 1 to 128"),
            (("--sessions", "race,race"), "--sessions takes"),
            (("--sessions", "warmup"), "--sessions takes"),
            (("--laps", "0"), "--laps takes"),
            (("--minutes", "0.1"), "--minutes takes"),
            (("--speed", "-1"), "--speed takes"),
            (("--pause", "-1"), "--pause takes"),
            (("--profile", "../up"), "--profile takes"),
            (("--profile", "CON"), "--profile takes"),
            (("--realtime=1",), "takes no value"),
            (("--cars",), "needs a value"),
            (("--bogus",), "unknown option"),
        ]
        with tempfile.TemporaryDirectory() as work:
            for arguments, reason in cases:
                with self.subTest(arguments=arguments):
                    result = race_host(work, *arguments)
                    self.assertEqual(result.returncode, 2)
                    self.assertIn(reason, result.stderr)
            self.assertEqual(os.listdir(work), [], "a refused command line loads nothing")


def take_build_dir(argv):
    """A first argument that is a folder names the build folder; test names and options go to unittest."""
    global BUILD_DIR
    if len(argv) > 1 and os.path.isdir(argv[1]):
        BUILD_DIR = argv.pop(1)
    else:
        BUILD_DIR = os.environ.get("ZOLVARIN_WIN64_DIR", str(REPO / "build" / "win64"))
    exe = Path(BUILD_DIR) / "tools" / "race_host" / "race_host.exe"
    if not exe.is_file():
        sys.exit("race_host_test: no %s; build the win64 preset first" % exe)


if __name__ == "__main__":
    take_build_dir(sys.argv)
    unittest.main()
