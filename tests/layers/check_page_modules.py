#!/usr/bin/env python3
"""The live page's modules point one way: from index.html's module script down through imports,
with no import cycle, every import relative and ending in .js, no module reaching another through a
page global (window.Zolvarin..., or anything assigned to window, globalThis or self), and a
<link rel="modulepreload"> in index.html for each module the page imports; and the same of the season
page, season.html. The page's tags and
imports are read by serving/page_files.py, as for every other use of the page's files.
Usage: check_page_modules.py [VIEWER_DIR]   (the checkout's viewer/ when left out)
"""
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "serving"))
import page_files  # noqa: E402  (the one reader of the page's tags and imports)

GLOBAL_USE = re.compile(r'\b(?:window|globalThis|self)\s*(?:\.\s*Zolvarin\w*|\[\s*["\']Zolvarin)')
GLOBAL_SET = re.compile(r'\b(?:window|globalThis|self)\s*(?:\.\s*[\w$]+|\[[^\]]+\])\s*(?:=(?!=)|\+=|-=|\|\|=|\?\?=)'
                        r'|\bObject\.(?:assign|defineProperty|defineProperties)\s*\(\s*(?:window|globalThis|self)\b')
COMMENT = re.compile(r'/\*.*?\*/|//[^\n]*', re.S)


def without_comments(text):
    """The text with its comments blanked (strings that hold // are not in the page's modules)."""
    return COMMENT.sub(lambda match: re.sub(r"[^\n]", " ", match.group(0)), text)


def cycles(page):
    """Each import cycle once, as the path that closes it, searched depth first from the entries."""
    found, done = [], set()

    def visit(name, path):
        if name in path:
            found.append("import cycle: " + " -> ".join(path[path.index(name):] + [name]))
            return
        if name in done:
            return
        for child in page.imports.get(name, []):
            visit(child, path + [name])
        done.add(name)

    for entry in page.entries:
        visit(entry, [])
    return found


def globals_reached(viewer, page):
    found = []
    for name in page.imports:
        text = without_comments((viewer / name).read_text(encoding="utf-8"))
        for line_number, line in enumerate(text.splitlines(), 1):
            if GLOBAL_USE.search(line) or GLOBAL_SET.search(line):
                found.append("%s:%d reaches a page global: %s" % (name, line_number, line.strip()))
    return found


def problems(viewer):
    """What is wrong with each page's modules: the live page (index.html), then the season page."""
    found = page_problems(viewer, page_files.INDEX)
    if (viewer / page_files.SEASON).exists():
        found += page_problems(viewer, page_files.SEASON)
    return found


def page_problems(viewer, name):
    try:
        page = page_files.walk(page_files.folder_reader(viewer), name)
    except page_files.PageError as error:
        return [str(error)]
    if not page.entries:
        return ["%s has no <script type=\"module\" src>" % name]
    text = (viewer / name).read_text(encoding="utf-8")
    found = []
    if re.search(r"<script\b(?![^>]*\btype=\"module\")", text):
        found.append("%s loads a classic script: every script of the page is a module" % name)
    found += cycles(page) + globals_reached(viewer, page)
    preloads = page_files.preload_problem(page)
    if preloads:
        found.append("%s's %s" % (name, preloads))
    return found


def main():
    viewer = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "viewer"
    found = problems(viewer)
    if found:
        print("The page's modules do not point one way:\n" + "\n".join(found))
        return 1
    print("The page's modules import one way, with no page global")
    return 0


if __name__ == "__main__":
    sys.exit(main())
