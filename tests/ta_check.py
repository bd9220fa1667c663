#!/usr/bin/env python3
"""Structural check of a TA fact base written by qel.

Usage: ta_check.py FILE

Checks that
  - the four sections stand in their order and every fact line parses;
  - every identifier is declared by one instance line only;
  - every identifier that a "contain", "M" or "MT" line or an attribute record
    names has an instance line; the one exception is a directory that the
    collapsing of directory chains hid, which is still named as the parent
    of what it held;
  - "contain" is a forest: no entity has two parents, and no chain of
    parents comes back to where it started;
  - the schema holds together: every class that a line of SCHEME TUPLE
    names is $ENTITY or declared by an $INHERIT line;
  - the facts match the schema of their own settings: every instance's class
    is declared by an $INHERIT line of SCHEME TUPLE (B, which the pseudo-
    entities C and T are, among them), and every relation record's code by a
    relation line there.

Prints one line per fault and exits with 1 when there is any, else 0.
Lines beginning "//" (the run's own comment lines) are ignored.
"""
import re
import sys

SECTIONS = ["SCHEME TUPLE :", "SCHEME ATTRIBUTE :", "FACT TUPLE :", "FACT ATTRIBUTE :"]
RELATION = re.compile(r"^\((\w+) (\S+) (\S+)\) \{.*\}$")
RECORD = re.compile(r"^(\S+) \{.*\}$")


def check(lines):
    faults = []
    section = None
    seen_sections = []
    declared = set()
    classes = set()
    schema_names = []  # (class, line number) named by a line of SCHEME TUPLE
    instances = {}
    named = []  # (identifier, line number, may be a hidden directory)
    parent_of = {}
    for number, line in enumerate(lines, 1):
        if line.startswith("//") or not line.strip():
            continue
        if line in SECTIONS:
            section = line
            seen_sections.append(line)
            continue
        if section == "SCHEME TUPLE :":
            words = line.split()
            if len(words) != 3:
                faults.append("%d: schema tuple of %d words" % (number, len(words)))
            elif words[0] != "$INHERIT":
                declared.add(words[0])
                schema_names += [(words[1], number), (words[2], number)]
            else:
                classes.add(words[1])
                schema_names.append((words[2], number))
        elif section == "FACT TUPLE :":
            words = line.split()
            if len(words) != 3:
                faults.append("%d: fact tuple of %d words: %s" % (number, len(words), line))
                continue
            kind, first, second = words
            if kind == "$INSTANCE":
                if first in instances:
                    faults.append("%d: %s has a second instance line" % (number, first))
                if second not in classes:
                    faults.append("%d: class %s of %s is not declared" % (number, second, first))
                instances[first] = second
            elif kind == "contain":
                named.append((first, number, first.startswith("D")))
                named.append((second, number, False))
                if second in parent_of:
                    faults.append("%d: %s is contained twice" % (number, second))
                parent_of[second] = first
            elif kind in ("M", "MT"):
                named.append((first, number, False))
                named.append((second, number, False))
            else:
                faults.append("%d: unknown fact tuple %s" % (number, kind))
        elif section == "FACT ATTRIBUTE :":
            relation = RELATION.match(line)
            if relation:
                code, source, target = relation.groups()
                if code not in declared:
                    faults.append("%d: relation code %s is not declared" % (number, code))
                named.append((source, number, False))
                named.append((target, number, False))
                continue
            record = RECORD.match(line)
            if not record:
                faults.append("%d: attribute record does not parse: %s" % (number, line))
                continue
            named.append((record.group(1), number, False))
    if seen_sections != SECTIONS:
        faults.append("sections %s" % seen_sections)
    for name, number in schema_names:
        if name != "$ENTITY" and name not in classes:
            faults.append("%d: schema names class %s, which it does not declare" % (number, name))
    for identifier, number, hidden_directory in named:
        if identifier not in instances and not hidden_directory:
            faults.append("%d: %s has no instance line" % (number, identifier))
    for start in parent_of:
        at, steps = start, 0
        while at in parent_of:
            at = parent_of[at]
            steps += 1
            if at == start or steps > len(parent_of):
                faults.append("contain cycle through %s" % start)
                break
    return faults


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8", errors="replace") as handle:
        lines = handle.read().split("\n")
    faults = check(lines)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
