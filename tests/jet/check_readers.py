"""Reads every fixture that expected.json lists with mdbtools' mdb-export and with the npm
package mdb-reader, and checks that both read exactly what the fixture was written with.

    python3 check_readers.py FOLDER NODE_MODULES
"""
import csv
import io
import json
import os
import subprocess
import sys

DATE_FORMAT = "%Y-%m-%d %H:%M:%S"


def with_mdb_export(path, table):
    out = subprocess.run(["mdb-export", "-T", DATE_FORMAT, "-0", "NULL", path, table], check=True, capture_output=True).stdout
    rows = []
    for row in csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")):
        rows.append({k: None if v == "NULL" else v for k, v in row.items()})
    return rows


def with_mdb_reader(path, modules):
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "read_with_mdb_reader.mjs")
    out = subprocess.run(["node", script, path], check=True, capture_output=True, env=dict(os.environ, NODE_PATH=modules)).stdout
    return json.loads(out)


def main(folder, modules):
    expected = json.load(open(os.path.join(folder, "expected.json")))
    failures = 0
    for name, tables in expected.items():
        path = os.path.join(folder, name)
        read = with_mdb_reader(path, modules)
        for table, rows in tables.items():
            # mdb-export writes every value as text; numbers as digits.
            as_text = [{k: None if v is None else str(v) for k, v in row.items()} for row in rows]
            exported = with_mdb_export(path, table)
            if exported != as_text:
                failures += 1
                print(f"{name} {table}: mdb-export read\n  {exported}\nnot\n  {as_text}")
            if read.get(table) != rows:
                failures += 1
                print(f"{name} {table}: mdb-reader read\n  {read.get(table)}\nnot\n  {rows}")
    print(f"{len(expected)} fixtures, {failures} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
