#!/usr/bin/env python3
"""Validates a published season folder against the project's schemas (Debian's python3-jsonschema):
standings.json against schemas/standings.schema.json, every results/*.json against
schemas/results.schema.json. Prints one line per file that fails and exits 1; exits 0 when all pass.

usage: validate_published.py SOURCE_DIR OUT_DIR
"""
import glob
import json
import os
import sys

import jsonschema


def validator(source_dir, name):
    with open(os.path.join(source_dir, "schemas", name), encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def main():
    source_dir, out_dir = sys.argv[1], sys.argv[2]
    checks = [(os.path.join(out_dir, "standings.json"), validator(source_dir, "standings.schema.json"))]
    results = validator(source_dir, "results.schema.json")
    found = sorted(glob.glob(os.path.join(out_dir, "results", "*.json")))
    checks += [(path, results) for path in found]
    failed = 0
    for path, check in checks:
        try:
            with open(path, encoding="utf-8") as f:
                document = json.load(f)
        except (OSError, ValueError) as error:
            print("%s: %s" % (path, error))
            failed += 1
            continue
        errors = sorted(check.iter_errors(document), key=lambda e: list(e.absolute_path))
        for error in errors[:3]:
            print("%s: %s at %s" % (path, error.message, "/".join(str(p) for p in error.absolute_path)))
        failed += 1 if errors else 0
    if not found:
        print("%s: no results documents" % out_dir)
        failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
