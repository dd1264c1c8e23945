"""The broadcast tower overlay in headless Chromium, on the race host's real documents: the
session's states (full-course yellow, red flag, FINAL, the leader in the pits), car numbers and class
tags, ?focus=NAME, close cars marked by the race story's battle rule, the fastest-lap banner and the
themes. Its sizes are tested in live_views_test.OverlayTest.
Run from viewer_test.py, which makes the race host's runs.
"""
import re
import unittest
import urllib.parse

from live_views_test import scoring_text, status_text, with_info, with_slot
from support import RUNS, VIEWER, Page, Site, browser, probed, race_files, set_up_runs, tower

setUpModule = set_up_runs

OVERLAY = "?overlay=tower&rows=5"

def overlay_rows(page):
    """(class, texts) of each overlay row: car rows' place, number, driver, tag, value; wide rows' text."""
    rows = []
    for row in page.rows["overlay-rows"]:
        classes = set(row["class"].split())
        cells = row["cells"]
        rows.append((classes, (cells[0], cells[2], cells[3], cells[4], cells[5]) if cells else None))
    return rows


def wide_rows(page):
    return re.findall(r'<tr class="([^"]*)"><th colspan="6">([^<]*)</th></tr>', page.source)


def overlay_page(files, query=OVERLAY, budget_ms=2500, sequences=None):
    with Site(files, sequences) as url:
        return Page(browser(url + query, "--dump-dom", budget_ms=budget_ms))


class StateTest(unittest.TestCase):
    def test_the_sessions_states(self):
        race = race_files()
        running = with_info(scoring_text(), "SessionState", "5")
        cases = [  # what, files, the wide rows, the head
            ("green", dict(race, **{"CurrentScoring.xml": running}), [], "Race 1 Lap 8 / 8"),
            ("a full-course yellow", dict(race, **{"CurrentScoring.xml": with_info(with_info(
                running, "SessionState", "6"), "YellowFlagState", "2")}),
             [("state-row yellow", "Full-course yellow")], "Race 1 Lap 8 / 8"),
            ("a red flag", dict(race, **{"CurrentScoring.xml": with_info(running, "SessionState", "7")}),
             [("state-row halt", "Red flag")], "Race 1 Lap 8 / 8"),
            ("the chequered flag", race, [], "Race 1 Lap 8 / 8 FINAL"),
            ("after the session", dict(race, **{"CurrentScoring.xml": status_text(3),
                                                "LastSessionScoring.xml": scoring_text()}), [],
             "Race 1 Lap 8 / 8 FINAL"),
        ]
        for what, files, wide, head in cases:
            with self.subTest(what):
                page = overlay_page(files)
                self.assertEqual(wide_rows(page), wide)
                self.assertEqual(page.text("overlay-head"), head)
                cars = [texts for _, texts in overlay_rows(page) if texts]
                self.assertEqual(cars[0], ("1", "200", "Hugo Ulrich", "GT3", "Leader"))
                self.assertEqual(len(cars), 5)

    def test_the_leader_in_the_pits(self):
        text = with_slot(with_info(scoring_text(), "SessionState", "5"), "Hugo Ulrich", InPits="1", PitState="3")
        rows = overlay_rows(overlay_page(dict(race_files(), **{"CurrentScoring.xml": text})))
        self.assertEqual(rows[0][1], ("1", "200", "Hugo Ulrich", "GT3", "Leader in pits"))
        self.assertIn("leader-in-pits", rows[0][0])
        self.assertEqual(rows[1][1][4], "+2.247")

    def test_in_qualifying_the_fastest_car_in_the_pits_is_only_in_the_pits(self):
        qualifying = RUNS["20"] / "RaceHost" / "Qualifying" / "CurrentScoring.xml"
        text = with_slot(qualifying.read_text(encoding="utf-8"), "Karel Nilsen", InPits="1")
        rows = overlay_rows(overlay_page(dict(race_files(), **{"CurrentScoring.xml": text})))
        self.assertEqual(rows[0][1], ("1", "37", "Karel Nilsen", "GT3", "Pit"))
        self.assertNotIn("leader-in-pits", rows[0][0])
        text = with_slot(text, "Karel Nilsen", InPits="0")
        rows = overlay_rows(overlay_page(dict(race_files(), **{"CurrentScoring.xml": text})))
        self.assertEqual(rows[0][1], ("1", "37", "Karel Nilsen", "GT3", "Fastest"))

    def test_a_car_without_a_number_shows_its_slot(self):
        text = scoring_text().replace("<VehicleName>Marlow Racing #200 GT3</VehicleName>",
                                      "<VehicleName>Marlow Racing GT3</VehicleName>")
        rows = overlay_rows(overlay_page({"CurrentScoring.xml": text}))
        self.assertEqual(rows[0][1][1], "S4")


class DataStoppedTest(unittest.TestCase):
    def test_the_overlay_says_when_the_data_stopped(self):
        running = with_info(scoring_text(), "SessionState", "5")
        changing = [with_info(running, "SessionTime", "%.1f" % (800 + i)) for i in range(12)]
        cases = [  # what, sequence of documents, page time, the head, the tower dimmed
            ("changing", changing, 8000, "Race 1 Lap 8 / 8", False),
            ("unchanged 3 s", [running], 3000, "Race 1 Lap 8 / 8", False),
            ("unchanged 8 s", [running], 8000, "Race 1 Lap 8 / 8 DATA STOPPED", True),
            ("the file gone", [running, running, None], 4000, "Race 1 Lap 8 / 8 DATA STOPPED", True),
        ]
        for what, documents, budget, head, dimmed in cases:
            with self.subTest(what):
                page = overlay_page({}, budget_ms=budget, sequences={"CurrentScoring.xml": documents})
                self.assertEqual(page.text("overlay-head"), head)
                self.assertEqual("stale" in page.attributes["tower-overlay"]["class"].split(), dimmed)
                self.assertEqual(overlay_rows(page)[0][1], ("1", "200", "Hugo Ulrich", "GT3", "Leader"))


class FocusTest(unittest.TestCase):
    def test_the_focus_driver_is_marked_and_added_when_further_back(self):
        cases = [  # what, address, the places shown, where the focus row is
            ("a driver in the top rows", OVERLAY + "&focus=Dana%20Ulrich", ["1", "2", "3", "4", "5"], 2),
            ("a driver further back", OVERLAY + "&focus=Carla%20Keller", ["1", "2", "3", "4", "5", "20"], 5),
            ("in the class groups", "?overlay=tower&rows=2&group=class&focus=" + urllib.parse.quote("Nina Quinn"),
             ["1", "2", "1", "2", "5"], 4),
            ("a name no car has", OVERLAY + "&focus=Nobody", ["1", "2", "3", "4", "5"], None),
        ]
        for what, query, places, focus in cases:
            with self.subTest(what):
                rows = [row for row in overlay_rows(overlay_page(race_files(), query)) if row[1]]
                self.assertEqual([texts[0] for _, texts in rows], places)
                self.assertEqual([i for i, (classes, _) in enumerate(rows) if "focus" in classes],
                                 [] if focus is None else [focus])

    def test_the_tower_marks_the_focus_driver_too(self):
        with Site(race_files()) as url:
            page = Page(browser(url + "?focus=Player", "--dump-dom", budget_ms=2500))
        focused = [row for row in page.rows["tower-rows"] if "focus" in row["class"].split()]
        self.assertEqual([row["cells"][2] for row in focused], ["Player"])
        self.assertEqual(len(tower(page)), 20)


class BattleTest(unittest.TestCase):
    def test_close_cars_are_marked_by_the_race_storys_rule(self):
        """The demo race's final document made to run again under green, every car 2.5 s from the one
        ahead but the 3rd and the 6th (battles.js: within 1.0 s, same lap, both running); under the
        chequered flag the race has no battles."""
        running = scoring_text().replace("<SessionState>8<", "<SessionState>5<", 1)
        for driver in re.findall(r"<DriverName>([^<]*)</DriverName>", running):
            running = with_slot(running, driver, FinishStatus="0", IntTime="2.500")
        close = running
        for place, interval in (("3", "0.500"), ("6", "0.800")):
            driver = re.search(r"<Place>%s</Place>\n <DriverName>([^<]*)<" % place, close).group(1)
            close = with_slot(close, driver, IntTime=interval)
        cases = [("two pairs within a second", close, {"2", "3", "5", "6"}), ("all further apart", running, set()),
                 ("the same pairs under the chequered flag", close.replace("<SessionState>5<", "<SessionState>8<", 1),
                  set())]
        for what, document, marked in cases:
            with self.subTest(what):
                files = dict(race_files(), **{"CurrentScoring.xml": document})
                rows = overlay_rows(overlay_page(files, "?overlay=tower&rows=8"))
                self.assertEqual({texts[0] for classes, texts in rows if "battle" in classes}, marked)


def drivers_by_place(text):
    return dict(re.findall(r"<Place>(\d+)</Place>\n <DriverName>([^<]*)<", text))


def widest_values():
    """The demo race made to run again, its top ten each in a battle (0.5 s from the one ahead) with
    the widest values an overlay shows: the leader in the pits, three-digit gaps, laps down, DNF."""
    text = with_info(scoring_text(), "SessionState", "5")  # battles are a green race's
    for driver in re.findall(r"<DriverName>([^<]*)</DriverName>", text):
        text = with_slot(text, driver, FinishStatus="0", InPits="0", IntTime="0.500", IntLaps="0")
    drivers = drivers_by_place(text)
    text = with_slot(text, drivers["1"], InPits="1", PitState="3")
    gaps = {"2": ("0", "8.888"), "3": ("0", "88.888"), "4": ("0", "188.888"), "5": ("0", "888.888"),
            "6": ("12", "888.888"), "7": ("88", "888.888")}
    for place, (laps, time) in gaps.items():
        text = with_slot(text, drivers[place], GapLaps=laps, GapTime=time)
    return with_slot(text, drivers["8"], FinishStatus="2")


class ValueRoomTest(unittest.TestCase):
    def test_no_value_is_cut_beside_the_battle_mark(self):
        files = dict(race_files(), **{"CurrentScoring.xml": widest_values()})
        with Site(files) as url:
            rows = overlay_rows(overlay_page(files, "?overlay=tower&rows=10"))
            for width, height in ((400, 396), (200, 198), (1920, 1080)):
                with self.subTest(width=width, height=height):
                    cut = probed(url, "?overlay=tower&rows=10", width=width, height=height)["cut"]
                    self.assertEqual([c for c in cut if "driver" not in c[0]], [])
        self.assertEqual([(texts[0], texts[4], "battle" in classes) for classes, texts in rows[:10]],
                         [("1", "Leader in pits", False), ("2", "+8.888", True), ("3", "+88.888", True),
                          ("4", "+188.888", True), ("5", "+888.888", True), ("6", "+12 laps", True),
                          ("7", "+88 laps", True), ("8", "DNF", False), ("9", "+9.279", True), ("10", "+10.335", True)])


class FastestLapTest(unittest.TestCase):
    def test_a_new_fastest_lap_is_announced_for_ten_seconds(self):
        before = with_info(scoring_text(), "SessionState", "5")
        after = with_slot(before, "Dana Ulrich", BestLap="87.000")
        cases = [  # what, documents, page time, the banner
            ("one document: the best already there", [before], 2500, []),
            ("a new best while watching", [before, after], 3000, [("fastest-row", "Fastest lap: Dana Ulrich 1:27.000")]),
            ("ten seconds later", [before, after], 14000, []),
            ("a slower best", [before, with_slot(before, "Dana Ulrich", BestLap="88.000")], 3000, []),
        ]
        for what, documents, budget, banner in cases:
            with self.subTest(what):
                page = overlay_page({"CurrentStreamFiltered.xml": race_files()["CurrentStreamFiltered.xml"]},
                                    budget_ms=budget, sequences={"CurrentScoring.xml": documents})
                self.assertEqual([row for row in wide_rows(page) if row[0] == "fastest-row"], banner)


class ThemeTest(unittest.TestCase):
    def test_dark_light_and_transparent(self):
        cases = [  # theme, the head's and the first row's (background, text colour, shadow)
            ("", ("rgba(10, 12, 16, 0.88)", "rgb(255, 255, 255)", "none"),
             ("rgba(17, 20, 26, 0.82)", "rgb(255, 255, 255)", "none")),
            ("&theme=light", ("rgba(250, 251, 253, 0.95)", "rgb(13, 17, 23)", "none"),
             ("rgba(240, 242, 246, 0.92)", "rgb(13, 17, 23)", "none")),
            ("&theme=transparent", ("rgba(0, 0, 0, 0)", "rgb(255, 255, 255)", "rgb(0, 0, 0) 0px 0px 3px, "
                                    "rgb(0, 0, 0) 0px 0px 6px"),
             ("rgba(0, 0, 0, 0)", "rgb(255, 255, 255)", "rgb(0, 0, 0) 0px 0px 3px, rgb(0, 0, 0) 0px 0px 6px")),
        ]
        with Site(race_files()) as url:
            for theme, head, row in cases:
                with self.subTest(theme or "dark"):
                    look = probed(url, OVERLAY + theme, width=400, height=216)["overlayLook"]
                    self.assertEqual((tuple(look["head"]), tuple(look["row"])), (head, row))


def rgba(text):
    parts = [float(v) for v in re.findall(r"[\d.]+", text)]
    return parts[:3], parts[3] if len(parts) > 3 else 1.0


def over(top, below):
    """A colour laid over another (an rgba text over an rgb list)."""
    colour, alpha = rgba(top)
    return [alpha * c + (1 - alpha) * b for c, b in zip(colour, below)]


def contrast(a, b):
    """WCAG 2's contrast ratio of two rgb colours."""
    def luminance(rgb):
        linear = [c / 255 / 12.92 if c / 255 <= 0.04045 else ((c / 255 + 0.055) / 1.055) ** 2.4 for c in rgb]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


class PitRowContrastTest(unittest.TestCase):
    def test_pit_rows_can_be_read_in_every_theme(self):
        """The leader and the 3rd in the pits; each row over a black scene (a light row's worst), its
        driver's and value's text at least 4.5:1 against the row (WCAG AA)."""
        text = with_info(scoring_text(), "SessionState", "5")
        drivers = drivers_by_place(text)
        text = with_slot(with_slot(text, drivers["1"], InPits="1", PitState="3"), drivers["3"], InPits="1",
                         PitState="2")
        with Site(dict(race_files(), **{"CurrentScoring.xml": text})) as url:
            for theme in ("", "&theme=light"):
                with self.subTest(theme or "dark"):
                    rows = probed(url, OVERLAY + theme, width=400, height=216)["overlayLook"]["pitRows"]
                    self.assertEqual([row[0].split()[1:] for row in rows], [["in-pits", "leader-in-pits"], ["in-pits"]])
                    for _, row_background, *cells in rows:
                        for cell_background, colour in cells:
                            background = over(cell_background, over(row_background, [0, 0, 0]))
                            self.assertGreaterEqual(contrast(over(colour, background), background), 4.5, (theme, cells))


if __name__ == "__main__":
    unittest.main()
