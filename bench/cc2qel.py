#!/usr/bin/env python3
"""Converts a compile database (compile_commands.json) to qel's stdin lines.

cc2qel.py compile_commands.json > commands.qel

Each entry becomes one line: its working directory, then the words of its
command with the compiler first, every one between double quotes, with a
backslash before each double quote and backslash inside a word.
"""
import json
import shlex
import sys


def quoted(word):
    return '"' + word.replace("\\", "\\\\").replace('"', '\\"') + '"'


def words_of(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1]) as handle:
        entries = json.load(handle)
    for entry in entries:
        print(" ".join(quoted(word) for word in [entry["directory"]] + words_of(entry)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
