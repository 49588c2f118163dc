#!/usr/bin/python3
"""Checks JSON documents against the schema of zelka's comparison.

    json_schema_check.py SCHEMA DOCUMENT...

Exits 0 when every document is valid, 1 when one is not, and 77 when the
jsonschema module is not at hand.
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    sys.exit(77)

schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
failed = False
for path in sys.argv[2:]:
    with open(path, encoding="utf-8") as document:
        for error in validator.iter_errors(json.load(document)):
            print("%s: %s at %s" % (path, error.message, "/".join(str(p) for p in error.absolute_path)))
            failed = True
sys.exit(1 if failed else 0)
