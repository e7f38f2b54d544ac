#!/usr/bin/python3
"""Checks answers caldrin-server really gave against docs/api/openapi.yaml.

Usage: openapi_check.py OPENAPI_FILE SAMPLES
SAMPLES is a JSON list of {"method", "path" (the template as the file writes it), "status",
"content_type", "headers" (name -> value, lower-case names), "body" (text)}. Every answer must be
documented for its path, method and status, with its content type, required headers and a body
that matches the schema; and every operation of the file must have been met at least once.
Exit status 0 when all holds; the faults are printed otherwise.
"""
import json
import sys

import jsonschema
import yaml


def follow(api, node):
    """A $ref of the file itself, followed until a node without one."""
    while isinstance(node, dict) and "$ref" in node:
        target = api
        for part in node["$ref"].lstrip("#/").split("/"):
            target = target[part]
        node = target
    return node


def main():
    api = yaml.safe_load(open(sys.argv[1], encoding="utf-8"))
    samples = json.load(open(sys.argv[2], encoding="utf-8"))
    resolver = jsonschema.RefResolver.from_schema(api)
    faults = []
    met = set()
    for s in samples:
        where = f'{s["method"]} {s["path"]} {s["status"]}'
        operation = api["paths"].get(s["path"], {}).get(s["method"].lower())
        if operation is None:
            faults.append(f"{where}: operation not in the file")
            continue
        met.add((s["path"], s["method"].lower()))
        response = operation["responses"].get(str(s["status"]))
        if response is None:
            faults.append(f"{where}: status not documented")
            continue
        response = follow(api, response)
        for name, header in response.get("headers", {}).items():
            if header.get("required") and name.lower() not in s["headers"]:
                faults.append(f"{where}: header {name} missing")
        content = response.get("content")
        if not content:
            if s["body"]:
                faults.append(f"{where}: a body where none is documented")
            continue
        media = s["content_type"].split(";")[0].strip()
        if media not in content:
            faults.append(f"{where}: content type {media} not documented")
            continue
        if media != "application/json":
            continue
        try:
            body = json.loads(s["body"])
        except ValueError as e:
            faults.append(f"{where}: not JSON ({e})")
            continue
        schema = content[media]["schema"]
        try:
            jsonschema.Draft7Validator(schema, resolver=resolver).validate(body)
        except jsonschema.ValidationError as e:
            faults.append(f"{where}: {e.message} at {list(e.absolute_path)}")
    for path, item in api["paths"].items():
        for method in item:
            if (path, method) not in met:
                faults.append(f"{method.upper()} {path}: never met by the test")
    for f in faults:
        print(f)
    print(f"{len(samples)} answers checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
