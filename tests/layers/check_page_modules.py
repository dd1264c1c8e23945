#!/usr/bin/env python3
"""The live page's modules point one way: from index.html's module script down through imports,
with no import cycle, every import relative and ending in .js, no module reaching another through a
page global (window.Zolvarin..., or anything assigned to window, globalThis or self), and a
<link rel="modulepreload"> in index.html for exactly the modules the entry reaches.
Usage: check_page_modules.py [VIEWER_DIR]   (the checkout's viewer/ when left out)
"""
import re
import sys
from pathlib import Path

MODULE_SCRIPT = re.compile(r'<script\b[^>]*\btype="module"[^>]*\bsrc="([^"]+)"', re.S)
PRELOAD = re.compile(r'<link\b[^>]*\brel="modulepreload"[^>]*\bhref="([^"]+)"', re.S)
# import ... from "x"; export ... from "x"; import "x"; import("x")
IMPORT = re.compile(r'^\s*(?:import|export)\b[^"\';]*?\bfrom\s*["\']([^"\']+)["\']|^\s*import\s*["\']([^"\']+)["\']'
                    r'|\bimport\s*\(\s*["\']([^"\']+)["\']', re.M)
GLOBAL_USE = re.compile(r'\b(?:window|globalThis|self)\s*(?:\.\s*Zolvarin\w*|\[\s*["\']Zolvarin)')
GLOBAL_SET = re.compile(r'\b(?:window|globalThis|self)\s*(?:\.\s*[\w$]+|\[[^\]]+\])\s*(?:=(?!=)|\+=|-=|\|\|=|\?\?=)'
                        r'|\bObject\.(?:assign|defineProperty|defineProperties)\s*\(\s*(?:window|globalThis|self)\b')
COMMENT = re.compile(r'/\*.*?\*/|//[^\n]*', re.S)


def without_comments(text):
    """The text with its comments blanked (strings that hold // are not in the page's modules)."""
    return COMMENT.sub(lambda match: re.sub(r"[^\n]", " ", match.group(0)), text)


def problems(viewer):
    found = []
    page = (viewer / "index.html").read_text(encoding="utf-8")
    entries = MODULE_SCRIPT.findall(page)
    if not entries:
        return ["index.html has no <script type=\"module\" src>"]
    if re.search(r"<script\b(?![^>]*\btype=\"module\")", page):
        found.append("index.html loads a classic script: every script of the page is a module")
    graph, order = {}, []

    def visit(name, path):
        if name in path:
            found.append("import cycle: " + " -> ".join(path[path.index(name):] + [name]))
            return
        if name in graph:
            return
        file = viewer / name
        if "/" in name or not file.is_file():
            found.append("%s imports %s, which is not a file of the page's folder" % (path[-1] if path else
                                                                                      "index.html", name))
            graph[name] = []
            return
        text = without_comments(file.read_text(encoding="utf-8"))
        imports = []
        for match in IMPORT.finditer(text):
            spec = next(group for group in match.groups() if group)
            if not (spec.startswith("./") and spec.endswith(".js")):
                found.append('%s imports "%s": imports are relative ("./x.js")' % (name, spec))
                continue
            imports.append(spec[2:])
        for line_number, line in enumerate(text.splitlines(), 1):
            if GLOBAL_USE.search(line) or GLOBAL_SET.search(line):
                found.append("%s:%d reaches a page global: %s" % (name, line_number, line.strip()))
        graph[name] = imports
        for child in imports:
            visit(child, path + [name])
        order.append(name)

    for entry in entries:
        visit(entry.lstrip("./"), [])
    preloaded = [href.lstrip("./") for href in PRELOAD.findall(page)]
    if sorted(preloaded) != sorted(graph):
        found.append("index.html's modulepreload links (%s) are not the modules the entry reaches (%s)" % (
            " ".join(sorted(preloaded)), " ".join(sorted(graph))))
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
