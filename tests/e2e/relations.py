#!/usr/bin/env python3
"""Prints the relations of a qel fact base by name, one a line, sorted:

    CODE USER TARGET

A function or variable is named by its mangled name when it has one, else by
its label; a parameter, local or function static is named FUNCTION/NAME; an
address variable by its target's name. Usage: relations.py FACTS
"""
import re
import sys


def read_facts(path):
    names, parents, codes, relations = {}, {}, {}, []
    with open(path, encoding="utf-8", errors="replace") as facts:
        for line in facts:
            m = re.match(r"\$INSTANCE (\S+) (\S+)$", line)
            if m:
                codes[m.group(1)] = m.group(2)
                continue
            m = re.match(r"contain (\S+) (\S+)$", line)
            if m:
                parents[m.group(2)] = m.group(1)
                continue
            m = re.match(r"\((\w+) (\S+) (\S+)\) \{", line)
            if m:
                relations.append(m.groups())
                continue
            m = re.match(r"([FV]\S+) \{(.*)\}$", line)
            if m:
                attrs = dict(re.findall(r'(\w+)="((?:[^"\\]|\\.)*)"', m.group(2)))
                names[m.group(1)] = attrs.get("mangle") or attrs.get("label", "").lstrip("&")
    return names, parents, codes, relations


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
