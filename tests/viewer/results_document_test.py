#!/usr/bin/env python3
"""The page's results document of a race host race, made under Node from the real DLL's kept files
(Zolvarin/Sessions/), against the literal expected file in tests/shared/results/, which the league
tool's producer is checked against too; both validate against schemas/results.schema.json.
Run from viewer_test.py, or alone: python3 tests/viewer/results_document_test.py [WIN64_BUILD_DIR]
"""
import json
import re
import subprocess
import sys
import unittest
from pathlib import Path

import jsonschema

sys.path.insert(0, str(Path(__file__).resolve().parent))
from support import REPO, RUNS, race_host_test, set_up_runs  # noqa: E402

setUpModule = set_up_runs

SCHEMA = REPO / "schemas" / "results.schema.json"
EXPECTED = REPO / "tests" / "shared" / "results" / "race-4-cars-3-laps-seed-3.json"
PRODUCER = Path(__file__).resolve().parent / "results_of_files.mjs"
# The race host's wall-clock times, pinned as tests/shared/results/README.md says.
PINNED = ((re.compile(r"<ServerStart>[^<]*</ServerStart>"), "<ServerStart>2027-01-02-20-00-00</ServerStart>"),
          (re.compile(r"<SessionStart>[^<]*</SessionStart>"), "<SessionStart>2027-01-02-20-00-05</SessionStart>"))


def schema_errors(document):
    validator = jsonschema.Draft202012Validator(json.loads(SCHEMA.read_text(encoding="utf-8")))
    return ["%s: %s" % ("/".join(map(str, error.absolute_path)), error.message)
            for error in validator.iter_errors(document)]


def pinned(path, folder):
    text = path.read_text(encoding="utf-8")
    for pattern, line in PINNED:
        text = pattern.sub(line, text)
    copy = folder / path.name
    copy.write_text(text, encoding="utf-8", newline="")
    return copy


def page_results(scoring, stream):
    done = subprocess.run(["node", str(PRODUCER), str(scoring), str(stream)], capture_output=True, text=True,
                          timeout=60)
    if done.returncode != 0:
        raise AssertionError("the producer failed:\n" + done.stderr)
    return json.loads(done.stdout)


class CountedLapsTest(unittest.TestCase):
    """The laps the page says the host counted, checked against the host's own BestLap: in the race
    host's practice and qualifying, whose out-laps are run from the box, each car's best counted lap
    is its BestLap to the thousandth."""

    def test_each_cars_best_counted_lap_is_its_best_lap(self):
        kept = RUNS["20"] / "Zolvarin" / "Sessions"
        for kind in ("Practice1", "Qualifying1"):
            scoring = sorted(kept.glob("*-%s-Scoring.xml" % kind))
            stream = sorted(kept.glob("*-%s-Stream.xml" % kind))
            self.assertEqual((len(scoring), len(stream)), (1, 1), kind)
            made = page_results(scoring[0], stream[0])
            with self.subTest(kind):
                self.assertEqual(len(made["cars"]), 20)
                for car in made["cars"]:
                    counted = [lap["time"] for lap in car["lapList"] if lap["counted"]]
                    self.assertIsNotNone(car["bestLap"], car["driver"])
                    self.assertEqual(min(counted, default=None), car["bestLap"], car["driver"])
                    # the run from the box is never counted, though the host timed its lap
                    self.assertFalse(car["lapList"][0]["counted"], car["driver"])


class LiteralResultsTest(unittest.TestCase):
    def test_the_schema_is_one_python3_jsonschema_reads(self):
        jsonschema.Draft202012Validator.check_schema(json.loads(SCHEMA.read_text(encoding="utf-8")))
        self.assertEqual(schema_errors(json.loads(EXPECTED.read_text(encoding="utf-8"))), [])

    def test_the_page_makes_the_expected_results_of_the_kept_race(self):
        work = RUNS["scratch"] / "results-seed-3"
        work.mkdir()
        result = race_host_test.race_host(work, "--cars", "4", "--laps", "3", "--sessions", "race", "--seed", "3")
        self.assertEqual(result.returncode, 0, result.stderr)
        kept = work / "Zolvarin" / "Sessions"
        scoring = sorted(kept.glob("*-Race1-Scoring.xml"))
        stream = sorted(kept.glob("*-Race1-Stream.xml"))
        self.assertEqual((len(scoring), len(stream)), (1, 1), sorted(p.name for p in kept.iterdir()))
        pins = work / "pinned"
        pins.mkdir()
        made = page_results(pinned(scoring[0], pins), pinned(stream[0], pins))
        self.assertEqual(schema_errors(made), [])
        expected = json.loads(EXPECTED.read_text(encoding="utf-8"))
        for key in expected:
            self.assertEqual(made[key], expected[key], key)
        self.assertEqual(made, expected)

    def test_a_field_changed_or_added_is_refused(self):
        expected = json.loads(EXPECTED.read_text(encoding="utf-8"))
        cases = [("cars", 0, "status", "Finished", "is not one of"),
                 ("cars", 0, "gapToWinner", "0.726", "is not of type"),
                 ("cars", 0, "slot", 0, "Additional properties"),
                 ("session", None, "utcOffset", "+1:00", "does not match")]
        for part, index, field, value, error in cases:
            with self.subTest(field=field, value=value):
                document = json.loads(json.dumps(expected))
                target = document[part] if index is None else document[part][index]
                target[field] = value
                errors = schema_errors(document)
                self.assertEqual(len(errors), 1, errors)
                self.assertIn(error, errors[0])


if __name__ == "__main__":
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
