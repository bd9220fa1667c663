#!/usr/bin/env python3
"""Checks the facts that qel takes from report lines against the machine's tools.

report_facts.py objects FACTS NM OBJDUMP
    The functions with a position are those that NM (`nm` of the objects)
    lists as defined code, and the call relations with their counts are those
    of the call lines of OBJDUMP (`objdump -dr` of the objects, 32-bit x86).
report_facts.py sources FACTS OBJDUMP_L READELF_S
    The sources under the executable are the files that OBJDUMP_L
    (`objdump -dl`) names in its line information, and maybe file symbols
    of READELF_S (`readelf -sW`).
report_facts.py scan FACTS CALLGRAPH...
    The functions and calls, with their lines, are those of GCC's call graph
    (-fcallgraph-info) of the same source with its error mended.
report_facts.py canonical FACTS
    Prints every fact with the identifiers mapped away, sorted: each entity
    is named by its class code and the labels of its containment chain.

Prints one line per disagreement and exits 1 when there is any.
"""
import collections
import os
import re
import sys

ATTRIBUTE = re.compile(r'(\w+)=("(?:[^"\\]|\\.)*"|\([^)]*\)|\S+)')


def attributes(text):
    values = {}
    for name, value in ATTRIBUTE.findall(text):
        if value.startswith('"'):
            value = re.sub(r"\\(.)", r"\1", value[1:-1])
        values[name] = value
    return values


class Facts:
    def __init__(self, path):
        self.codes = {}
        self.parent = {}
        self.records = {}
        self.relations = []
        with open(path, encoding="utf-8", errors="replace") as facts:
            for line in facts:
                line = line.rstrip("\n")
                m = re.match(r"\$INSTANCE (\S+) (\S+)$", line)
                if m:
                    self.codes[m.group(1)] = m.group(2)
                    continue
                m = re.match(r"contain (\S+) (\S+)$", line)
                if m:
                    self.parent[m.group(2)] = m.group(1)
                    continue
                m = re.match(r"\((\w+) (\S+) (\S+)\) \{(.*)\}$", line)
                if m:
                    self.relations.append((m.group(1), m.group(2), m.group(3), attributes(m.group(4))))
                    continue
                m = re.match(r"([A-Z]\S+) \{(.*)\}$", line)
                if m:
                    self.records[m.group(1)] = attributes(m.group(2))

    def label(self, ident):
        record = self.records.get(ident, {})
        return record.get("mangle") or record.get("label") or "?"

    def path(self, ident):
        """The labels of the containment chain, outermost first."""
        names = []
        while ident:
            names.append(self.label(ident))
            ident = self.parent.get(ident)
        return "/".join(reversed(names))

    def name(self, ident):
        return "%s:%s" % (self.codes.get(ident, ident[0]), self.path(ident))

    def functions(self):
        return [i for i, code in self.codes.items() if i.startswith("F")]

    def calls(self):
        counts = collections.Counter()
        for code, caller, callee, values in self.relations:
            if code.startswith("C"):
                counts[(self.label(caller), self.label(callee))] += int(values.get("freq", 0))
        return counts

    def canonical(self):
        lines = ["$INSTANCE " + self.name(i) for i in self.codes]
        lines += ["contain %s %s" % (self.name(p), self.name(c)) for c, p in self.parent.items()]
        lines += ["%s %s" % (self.name(i), sorted(r.items())) for i, r in self.records.items()]
        lines += ["(%s %s %s) %s" % (code, self.name(a), self.name(b), sorted(v.items()))
                  for code, a, b, v in self.relations]
        return sorted(lines)


def compare(problems, what, got, want):
    for item in sorted(set(want) - set(got)):
        problems.append("%s: missing %s" % (what, item))
    for item in sorted(set(got) - set(want)):
        problems.append("%s: unexpected %s" % (what, item))


def nm_defined_code(path):
    names = set()
    with open(path) as nm:
        for line in nm:
            words = line.split()
            if len(words) == 3 and words[1] in "TtWw":
                names.add(words[2])
    return names


def objdump_calls(path):
    """Call lines of `objdump -dr`: the relocation that follows a call names
    its target; a call without one names it between angle brackets."""
    counts = collections.Counter()
    function = None
    pending = None
    with open(path) as listing:
        for line in listing:
            header = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
            if header:
                function = header.group(1)
                continue
            reloc = re.match(r"^\s+[0-9a-f]+: R_386_\w+\s+(\S+)$", line)
            if pending and reloc:
                counts[(function, reloc.group(1))] += 1
                pending = None
                continue
            if pending:
                counts[(function, pending)] += 1
                pending = None
            call = re.match(r"^\s*[0-9a-f]+:\t[0-9a-f ]+\t\s*call\s+[0-9a-f]+ <([^>+]*)", line)
            if call and function:
                pending = call.group(1)
    if pending:
        counts[(function, pending)] += 1
    return counts


def check_objects(facts, nm_path, objdump_path):
    problems = []
    defined = {facts.label(i) for i in facts.functions() if "file" in facts.records.get(i, {})}
    compare(problems, "defined functions", defined, nm_defined_code(nm_path))
    got = facts.calls()
    want = objdump_calls(objdump_path)
    compare(problems, "calls", ["%s -> %s x%d" % (k + (v,)) for k, v in got.items()],
            ["%s -> %s x%d" % (k + (v,)) for k, v in want.items()])
    return problems


def absolute(path):
    """As qel makes a reported name absolute against its directory."""
    return os.path.normpath(os.path.join(os.getcwd(), path))


def source_paths(facts):
    """The paths of the sources that hang from another source (the
    executable's), from the labels of the directories between them."""
    paths = set()
    for ident, code in facts.codes.items():
        if code != "S":
            continue
        names = []
        at = ident
        while at in facts.codes:
            names.append(facts.label(at))
            at = facts.parent.get(at)
            if facts.codes.get(at) == "S":
                paths.add(re.sub("/+", "/", "/".join(reversed(names))))
                break
    return paths


def check_sources(facts, objdump_path, readelf_path):
    """Every file of objdump's line information is a source; so may be a file
    symbol of the symbol table, which names the source of code whose line
    information is line 0 (objdump prints no file for that)."""
    problems = []
    files = set()
    with open(objdump_path) as listing:
        for line in listing:
            m = re.match(r"^([^ \t].*):\d+( \(discriminator \d+\))?$", line.rstrip("\n"))
            if m:
                files.add(absolute(m.group(1)))
    file_symbols = set()
    with open(readelf_path) as symbols:
        for line in symbols:
            words = line.split()
            if len(words) == 8 and words[3] == "FILE":
                file_symbols.add(absolute(words[7]))
    sources = source_paths(facts)
    compare(problems, "sources", sources - (file_symbols - files), files)
    if not files:
        problems.append("no source in the line information")
    return problems


def callgraph(paths):
    """GCC's call graph (.ci files): the functions defined in the source with
    their lines, and the calls between them with the line of the first."""
    names = {}
    defined = set()
    first_call = {}
    for path in paths:
        with open(path) as graph:
            for line in graph:
                node = re.match(r'node: \{ title: "([^"]*)" label: "([^"\\]*)\\n[^"]*:(\d+):\d+"( shape)?', line)
                if node:
                    names[node.group(1)] = node.group(2)
                    if not node.group(4):
                        defined.add("%s:%s" % (node.group(2), node.group(3)))
                edge = re.match(r'edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)" label: "[^"]*:(\d+):\d+"', line)
                if edge:
                    pair = (edge.group(1), edge.group(2))
                    first_call[pair] = min(first_call.get(pair, 1 << 30), int(edge.group(3)))
    calls = {"%s -> %s :%d" % (names[a], names[b], line) for (a, b), line in first_call.items()}
    return defined, calls


def check_scan(facts, paths):
    problems = []
    defined, calls = callgraph(paths)
    got_defined = {"%s:%s" % (facts.label(i), facts.records[i]["lineno"])
                   for i in facts.functions() if "file" in facts.records.get(i, {})}
    compare(problems, "functions", got_defined, defined)
    got_calls = {"%s -> %s :%s" % (facts.label(caller), facts.label(callee), values.get("lineno"))
                 for code, caller, callee, values in facts.relations if code.startswith("C")}
    compare(problems, "calls", got_calls, calls)
    return problems


def main():
    what, facts_path = sys.argv[1], sys.argv[2]
    facts = Facts(facts_path)
    if what == "canonical":
        print("\n".join(facts.canonical()))
        return 0
    if what == "objects":
        problems = check_objects(facts, sys.argv[3], sys.argv[4])
    elif what == "sources":
        problems = check_sources(facts, sys.argv[3], sys.argv[4])
    else:
        problems = check_scan(facts, sys.argv[3:])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
