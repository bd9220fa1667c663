#!/usr/bin/env python3
"""Turns a compile database into qel's standard input.

    python3 scripts/compile_commands.py [compile_commands.json] | qel > facts.ta

The database (written by bear, or by CMake with CMAKE_EXPORT_COMPILE_COMMANDS)
holds one entry per compiled file, its words as "arguments" or as one
shell-quoted "command". Each entry becomes one line: its directory, then its
words, each between double quotes with a backslash before '"' and '\\'.

qel runs a command's first word as a path without searching PATH, so a bare
compiler name (cc, gcc) is written as the path that PATH gives it here. An
entry whose directory or words hold a line end cannot stand on one line: it
is named on standard error and left out, and the status is then 1.
"""
import json
import shlex
import shutil
import sys


def quoted(word):
    return '"' + word.replace("\\", "\\\\").replace('"', '\\"') + '"'


def words_of(entry):
    words = list(entry["arguments"]) if "arguments" in entry else shlex.split(entry["command"])
    if words and "/" not in words[0]:
        words[0] = shutil.which(words[0]) or words[0]
    return words


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "compile_commands.json"
    with open(path, encoding="utf-8") as database:
        entries = json.load(database)
    status = 0
    for entry in entries:
        fields = [entry["directory"]] + words_of(entry)
        if any("\n" in field for field in fields):
            print("compile_commands.py: left out the entry of %r: a line end in its words" % entry.get("file"),
                  file=sys.stderr)
            status = 1
            continue
        print(" ".join(quoted(field) for field in fields))
    return status


if __name__ == "__main__":
    sys.exit(main())
