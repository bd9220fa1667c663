#!/usr/bin/env python3
"""Prints the relations of a qel fact base by name, one a line, sorted:

    CODE USER TARGET

A function or variable is named by its mangled name when it has one, else by
its label; a parameter, local or function static is named FUNCTION/NAME; an
address variable by its target's name. Usage: relations.py FACTS
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report_facts import Facts  # noqa: E402


def read_facts(path):
    facts = Facts(path)
    names = {ident: record.get("mangle") or record.get("label", "").lstrip("&")
             for ident, record in facts.records.items() if ident[0] in "FV"}
    relations = [(code, user, target) for code, user, target, _ in facts.relations]
    return names, facts.parent, facts.codes, relations


def main():
    names, parents, codes, relations = read_facts(sys.argv[1])

    def name(ident):
        code = codes.get(ident, "")
        text = names.get(ident, ident)
        parent = parents.get(ident)
        if code in ("PV", "LV", "FV") and parent in names:
            return names[parent] + "/" + text
        return text

    lines = sorted("%s %s %s" % (code, name(user), name(target)) for code, user, target in relations)
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
