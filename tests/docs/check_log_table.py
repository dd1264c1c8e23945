#!/usr/bin/env python3
"""docs/format.md's "The log's lines" lists every text the plugin logs, and no other: the first
column of its tables against the format of every Log call in the plugin's code, byte for byte, so a
new text cannot reach the log without the row a monitoring script reads.

usage: check_log_table.py SOURCE_DIR
"""
import os
import re
import sys

LAYERS = ("environment", "publish", "plugin")
# Log( and its format: one or more adjacent string literals, which clang-format may spread over lines.
LOG_CALL = re.compile(r'\bLog\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)')
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
ESCAPES = {"\\\\": "\\", '\\"': '"', "\\'": "'", "\\n": "\n", "\\t": "\t"}


def unescaped(literal):
    return re.sub(r"\\.", lambda m: ESCAPES.get(m.group(0), m.group(0)), literal)


def logged_texts(source_dir):
    texts = {}
    for layer in LAYERS:
        folder = os.path.join(source_dir, layer)
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".cpp"):
                continue
            path = os.path.join(folder, name)
            code = open(path, encoding="utf-8").read()
            code = re.sub(r"//[^\n]*", "", code)  # a comment may name a text without logging it
            for call in LOG_CALL.finditer(code):
                text = "".join(unescaped(part) for part in LITERAL.findall(call.group(1)))
                texts.setdefault(text, "%s/%s" % (layer, name))
    return texts


def documented_texts(source_dir):
    document = open(os.path.join(source_dir, "docs", "format.md"), encoding="utf-8").read()
    start = document.index("\n## The log's lines\n")
    end = document.find("\n## ", start + 1)
    section = document[start:end if end >= 0 else len(document)]
    texts = []
    for line in section.splitlines():
        cell = re.match(r"\| `([^`]+)` \|", line)
        if cell:
            texts.append(cell.group(1))
    return texts


def main():
    source_dir = sys.argv[1]
    logged = logged_texts(source_dir)
    documented = documented_texts(source_dir)
    problems = []
    for text, file in sorted(logged.items(), key=lambda item: (item[1], item[0])):
        if text not in documented:
            problems.append("%s logs '%s', which docs/format.md's \"The log's lines\" does not list" % (file, text))
    for text in documented:
        if text not in logged:
            problems.append("docs/format.md lists '%s', which no Log call of the plugin writes" % text)
        elif documented.count(text) > 1:
            problems.append("docs/format.md lists '%s' more than once" % text)
    if problems:
        print("\n".join(sorted(set(problems))))
        return 1
    print("%d log texts, each listed once in docs/format.md" % len(logged))
    return 0


if __name__ == "__main__":
    sys.exit(main())
