#!/usr/bin/env python3
"""Validates the plugin's documents against schemas/ with xmllint, the way a reader would take them.

A scoring document with <Slots> is checked as the full form, without as the status form; a stream
file that holds <Stream> is an open document, closed with "</Stream></rFactorStream>" first, as the
format reference tells readers to.
Usage: document_schemas.py [--headed-only] FOLDER...   (every document below the folders; with
--headed-only only files that begin with the XML declaration, as every document the plugin writes
does: the native tests also leave files they filled themselves, and stream text they appended alone)
"""
import subprocess
import sys
import tempfile
from pathlib import Path

SCHEMAS = Path(__file__).resolve().parents[2] / "schemas"
DECLARATION = b'<?xml version="1.0" encoding="UTF-8"?>'
SCORING_NAMES = {"CurrentScoring.xml", "FinalScoring.xml", "LastSessionScoring.xml"}
STREAM_NAMES = {"CurrentStream.xml", "CurrentStreamFiltered.xml"}
INDEX_NAME = "SessionIndex.xml"
STREAM_CLOSE = b"</Stream>\n</rFactorStream>\n"


def is_scoring(path):
    """A scoring document by its name, the kept sessions' ("...-Scoring.xml" in "Sessions") included."""
    return path.name in SCORING_NAMES or (path.parent.name == "Sessions" and path.name.endswith("-Scoring.xml"))


def is_stream(path):
    return path.name in STREAM_NAMES or (path.parent.name == "Sessions" and path.name.endswith("-Stream.xml"))


def documents_below(folders, headed_only=False):
    for folder in folders:
        for path in sorted(Path(folder).rglob("*.xml")):
            if (is_scoring(path) or is_stream(path) or path.name == INDEX_NAME) and path.is_file():
                if not headed_only or path.read_bytes().startswith(DECLARATION):
                    yield path


def plan(paths, scratch):
    """{schema file: [file to check]} and, for closed stream copies, the original of each copy."""
    by_schema, originals = {}, {}
    for index, path in enumerate(paths):
        data = path.read_bytes()
        if path.name == INDEX_NAME:
            schema, target = "sessions.xsd", path
        elif is_scoring(path):
            schema = "scoring.xsd" if b"<Slots>" in data else "status.xsd"
            target = path
        elif b"<Stream>" in data:
            schema = "stream.xsd"
            target = Path(scratch) / ("%d-%s" % (index, path.name))
            target.write_bytes(data + STREAM_CLOSE)
            originals[str(target)] = path
        else:
            schema, target = "status.xsd", path
        by_schema.setdefault(schema, []).append(target)
    return by_schema, originals


def validation_errors(paths):
    """xmllint's complaints about the documents, empty when every one validates; the paths checked."""
    paths = list(paths)
    errors = []
    with tempfile.TemporaryDirectory() as scratch:
        by_schema, originals = plan(paths, scratch)
        for schema, targets in sorted(by_schema.items()):
            result = subprocess.run(["xmllint", "--noout", "--schema", str(SCHEMAS / schema)] +
                                    [str(t) for t in targets], capture_output=True, text=True)
            if result.returncode != 0:
                text = result.stderr
                for copy, original in originals.items():
                    text = text.replace(copy, "%s (closed)" % original)
                errors.append("%s:\n%s" % (schema, "\n".join(
                    line for line in text.splitlines() if not line.endswith(" validates"))))
    return "\n".join(errors)


def main(arguments):
    headed_only = "--headed-only" in arguments
    folders = [argument for argument in arguments if argument != "--headed-only"]
    paths = list(documents_below(folders, headed_only))
    if not paths:
        sys.exit("document_schemas: no documents below %s" % ", ".join(folders))
    errors = validation_errors(paths)
    if errors:
        sys.exit(errors)
    print("document_schemas: %d documents validate" % len(paths))


if __name__ == "__main__":
    main(sys.argv[1:])
