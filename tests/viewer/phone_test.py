"""The page on a phone (400 px, and 320 px: 400 zoomed to 125 %), in headless Chromium on the race
host's real documents: in practice and qualifying each car's best lap and gap to the fastest, and in
every state no word of the head (state line, banner, flag, connection) cut off: no element's text
is wider than its box, and the column header stays below the grown head; at the phone's edge (700,
701 and 702 px) the state line whole beside a full-course yellow.
Run from viewer_test.py, which makes the race host's runs.
"""
import unittest

from live_views_test import rows_by_driver, scoring_text, status_text, with_info, with_slot
from support import RUNS, Page, Site, browser, cell, measured, probed, race_files, set_up_runs

setUpModule = set_up_runs

WIDTHS = (400, 320)
# Cut by design: the drivers' and vehicles' names end in an ellipsis in their narrow columns.
NAME_CELLS = ("col-driver", "col-vehicle")


def session_text(session):
    return (RUNS["20"] / "RaceHost" / session / "CurrentScoring.xml").read_text(encoding="utf-8")


class TimedSessionTest(unittest.TestCase):
    def test_practice_and_qualifying_show_best_lap_and_gap_to_the_fastest(self):
        cases = [
            ("practice", "Practice", {"Karel Nilsen": ("Fastest", "1:24.018"), "Dana Ulrich": ("+0.186", "1:24.204"),
                                      "Cyril Lambert": ("+10.047", "1:34.065")}),
            ("qualifying", "Qualifying", {"Karel Nilsen": ("Fastest", "1:32.605"), "Dana Ulrich": ("+0.014", "1:32.619"),
                                          "Rosa Rossi": ("+11.056", "1:43.661")}),
        ]
        for what, session, expected in cases:
            with self.subTest(what), Site({"CurrentScoring.xml": session_text(session)}) as url:
                self.assertEqual(measured(url, width=400, height=800)["columns"], ["Pos", "Driver", "Gap", "Best lap", "Pit"])
                rows = rows_by_driver(Page(browser(url, "--dump-dom", budget_ms=2500)))
                self.assertEqual({driver: (cell(rows[driver], "gap"), cell(rows[driver], "best"))
                                  for driver in expected}, expected)

    def test_the_race_keeps_gap_interval_and_last_lap(self):
        with Site(race_files()) as url:
            self.assertEqual(measured(url, width=400, height=800)["columns"], ["Pos", "Driver", "Gap / Int", "Last lap",
                                                                               "Pit"])


class StatusTest(unittest.TestCase):
    def test_a_retired_car_a_car_in_the_pits_and_whole_names(self):
        """The demo race (Carla Keller retired after 3 laps), with Dana Ulrich entering the pits: each
        car's cells as shown, and no driver's name cut at a phone's widths."""
        text = with_slot(scoring_text(), "Dana Ulrich", InPits="1", PitState="2")
        with Site(dict(race_files(), **{"CurrentScoring.xml": text})) as url:
            for width in (390, 400, 320):
                with self.subTest(width=width):
                    m = measured(url, width=width, height=800)
                    self.assertEqual(m["columns"], ["Pos", "Driver", "Gap / Int", "Last lap", "Pit"])
                    cars = {cells[1]: cells for cells in m["shownCells"]}
                    self.assertEqual(cars["Carla Keller"], ["20", "Carla Keller", "DNF", "1:37.961", ""])
                    self.assertEqual(cars["Dana Ulrich"], ["3", "Dana Ulrich", "+3.484\n+1.237", "1:29.969", "PIT"])
                    self.assertEqual(cars["Hugo Ulrich"], ["1", "Hugo Ulrich", "Leader", "1:29.099", ""])
                    cut = probed(url, width=width, height=800)["cut"]
                    self.assertEqual([c[1] for c in cut if "driver" in c[0]], [])


class NothingCutTest(unittest.TestCase):
    def test_no_word_of_the_head_is_cut_in_any_state(self):
        race = race_files()
        qualifying = session_text("Qualifying")
        cases = [
            ("a race", race),
            ("qualifying", {"CurrentScoring.xml": qualifying}),
            ("a full-course yellow", dict(race, **{"CurrentScoring.xml": with_info(with_info(
                scoring_text(), "SessionState", "6"), "YellowFlagState", "3")})),
            ("a halt", dict(race, **{"CurrentScoring.xml": with_info(scoring_text(), "SessionState", "7")})),
            ("a long track name", dict(race, **{"CurrentScoring.xml": with_info(scoring_text(), "TrackName",
                                                                                "Circuit " * 30)})),
            ("an earlier session kept", dict(race, **{"CurrentScoring.xml": status_text(3),
                                                     "LastSessionScoring.xml": qualifying})),
            ("no files", {}),
        ]
        for what, files in cases:
            with Site(files) as url:
                for width in WIDTHS:
                    with self.subTest(what, width=width):
                        cut = probed(url, width=width, height=800)["cut"]
                        self.assertEqual([c for c in cut if not any(name in c[0] for name in NAME_CELLS)], [])
                        m = measured(url, width=width, height=800)
                        self.assertLessEqual(m["pageScroll"][0], m["pageScroll"][1], "no sideways scrolling")
                        if m["lastRowScrolled"] and m["scrolled"] > 0:
                            self.assertEqual(m["columnHeadScrolled"]["top"], m["head"]["height"],
                                             "the column header below the head")


class PhoneEdgeTest(unittest.TestCase):
    def test_the_state_line_is_whole_beside_a_full_course_yellow_at_the_phones_edge(self):
        """At 700 px the phone's head stacks its lines; from 701 px the yellow banner and the state
        line shared one line and the state was cut to some 100 px: it goes below the banner now, the
        head grows by a line and the column header stays below it."""
        yellow = dict(race_files(), **{"CurrentScoring.xml": with_info(with_info(
            scoring_text(), "SessionState", "6"), "YellowFlagState", "3")})
        with Site(yellow) as url:
            for width, head in ((700, 188), (701, 125), (702, 125)):
                with self.subTest(width=width):
                    cut = probed(url, width=width, height=500)["cut"]
                    self.assertEqual([c for c in cut if not any(name in c[0] for name in NAME_CELLS)], [])
                    m = measured(url, width=width, height=500)
                    self.assertEqual(m["head"]["height"], head)
                    self.assertGreater(m["scrolled"], 0)
                    self.assertEqual(m["columnHeadScrolled"]["top"], head, "the column header below the head")

    def test_without_a_banner_the_head_keeps_its_height_past_the_phones_edge(self):
        with Site(race_files()) as url:
            self.assertEqual([measured(url, width=width, height=500)["head"]["height"] for width in (701, 702)],
                             [92, 92])


if __name__ == "__main__":
    unittest.main()
