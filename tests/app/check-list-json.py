"""Validates the output of `dorvane list --format json|jsonl` against docs/list.schema.json.

    check-list-json.py SCHEMA document|lines FILE

Exits with 0 when the file is valid, 3 (and says why) when it is not; any other status means
the check itself could not run.
"""
import json
import sys

import jsonschema

schema_path, kind, path = sys.argv[1:4]
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
with open(path, encoding="utf-8") as f:
    text = f.read()
try:
    if kind == "document":
        jsonschema.Draft202012Validator(schema).validate(json.loads(text))
    else:
        line = jsonschema.Draft202012Validator({"$ref": "#/$defs/line", "$defs": schema["$defs"]})
        for number, text_line in enumerate(text.splitlines(), 1):
            line.validate(json.loads(text_line))
except (jsonschema.ValidationError, ValueError) as error:
    print(f"{path}: {getattr(error, 'message', error)}", file=sys.stderr)
    sys.exit(3)
