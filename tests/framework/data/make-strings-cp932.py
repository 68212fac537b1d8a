#!/usr/bin/env python3
"""Writes strings-cp932.txt, the reference the string-table test checks our
Shift-JIS conversion against: every text of src/res/StringTable.cpp encoded by
Python's own cp932 codec. Run it after adding or changing a string (and to
settle a merge conflict in the reference: run it on the merged table)."""
import ast
import pathlib
import re

here = pathlib.Path(__file__).resolve().parent
table = (here / "../../../src/res/StringTable.cpp").read_text(encoding="utf-8")
entry = re.compile(r'^    \{(\d+), ("(?:[^"\\]|\\.)*")\},$', re.M)
lines = []
for ident, literal in entry.findall(table):
    text = ast.literal_eval(literal)
    lines.append(f"{ident} {text.encode('cp932').hex()}\n")
(here / "strings-cp932.txt").write_text("".join(lines), encoding="ascii")
