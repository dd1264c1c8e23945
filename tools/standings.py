#!/usr/bin/env python3
"""Prints the standings held in a Zolvarin scoring document, read with Python's own XML parser.

Reads the document the race host keeps of the last session (RaceHost/FinalScoring.xml) or any full
CurrentScoring.xml; a status document, as the plugin leaves behind after EndSession, has no standings.
"""
import argparse
import os
import sys
import xml.etree.ElementTree as ET

FINISH_TEXT = {"2": "DNF", "3": "DQ"}


def session_kind(session_id):
    """The host numbers sessions 0 test day, 1-4 practice, 5-8 qualifying, 9 warmup, 10-13 race."""
    if session_id >= 10:
        return "Race"
    if session_id == 9:
        return "Warmup"
    if session_id >= 5:
        return "Qualifying"
    return "Practice" if session_id >= 1 else "Test day"


def lap_text(seconds):
    if seconds <= 0:
        return "-"
    minutes, rest = divmod(seconds, 60.0)
    return "%d:%06.3f" % (minutes, rest)


def clock_text(seconds):
    minutes, rest = divmod(seconds, 60.0)
    return "%d:%04.1f" % (minutes, rest)


def race_gap(slot, place):
    gap_laps = int(slot.findtext("GapLaps"))
    if place == 1:
        return "winner" if slot.findtext("FinishStatus") == "1" else "leader"
    if gap_laps > 0:
        return "+%d lap%s" % (gap_laps, "" if gap_laps == 1 else "s")
    return "+%.3f" % float(slot.findtext("GapTime"))


def timed_gap(slot, place):
    if float(slot.findtext("BestLap")) <= 0:
        return "no time"
    return "-" if place == 1 else "+%.3f" % float(slot.findtext("GapTime"))


def gap_or_status(slot, kind):
    status = FINISH_TEXT.get(slot.findtext("FinishStatus"))
    if status is not None:
        return status
    place = int(slot.findtext("Place"))
    return race_gap(slot, place) if kind == "Race" else timed_gap(slot, place)


def rows_of(root, kind):
    slots = sorted(root.iter("Slot"), key=lambda slot: int(slot.findtext("Place")))
    for slot in slots:
        yield (
            slot.findtext("Place"),
            slot.findtext("DriverName"),
            slot.findtext("VehicleClass"),
            slot.findtext("Laps"),
            lap_text(float(slot.findtext("BestLap"))),
            gap_or_status(slot, kind),
            slot.findtext("Pitstops"),
        )


def print_table(rows, out):
    header = ("Pos", "Driver", "Class", "Laps", "Best lap", "Gap/Status", "Pits")
    right = (True, False, False, True, True, True, True)
    widths = [max(len(row[i]) for row in [header] + rows) for i in range(len(header))]

    def line(row):
        cells = [cell.rjust(w) if r else cell.ljust(w) for cell, w, r in zip(row, widths, right)]
        return "  ".join(cells).rstrip()

    print(line(header), file=out)
    print("  ".join("-" * w for w in widths), file=out)
    for row in rows:
        print(line(row), file=out)


def document_path(given):
    if os.path.isdir(given):
        return os.path.join(given, "RaceHost", "FinalScoring.xml")
    return given


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("document", help="a scoring document, or a race host working folder")
    path = document_path(parser.parse_args(argv).document)
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as error:
        print("standings: cannot read %s: %s" % (path, error), file=sys.stderr)
        return 1
    info = root.find("SessionInfo")
    if info is None or root.find("Slots") is None:
        state = info.findtext("ServerState") if info is not None else "?"
        print("standings: %s is a status document (ServerState %s), not a scoring snapshot" % (path, state),
              file=sys.stderr)
        return 1
    kind = session_kind(int(info.findtext("SessionID")))
    print("%s standings at %s (%s m), %s cars, after %s" % (
        kind, info.findtext("TrackName"), info.findtext("TrackLength"), info.findtext("NumVehicles"),
        clock_text(float(info.findtext("SessionTime")))))
    print_table(list(rows_of(root, kind)), sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
