"""The legend in headless Chromium on the race host's 20-car race: every mark of the tower explained
in words on the page and on a phone (hover titles never show there), each sample drawn by the
tower's own rule, and each class's colour named for viewers who cannot tell the colours apart.
Run from viewer_test.py, which makes the race host's runs.
"""
import unittest

from support import Site, measured, race_files, set_up_runs

setUpModule = set_up_runs

DIM, YELLOW = "rgb(138, 148, 166)", "rgb(245, 197, 24)"
MARKS = [
    ["\u25c6", "rgb(179, 107, 255)", "normal", "session best"],
    ["\u25c7", "rgb(79, 209, 255)", "normal", "best in the class"],
    ["\u25cf", "rgb(60, 207, 110)", "normal", "the driver's best"],
    ["1:31.2", "rgb(232, 197, 71)", "normal", "slower than the driver's best"],
    ["1:48.9", DIM, "normal", "dimmed: a lap the host did not count"],
    ["31.4", DIM, "italic", "italic: a sector of the lap under way"],
    ["\u2248", "rgb(232, 197, 71)", "normal", "in a battle with the car ahead"],
    ["\u2194", YELLOW, "normal", "in a battle, on the overlay"],
    ["P", YELLOW, "normal", "pit stop requested"],
    ["0 \u21bb3", "rgb(232, 236, 242)", "normal", "pit stops \u21bb laps in the stint under way"],
]


class LegendTest(unittest.TestCase):
    def test_the_legend_is_shown_on_the_page_and_on_a_phone(self):
        with Site(race_files()) as url:
            for width, height in ((1920, 1080), (1366, 768), (390, 844)):
                with self.subTest(width=width):
                    found = measured(url, width=width, height=height)
                    self.assertGreater(found["legend"]["width"], 150)
                    self.assertGreater(found["legend"]["height"], 40)
                    self.assertEqual(found["legendMarks"], MARKS)
                    self.assertEqual(found["legendClasses"], [["GT3: blue", "rgb(78, 161, 255)"],
                                                              ["GT4: orange", "rgb(255, 140, 66)"]])

    def test_no_legend_on_an_overlay(self):
        with Site(race_files()) as url:
            for query in ("?overlay=tower", "?overlay=map"):
                with self.subTest(query):
                    self.assertEqual(measured(url, query, width=1920, height=1080)["legend"]["height"], 0)


if __name__ == "__main__":
    unittest.main()
