"""Colours and states that never mislead, in headless Chromium on the race host's real documents
(changed where a case needs a value the seeded race did not produce): a lap the host did not count
is never a best, class views colour the class's bests in a colour of their own, a tie shows
"+0.000", the yellow banner speaks plainly and a halt is never a yellow, and the noise is gone
(start lights after the start, the speed of cars that stand, a column of pit requests).
Run from viewer_test.py, which makes the race host's runs.
"""
import re
import unittest

from live_views_test import rows_by_driver, scoring_text, with_info, with_slot
from support import RUNS, Page, Site, browser, cell, cell_classes, probed, set_up_runs

setUpModule = set_up_runs

BESTS = {"session-best", "class-best", "personal-best"}


def session_text(session):
    return (RUNS["20"] / "RaceHost" / session / "CurrentScoring.xml").read_text(encoding="utf-8")


def page_of(text, query="", budget_ms=2500):
    with Site({"CurrentScoring.xml": text}) as url:
        return Page(browser(url + query, "--dump-dom", budget_ms=budget_ms))


def marked(page, colour):
    """The drivers with a cell of a timing colour, and which cells: {driver: [column, ...]}."""
    found = {}
    for row in page.rows["tower-rows"]:
        if "group-head" in row["class"]:
            continue
        for classes in row["cell_classes"]:
            if colour in classes:
                column = next(name[4:] for name in classes if name.startswith("col-"))
                found.setdefault(cell(row, "driver"), []).append(column)
    return found


class UncountedLapTest(unittest.TestCase):
    def test_a_lap_the_host_did_not_count_is_never_a_best(self):
        # Practice: Gino Marsh's last lap, 1:23.163, is faster than every best but left his best as it
        # was; Sven Albers has no counted lap at all.
        text = with_slot(session_text("Practice"), "Gino Marsh", LastLap="83.163", LastS1="25.000",
                         LastS2="55.500")
        text = with_slot(text, "Sven Albers", BestLap="-1.000", BestS1="-1.000", BestS2="-1.000", LastLap="85.900",
                         LastS1="25.100", LastS2="56.000")
        page = page_of(text)
        rows = rows_by_driver(page)
        self.assertEqual(cell(rows["Gino Marsh"], "last"), "1:23.163")
        for driver in ("Gino Marsh", "Sven Albers"):
            with self.subTest(driver):
                self.assertIn("uncounted", cell_classes(rows[driver], "last"))
                self.assertEqual([BESTS & set(cell_classes(rows[driver], "sector", i)) for i in range(3)],
                                 [set(), set(), set()])
                self.assertEqual(["uncounted" in cell_classes(rows[driver], "sector", i) for i in range(3)],
                                 [True, True, True])
        self.assertEqual(marked(page, "session-best"), {"Karel Nilsen": ["best"]}, "the real session best alone")


class ClassColourTest(unittest.TestCase):
    def test_class_views_colour_the_class_bests_in_their_own_colour(self):
        # Nora Rossi's last sector 1 (25.000) is the fastest of all: purple overall, the class colour
        # in the class views
        text = with_slot(scoring_text(), "Nora Rossi", LastS1="25.000")
        cases = [
            ("the whole field", "", {"Alex Brandt": ["best"], "Nora Rossi": ["sector"]},
             {"Greta Lambert": ["best"]}),
            ("one class", "?class=GT4", {}, {"Greta Lambert": ["best"], "Nora Rossi": ["sector"]}),
            ("grouped by class", "?group=class", {},
             {"Alex Brandt": ["best"], "Greta Lambert": ["best"], "Nora Rossi": ["sector"]}),
        ]
        for what, query, session_best, class_best in cases:
            with self.subTest(what):
                page = page_of(text, query)
                self.assertEqual(marked(page, "session-best"), session_best)
                found = marked(page, "class-best")
                # the GT3 sectors also have bests of their class in the grouped view
                self.assertEqual({d: c for d, c in found.items() if d in class_best or "best" in c}, class_best)
        with Site({"CurrentScoring.xml": text}) as url:
            colours = probed(url, "?group=class", width=1920, height=1080)["colours"]
            overall = probed(url, "", width=1920, height=1080)["colours"]
        self.assertEqual(colours["session-best"], [])
        self.assertEqual(colours["class-best"], ["rgb(79, 209, 255)"])
        self.assertEqual(overall["session-best"], ["rgb(179, 107, 255)"])


class TieTest(unittest.TestCase):
    def test_a_tie_shows_plus_nothing(self):
        # Qualifying: Dana Ulrich's best ties Karel Nilsen's 1:32.605 (the host then writes no gap);
        # the race: Alex Brandt crosses the line with Hugo Ulrich
        qualifying = with_slot(session_text("Qualifying"), "Dana Ulrich", BestLap="92.605", GapTime="0.000",
                               IntTime="0.000")
        race = with_slot(scoring_text(), "Alex Brandt", GapTime="0.000", IntTime="0.000")
        cases = [("qualifying", qualifying, "", "Dana Ulrich"), ("qualifying, one class", qualifying, "?class=GT3",
                                                                  "Dana Ulrich"),
                 ("the race", race, "", "Alex Brandt")]
        for what, text, query, driver in cases:
            with self.subTest(what):
                row = rows_by_driver(page_of(text, query))[driver]
                self.assertEqual((cell(row, "gap"), cell(row, "int"), cell(row, "gapint")),
                                 ("+0.000", "+0.000", "+0.000\n+0.000"))

    def test_a_car_without_a_time_shows_no_gap(self):
        text = with_slot(session_text("Qualifying"), "Rosa Rossi", BestLap="-1.000", GapTime="0.000",
                         IntTime="0.000")
        row = rows_by_driver(page_of(text))["Rosa Rossi"]
        self.assertEqual((cell(row, "gap"), cell(row, "int")), ("", ""))


class BannerTest(unittest.TestCase):
    def test_the_banner_says_what_a_state_means_and_a_halt_is_red(self):
        cases = [  # SessionState, YellowFlagState, banner, its kind, the flag
            ("5", "1", "Full-course yellow: the safety car is on its way", "yellow", "Full-course yellow"),
            ("6", "2", "Full-course yellow: pits closed", "yellow", "Full-course yellow"),
            ("6", "3", "Full-course yellow: pits open to cars on the lead lap", "yellow", "Full-course yellow"),
            ("6", "4", "Full-course yellow: pits open", "yellow", "Full-course yellow"),
            ("6", "5", "Full-course yellow: green at the end of this lap", "yellow", "Full-course yellow"),
            ("6", "6", "Full-course yellow ends: racing resumes", "yellow", "Full-course yellow"),
            ("6", "0", "Full-course yellow", "yellow", "Full-course yellow"),
            ("5", "7", "Red flag: the race is stopped", "halt", "Session stopped"),
            ("7", "0", "Red flag: the race is stopped", "halt", "Session stopped"),
            ("5", "0", None, None, "Green flag"),
        ]
        for session_state, yellow_state, banner, kind, flag in cases:
            text = with_info(with_info(scoring_text(), "SessionState", session_state), "YellowFlagState", yellow_state)
            with self.subTest(session_state=session_state, yellow_state=yellow_state):
                page = page_of(text)
                self.assertEqual(page.text("flag"), flag)
                if banner is None:
                    self.assertIn("hidden", page.attributes["yellow-banner"])
                else:
                    self.assertNotIn("hidden", page.attributes["yellow-banner"])
                    self.assertEqual((page.text("yellow-banner"), page.attributes["yellow-banner"]["data-kind"]),
                                     (banner, kind))

    def test_a_stopped_practice_is_a_halt_of_the_session(self):
        page = page_of(with_info(session_text("Practice"), "SessionState", "7"))
        self.assertEqual(page.text("yellow-banner"), "Red flag: the session is stopped")


class NoiseTest(unittest.TestCase):
    def test_start_lights_only_until_the_start(self):
        cases = [("the grid, two of five lit", "4", "2", False, ["light red", "light red", "light", "light", "light"]),
                 ("the race under way", "5", "6", True, None), ("the flag", "8", "6", True, None)]
        for what, session_state, lit, hidden, lights in cases:
            text = with_info(with_info(scoring_text(), "SessionState", session_state), "StartLight", lit)
            with self.subTest(what):
                page = page_of(text)
                fact = re.search(r'<div class="fact fact-start"( hidden="")?>', page.source)
                self.assertEqual(bool(fact.group(1)), hidden)
                if lights:
                    self.assertEqual(re.findall(r'<span class="(light[^"]*)"></span>', page.source), lights)
        practice = page_of(session_text("Practice"))
        self.assertIn('<div class="fact fact-start" hidden="">', practice.source)

    def test_cars_that_stand_show_no_speed_and_pit_requests_are_one_mark(self):
        text = with_slot(scoring_text(), "Player", FinishStatus="0", VehicleSpeed="55.500", PitState="1")
        text = with_slot(text, "Vera Santos", FinishStatus="0", VehicleSpeed="0.000", PitState="3", InPits="1")
        text = with_slot(text, "Dario Tanaka", FinishStatus="0", VehicleSpeed="20.000", PitState="1")
        page = page_of(text)
        rows = rows_by_driver(page)
        speeds = {driver: cell(row, "speed") for driver, row in rows.items() if cell(row, "speed")}
        self.assertEqual(speeds, {"Player": "200 km/h", "Dario Tanaka": "72 km/h"}, "finished cars show none")
        self.assertEqual(cell(rows["Vera Santos"], "pit"), "In pit box")
        self.assertEqual(cell(rows["Vera Santos"], "speed"), "")
        requests = re.findall(r'<td class="col-pit pit pit-request" title="([^"]*)">([^<]*)</td>', page.source)
        self.assertEqual(requests, [("Pit request", "P"), ("Pit request", "P")])


if __name__ == "__main__":
    unittest.main()
