#!/usr/bin/env python3
"""A driver's lap table in headless Chromium, on the race host's real documents and streams: every
lap of the race against the race host's LapRecord.txt, the best lap's sectors against the host's
own BestS1 and BestS2 in the DLL's document, practice's run out of the garage dimmed as not
counted, a lap below the host's best passed over, and a driver picked in the table's select.
Run from viewer_test.py, or alone: python3 tests/viewer/lap_table_test.py [WIN64_BUILD_DIR]
"""
import html
import json
import re
import sys
import unittest
import urllib.parse
import xml.etree.ElementTree as ET
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from support import RUNS, browser, race_host_test, set_up_runs  # noqa: E402
from story_support import LiveSite, session_record  # noqa: E402

setUpModule = set_up_runs

PROBE = {name: HERE / name for name in ("lap_table_probe.html", "lap_table_probe.js")}


def probed(folder, query="", choose=None, replaced=None):
    """What lap_table_probe.html read of the lap table: {first, chosen, address}."""
    asked = {"page": "index.html" + query}
    if choose:
        asked["choose"] = choose
    with LiveSite(folder, replaced=replaced, extra_page=PROBE) as url:
        dom = browser(url + "lap_table_probe.html?" + urllib.parse.urlencode(asked), "--dump-dom",
                      "--window-size=1700,1000", budget_ms=5000)
    start = dom.index('<pre id="measured">') + len('<pre id="measured">')
    return json.loads(html.unescape(dom[start:dom.index("</pre>", start)]))


def session(name):
    return RUNS["20"] / "RaceHost" / name


def slot_of(name, driver):
    text = (session(name) / "CurrentScoring.xml").read_text(encoding="utf-8")
    return next(slot for slot in ET.fromstring(text).iter("Slot") if slot.findtext("DriverName") == driver)


def seconds(text):
    minutes, _, rest = text.rpartition(":")
    return round((int(minutes) * 60 if minutes else 0) + float(rest), 3)


class RaceLapsTest(unittest.TestCase):
    def test_every_lap_as_the_race_model_recorded_it_and_the_best_as_the_host_counted_it(self):
        got = probed(session("Race"), "?focus=Oscar%20Nilsen")["first"]
        slot = slot_of("Race", "Oscar Nilsen")
        recorded = [lap for lap in session_record(RUNS["20"], "Race", "LapRecord.txt") if lap["id"] == slot.findtext("SlotID")]
        self.assertEqual([(row[0], seconds(row[1].split(" [")[0])) for row in got["rows"]],
                         [(lap["lap"], float(lap["laptime"])) for lap in recorded])
        self.assertEqual(got["selected"], "Oscar Nilsen")
        # a race counts every timed lap; the best lap's time and first two sectors are the host's own
        best = [row for row in got["rows"] if row[1].endswith("[personal-best]")]
        self.assertEqual(len(best), 1)
        self.assertEqual(seconds(best[0][1].split(" [")[0]), float(slot.findtext("BestLap")))
        s1, s2 = (seconds(cell.split(" [")[0]) for cell in best[0][2:4])
        self.assertEqual(("%.3f" % s1, "%.3f" % (s1 + s2)), (slot.findtext("BestS1"), slot.findtext("BestS2")))
        self.assertEqual([row for row in got["rows"] if "uncounted" in " ".join(row)], [])
        self.assertEqual(got["ideal"], "Oscar Nilsen: ideal lap 1:29.234 (the best sectors added up); best lap "
                                       "1:29.373 on lap %s" % best[0][0])


class PracticeLapsTest(unittest.TestCase):
    ALEX = [
        ["1 [uncounted]", "1:31.484 [uncounted]", "32.277 [uncounted]", "31.371 [uncounted]", "27.836 [uncounted]",
         "out-lap [uncounted]"],
        ["2", "1:24.231 [personal-best]", "25.142 [personal-best]", "31.087 [personal-best]", "28.002", ""],
        ["3", "1:24.777", "25.424", "31.400", "27.953 [personal-best]", ""],
        ["4", "1:33.373", "26.552", "32.600", "34.221", ""],
    ]
    ALEX_IDEAL = "Alex Brandt: ideal lap 1:24.182 (the best sectors added up); best lap 1:24.231 on lap 2"

    def test_the_run_out_of_the_garage_is_not_counted_and_the_ideal_lap_adds_the_best_sectors(self):
        got = probed(session("Practice"), "?focus=Alex%20Brandt")["first"]
        self.assertEqual(got["rows"], self.ALEX)
        self.assertEqual(got["ideal"], self.ALEX_IDEAL)
        # the host's own best lap is the table's, and the host did not count the out-lap either
        slot = slot_of("Practice", "Alex Brandt")
        self.assertEqual((slot.findtext("BestLap"), slot.findtext("BestS1"), slot.findtext("BestS2")),
                         ("84.231", "25.142", "56.229"))

    def test_a_lap_below_the_hosts_best_is_passed_over(self):
        """The document's BestLap a thousandth above lap 2's time, and at it: lap 2 then is a lap the
        host did not count, and counted."""
        text = (session("Practice") / "CurrentScoring.xml").read_text(encoding="utf-8")
        cases = [
            ("84.232", ["2 [uncounted]", "1:24.231 [uncounted]", "25.142 [uncounted]", "31.087 [uncounted]",
                        "28.002 [uncounted]", "below the host's best [uncounted]"],
             "Alex Brandt: ideal lap 1:24.777 (the best sectors added up); best lap 1:24.777 on lap 3"),
            ("84.231", self.ALEX[1], self.ALEX_IDEAL),
        ]
        for best, row, ideal in cases:
            with self.subTest(best=best):
                changed, count = re.subn(r"(<DriverName>Alex Brandt</DriverName>.*?<BestLap>)[^<]*(</BestLap>)",
                                         r"\g<1>%s\g<2>" % best, text, count=1, flags=re.S)
                self.assertEqual(count, 1)
                got = probed(session("Practice"), "?focus=Alex%20Brandt",
                             replaced={"CurrentScoring.xml": changed})["first"]
                self.assertEqual(got["rows"][1], row)
                self.assertEqual(got["ideal"], ideal)

    def test_the_first_car_until_a_driver_is_picked_in_the_select_which_the_address_keeps(self):
        got = probed(session("Practice"), choose="Dana Ulrich")
        self.assertEqual((got["first"]["selected"], got["first"]["ideal"]),
                         ("Karel Nilsen", "Karel Nilsen: ideal lap 1:24.018 (the best sectors added up); best lap "
                                          "1:24.018 on lap 2"))
        # every driver of the session, by name, whatever the order on the road
        self.assertEqual(got["first"]["drivers"], [
            "Alex Brandt", "Carla Keller", "Cyril Lambert", "Dana Ulrich", "Dario Tanaka", "Gino Marsh",
            "Greta Lambert", "Hugo Ulrich", "Jana Quinn", "Kai Marsh", "Karel Nilsen", "Nina Quinn", "Nora Rossi",
            "Oscar Nilsen", "Player", "Rosa Rossi", "Sven Albers", "Vera Santos", "Yannick Keller", "Zoe Tanaka"])
        self.assertEqual(got["chosen"]["selected"], "Dana Ulrich")
        self.assertEqual(got["chosen"]["rows"], [
            ["1 [uncounted]", "1:30.418 [uncounted]", "31.617 [uncounted]", "31.118 [uncounted]", "27.683 [uncounted]",
             "out-lap [uncounted]"],
            ["2", "1:24.204 [personal-best]", "25.216 [personal-best]", "31.071 [personal-best]",
             "27.917 [personal-best]", ""],
            ["3", "1:26.285", "26.003", "31.709", "28.573", ""],
        ])
        self.assertEqual(got["address"], "?focus=Dana+Ulrich")


if __name__ == "__main__":
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
