"""viewer/timing.js on its own: a table of cases per function, each run in headless Chromium by
tests/viewer/function_cases.html against the answer written out here. NaN and the infinities are
written {"$": "NaN"} and so on (JSON has none), dates {"$date": [y, m, d, h, min, s]}.
Run from viewer_test.py; needs no race host run.
"""
import html
import json
import unittest
from pathlib import Path

from support import Site, browser

HERE = Path(__file__).resolve().parent
NAN = {"$": "NaN"}
INF = {"$": "Infinity"}
RACE = {"SessionID": "10", "MaxLaps": "8", "TrackLength": "1000.0"}
PRACTICE = {"SessionID": "1", "MaxLaps": "2147483647", "SessionEnd": "300.0", "SessionTime": "140.2"}


def slot(slot_id, place, vehicle_class, **fields):
    values = {"SlotID": str(slot_id), "Place": str(place), "VehicleClass": vehicle_class,
              "DriverName": "Driver %d" % slot_id}
    values.update({name: str(value) for name, value in fields.items()})
    return values


# A race of two classes on a 1000 m track: GT4's third car is a lap down on its class leader.
RACE_FIELD = [
    slot(0, 1, "GT3", Laps=5, LapDist=500, GapTime=0, GapLaps=0, IntTime=0, IntLaps=0, BestLap=60.0),
    slot(1, 2, "GT4", Laps=5, LapDist=400, GapTime=2.0, GapLaps=0, IntTime=2.0, IntLaps=0, BestLap=65.0),
    slot(2, 3, "GT3", Laps=5, LapDist=300, GapTime=3.5, GapLaps=0, IntTime=1.5, IntLaps=0, BestLap=59.5),
    slot(3, 4, "GT4", Laps=4, LapDist=600, GapTime=10.0, GapLaps=0, IntTime=6.5, IntLaps=0, BestLap=-1),
    slot(4, 5, "GT4", Laps=3, LapDist=900, GapTime=30.0, GapLaps=1, IntTime=20.0, IntLaps=0, BestLap=70.0),
]
# Practice: gaps from the best laps; the second car's best ties the first's, the third has none.
PRACTICE_FIELD = [
    slot(0, 1, "GT3", BestLap=90.0),
    slot(1, 2, "GT3", BestLap=90.0),
    slot(2, 3, "GT3", BestLap=-1),
]

CASES = [  # (what, function, arguments, answer)
    ("a number", "number", ["12.5"], 12.5),
    ("a negative number", "number", ["-3"], -3),
    ("blanks around a number", "number", [" 7 "], 7),
    ("NaN as written", "number", ["NaN"], NAN),
    ("INF as written", "number", ["INF"], NAN),
    ("-INF as written", "number", ["-INF"], NAN),
    ("an empty text", "number", [""], NAN),
    ("no text", "number", [None], NAN),
    ("a finite text", "isFiniteText", ["1.5"], True),
    ("a text that is not finite", "isFiniteText", ["INF"], False),

    ("a lap over a minute", "lapTime", [89.842], "1:29.842"),
    ("a lap under ten seconds", "lapTime", [9.5], "9.500"),
    ("a lap that rounds up to the minute", "lapTime", [59.9996], "1:00.000"),
    ("an hour's lap", "lapTime", [3600.5], "60:00.500"),
    ("no lap yet", "lapTime", [-1], ""),
    ("a lap of zero", "lapTime", [0], ""),
    ("a lap that is not finite", "lapTime", [NAN], "\u2013"),

    ("a session time", "clock", [861.8], "14:21"),
    ("a session time over an hour", "clock", [3725], "1:02:05"),
    ("a negative time", "clock", [-5], "0:00"),
    ("a time that is not finite", "clock", [NAN], "\u2013"),
    ("an infinite time", "clock", [INF], "\u2013"),
    ("a document's time stamp", "startTime", ["2027-01-02-05-07-31"], "2027-01-02 05:07:31"),
    ("the status form's start", "startTime", ["0"], "0"),
    ("a morning time of day", "timeOfDay", [{"$date": [2027, 1, 2, 5, 7, 31]}], "05:07:31"),
    ("an evening time of day", "timeOfDay", [{"$date": [2027, 1, 2, 23, 59, 0]}], "23:59:00"),

    ("a gap in time", "behind", [0, 2.247], "+2.247"),
    ("a lap down", "behind", [1, 5], "+1 lap"),
    ("laps down, the time not finite", "behind", [3, NAN], "+3 laps"),
    ("a gap that is not finite", "behind", [0, NAN], "\u2013"),
    ("a tie", "behind", [0, 0], "+0.000"),
    ("a tie by a float's step", "behind", [0, -1e-9], "+0.000"),
    ("nothing timed yet", "behind", [0, None], ""),
    ("a negative gap", "behind", [0, -1], ""),

    ("test day", "sessionName", [0], "Test day"),
    ("the first practice", "sessionName", [1], "Practice 1"),
    ("the last practice", "sessionName", [4], "Practice 4"),
    ("the first qualifying", "sessionName", [5], "Qualifying 1"),
    ("the last qualifying", "sessionName", [8], "Qualifying 4"),
    ("warm-up", "sessionName", [9], "Warm-up"),
    ("the first race", "sessionName", [10], "Race 1"),
    ("the last race", "sessionName", [13], "Race 4"),
    ("a session past the races", "sessionName", [14], "Session 14"),
    ("a negative session", "sessionName", [-1], "Session -1"),

    ("a race session", "isRace", [RACE], True),
    ("a timed practice", "isRace", [{"SessionID": "1", "MaxLaps": "2147483647"}], False),
    ("a qualifying with a lap limit is timed", "isRace", [{"SessionID": "5", "MaxLaps": "12"}], False),
    ("a qualifying of laps", "isRace", [{"SessionID": "5", "MaxLaps": "99999"}], False),
    ("a timed race is a race", "isRace", [{"SessionID": "10", "MaxLaps": "2147483647"}], True),
    ("a qualifying at the lap limit", "isRace", [{"SessionID": "5", "MaxLaps": "100000"}], False),
    ("a practice without laps", "isRace", [{"SessionID": "1", "MaxLaps": "0"}], False),
    ("a race's lap", "remainingText", [RACE, 3], "Lap 4 / 8"),
    ("a race's last lap", "remainingText", [RACE, 8], "Lap 8 / 8"),
    ("a timed session", "remainingText", [PRACTICE, 0], "2:39 left"),
    ("a timed session's time not finite", "remainingText", [dict(PRACTICE, SessionTime="NaN"), 0], "\u2013 left"),

    ("the whole field's gaps in a race: the document's, none before a car's first lap", "overallGaps", [RACE, [
        slot(0, 1, "GT3", Laps=1, GapTime=0, GapLaps=0, IntTime=0, IntLaps=0),
        slot(1, 2, "GT3", Laps=1, GapTime=0.0, GapLaps=0, IntTime=0.0, IntLaps=0),
        slot(2, 3, "GT3", Laps=0, GapTime=0.0, GapLaps=0, IntTime=0.0, IntLaps=0),
        slot(3, 4, "GT3", Laps=0, GapTime=4.5, GapLaps=0, IntTime=4.5, IntLaps=0)]],
     {"0": {"gap": None, "interval": None},
      "1": {"gap": {"laps": 0, "time": 0.0}, "interval": {"laps": 0, "time": 0.0}},
      "2": {"gap": {"laps": 0, "time": None}, "interval": {"laps": 0, "time": None}},
      "3": {"gap": {"laps": 0, "time": 4.5}, "interval": {"laps": 0, "time": 4.5}}}),
    ("the whole field's gaps in practice: to the fastest and the car ahead", "overallGaps", [PRACTICE, [
        slot(0, 1, "GT3", BestLap=90.0), slot(1, 2, "GT4", BestLap=90.0), slot(2, 3, "GT3", BestLap=91.25),
        slot(3, 4, "GT3", BestLap=-1)]],
     {"0": {"gap": None, "interval": None},
      "1": {"gap": {"laps": 0, "time": 0.0}, "interval": {"laps": 0, "time": 0.0}},
      "2": {"gap": {"laps": 0, "time": 1.25}, "interval": {"laps": 0, "time": 1.25}},
      "3": {"gap": {"laps": 0, "time": None}, "interval": {"laps": 0, "time": None}}}),

    ("slots by place", "byPlace", [[{"Place": "3"}, {"Place": "1"}, {"Place": "2"}]],
     [{"Place": "1"}, {"Place": "2"}, {"Place": "3"}]),
    ("classes by their best car", "classesInOrder",
     [[{"VehicleClass": "GT4"}, {"VehicleClass": "GT3"}, {"VehicleClass": "GT4"}]], ["GT4", "GT3"]),

    ("no sectors", "sessionBestSectors", [[]], [INF, INF, INF]),
    ("the bests of best, last and current laps", "sessionBestSectors", [[
        {"BestS1": "26.5", "BestS2": "60.0", "BestLap": "89.0", "LastS1": "27.0", "LastS2": "61.0",
         "LastLap": "90.0", "CurS1": "26.0", "CurS2": "-1.0"},
        {"BestS1": "-1.0", "BestS2": "-1.0", "BestLap": "-1.0", "LastS1": "-1.0", "LastS2": "-1.0",
         "LastLap": "-1.0", "CurS1": "-1.0", "CurS2": "-1.0"}]], [26.0, 33.5, 29.0]),

    ("the session's best", "timingColour", [89.0, 89.0, 90.0], "session-best"),
    ("within half a thousandth of the session's best", "timingColour", [89.0004, 89.0, 90.0], "session-best"),
    ("just past the session's best", "timingColour", [89.0006, 89.0, 90.0], "personal-best"),
    ("the driver's own best", "timingColour", [90.0, 89.0, 90.0], "personal-best"),
    ("slower than the driver's best", "timingColour", [90.5, 89.0, 90.0], "slower"),
    ("the driver's first time", "timingColour", [90.0, 89.0, NAN], "personal-best"),
    ("no time", "timingColour", [0, 89.0, 90.0], ""),
    ("a time that is not finite", "timingColour", [NAN, 89.0, 90.0], ""),

    ("a car on its lap: its splits so far", "sectorCells", [
        {"CurS1": "27.0", "CurS2": "60.5", "LastS1": "26.8", "LastS2": "60.0", "LastLap": "90.0",
         "BestS1": "26.5", "BestS2": "61.0", "BestLap": "91.0"}, [26.0, 33.0, 29.0]],
     [{"text": "27.000", "colour": "slower", "live": True},
      {"text": "33.500", "colour": "personal-best", "live": True},
      {"text": "", "colour": "", "live": False}]),
    ("a car between laps: its last lap's sectors", "sectorCells", [
        {"CurS1": "-1.0", "CurS2": "-1.0", "LastS1": "26.8", "LastS2": "60.0", "LastLap": "90.0",
         "BestS1": "26.5", "BestS2": "61.0", "BestLap": "89.5"}, [26.0, 33.0, 29.0]],
     [{"text": "26.800", "colour": "slower", "live": False},
      {"text": "33.200", "colour": "personal-best", "live": False},
      {"text": "30.000", "colour": "slower", "live": False}]),
    ("a last lap the host did not count: faster than the best it left", "sectorCells", [
        {"CurS1": "-1.0", "CurS2": "-1.0", "LastS1": "26.8", "LastS2": "60.0", "LastLap": "90.0",
         "BestS1": "26.5", "BestS2": "61.0", "BestLap": "91.0"}, [26.0, 33.0, 29.0]],
     [{"text": "26.800", "colour": "uncounted", "live": False},
      {"text": "33.200", "colour": "uncounted", "live": False},
      {"text": "30.000", "colour": "uncounted", "live": False}]),
    ("a last lap the host did not count: no best lap at all", "sectorCells", [
        {"CurS1": "-1.0", "CurS2": "-1.0", "LastS1": "20.0", "LastS2": "50.0", "LastLap": "80.0",
         "BestS1": "-1.0", "BestS2": "-1.0", "BestLap": "-1.0"}, [26.0, 33.0, 29.0]],
     [{"text": "20.000", "colour": "uncounted", "live": False},
      {"text": "30.000", "colour": "uncounted", "live": False},
      {"text": "30.000", "colour": "uncounted", "live": False}]),

    ("a last lap that is the best", "lastLapCounted", [{"LastLap": "89.5", "BestLap": "89.5"}], True),
    ("a last lap slower than the best", "lastLapCounted", [{"LastLap": "90.0", "BestLap": "89.5"}], True),
    ("a last lap faster than the best", "lastLapCounted", [{"LastLap": "89.0", "BestLap": "89.5"}], False),
    ("a last lap without a best", "lastLapCounted", [{"LastLap": "89.0", "BestLap": "-1.0"}], False),
    ("no last lap", "lastLapCounted", [{"LastLap": "-1.0", "BestLap": "89.5"}], False),
    ("an uncounted lap's sectors are not the session's best", "sessionBestSectors", [[
        {"BestS1": "26.5", "BestS2": "60.0", "BestLap": "89.0", "LastS1": "20.0", "LastS2": "50.0",
         "LastLap": "80.0", "CurS1": "-1.0", "CurS2": "-1.0"}]], [26.5, 33.5, 29.0]),
]

# classStandings, seen through what the page takes from it: each car's place, gap and interval in
# its class (None for the class leader), and each class's cars and best lap.
STANDINGS_CASES = [
    ("a race: gaps in class, laps down", RACE, RACE_FIELD, {
        "0": {"place": 1, "gap": None, "interval": None},
        "1": {"place": 1, "gap": None, "interval": None},
        "2": {"place": 2, "gap": {"laps": 0, "time": 3.5}, "interval": {"laps": 0, "time": 3.5}},
        "3": {"place": 2, "gap": {"laps": 0, "time": 8.0}, "interval": {"laps": 0, "time": 8.0}},
        "4": {"place": 3, "gap": {"laps": 1, "time": 28.0}, "interval": {"laps": 0, "time": 20.0}},
    }, {"GT3": (["0", "2"], 59.5, "Driver 2"), "GT4": (["1", "3", "4"], 65.0, "Driver 1")}),
    ("practice: gaps from the best laps", PRACTICE, PRACTICE_FIELD, {
        "0": {"place": 1, "gap": None, "interval": None},
        "1": {"place": 2, "gap": {"laps": 0, "time": 0}, "interval": {"laps": 0, "time": 0}},
        "2": {"place": 3, "gap": {"laps": 0, "time": None}, "interval": {"laps": 0, "time": None}},
    }, {"GT3": (["0", "1", "2"], 90.0, "Driver 0")}),
]


def answers(calls):
    """The answers of function_cases.html to calls, a list of (function, arguments)."""
    files = {"cases.json": json.dumps(calls)}
    for name in ("function_cases.html", "function_cases.js"):
        files[name] = (HERE / name).read_text(encoding="utf-8")
    with Site(files) as url:
        dump = browser(url + "function_cases.html", "--dump-dom", budget_ms=1000)
    start = dump.index('<pre id="answers">') + len('<pre id="answers">')
    return json.loads(html.unescape(dump[start:dump.index("</pre>", start)]))


class TimingFunctionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        calls = [[name, args] for _, name, args, _ in CASES]
        calls += [["classStandings", [info, field]] for _, info, field, _, _ in STANDINGS_CASES]
        cls.answers = answers(calls)

    def test_each_function_on_its_cases(self):
        for (what, name, args, expected), answer in zip(CASES, self.answers):
            with self.subTest(what, function=name):
                self.assertEqual(answer, expected)

    def test_class_standings(self):
        for (what, _, _, per_slot, classes), answer in zip(STANDINGS_CASES, self.answers[len(CASES):]):
            with self.subTest(what):
                self.assertEqual(answer["perSlot"], per_slot)
                shown = {name: ([car["SlotID"] for car in entry["cars"]], entry["bestLap"], entry["bestDriver"])
                         for name, entry in answer["classes"].items()}
                self.assertEqual(shown, classes)


if __name__ == "__main__":
    unittest.main()
