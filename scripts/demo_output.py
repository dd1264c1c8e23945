#!/usr/bin/env python3
"""The race host's output on its way to the demo's screen (scripts/demo.sh pipes it through here).

The race host writes in Windows' ANSI code page, Windows-1252 under the demo's C.UTF-8 locale (a
profile such as Jürgen is one byte there); its lines go on in UTF-8. With --live URL the progress
lines, which begin with three blanks and come every second of a real-time session, no longer push
the page's address off the screen: on a terminal they share one line, written over in place;
elsewhere the first after each other line shows, then one every ten seconds, with the address.

Usage: race_host ... | python3 scripts/demo_output.py [--live URL]
"""
import argparse
import io
import shutil
import sys
import time

PROGRESS = "   "
SECONDS_BETWEEN = 10.0
CLEAR_LINE = "\r\033[K"


class Plain:
    """Every line as it comes."""

    def __init__(self, out):
        self.out = out

    def line(self, text):
        self.out.write(text + "\n")
        self.out.flush()

    def end(self):
        pass


class OneProgressLine(Plain):
    """On a terminal: the latest progress line written over the one before, cut to the width."""

    def __init__(self, out):
        super().__init__(out)
        self.showing = False

    def line(self, text):
        if text.startswith(PROGRESS):
            width = shutil.get_terminal_size().columns - 1
            self.out.write(CLEAR_LINE + text[:width])
            self.out.flush()
            self.showing = True
            return
        if self.showing:
            self.out.write(CLEAR_LINE)
            self.showing = False
        super().line(text)

    def end(self):
        if self.showing:
            self.out.write("\n")
            self.out.flush()


class SparseProgress(Plain):
    """Without a terminal: progress at most once every ten seconds, with the page's address."""

    def __init__(self, out, url, clock=time.monotonic):
        super().__init__(out)
        self.url = url
        self.clock = clock
        self.last_shown = None  # none since the last other line

    def line(self, text):
        if not text.startswith(PROGRESS):
            self.last_shown = None
            super().line(text)
            return
        now = self.clock()
        if self.last_shown is None or now - self.last_shown >= SECONDS_BETWEEN:
            self.last_shown = now
            super().line("%s  (live timing page %s)" % (text, self.url))


def race_host_lines(stream):
    """The race host's lines, decoded, without their line ends (it writes CR LF)."""
    for line in io.TextIOWrapper(stream, encoding="cp1252", errors="replace", newline=""):
        yield line.rstrip("\r\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--live", metavar="URL", help="the live timing page's address")
    options = parser.parse_args()
    out = sys.stdout
    out.reconfigure(encoding="utf-8")  # the terminal's, as the demo sets the locale
    if options.live is None:
        shown = Plain(out)
    elif out.isatty():
        shown = OneProgressLine(out)
    else:
        shown = SparseProgress(out, options.live)
    try:
        for text in race_host_lines(sys.stdin.buffer):
            shown.line(text)
        shown.end()
    except (KeyboardInterrupt, BrokenPipeError):
        sys.exit(130)  # the demo says what ended it


if __name__ == "__main__":
    main()
