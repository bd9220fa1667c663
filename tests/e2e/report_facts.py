#!/usr/bin/env python3
"""Checks the facts that qel takes from report lines against the machine's tools.

report_facts.py objects FACTS NM OBJDUMP
    The functions with a position are those that NM (`nm` of the objects)
    lists as defined code, and the call relations with their counts are those
    of the call lines of OBJDUMP (`objdump -drt` of the objects, 32-bit x86).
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


SYMBOL = re.compile(r"^([0-9a-f]+) (.{7}) (\S+)\t[0-9a-f]+ (?:\.\w+ )?(\S+)$")
CALL = re.compile(r"^\s*([0-9a-f]+):\t([0-9a-f ]+)\t\s*call\s+[0-9a-f]+ <([^>]*)>")
RELOC = re.compile(r"^\s+([0-9a-f]+): R_386_\w+\s+(\S+)$")


def signed32(hexbytes):
    value = int("".join(reversed(hexbytes)), 16)
    return value - (1 << 32) if value & (1 << 31) else value


class Symbols:
    """The symbol table of one object as `objdump -t` lists it."""

    def __init__(self):
        self.sections = set()
        self.in_section = collections.defaultdict(list)  # section -> [(value, name)]

    def add(self, m):
        value, flags, section, name = int(m.group(1), 16), m.group(2), m.group(3), m.group(4)
        if "d" in flags:
            self.sections.add(name)
        elif "f" not in flags and not section.startswith("*"):
            self.in_section[section].append((value, name))

    def named_at(self, section, place):
        """The names of the symbols of section nearest at or below place."""
        below = [value for value, _ in self.in_section[section] if value <= place]
        return frozenset(name for value, name in self.in_section[section] if below and value == max(below))


def objdump_calls(path):
    """[(caller, callee names)] of the call lines of `objdump -drt`: the
    relocation inside a call names its target, or, against a section symbol,
    the symbol at the stored field plus the distance from the field to the
    instruction's end; a call without one names it between angle brackets."""
    calls = []
    symbols = Symbols()
    function = None
    pending = None

    def close(reloc):
        address, nbytes, text_name = pending
        if reloc is None:
            calls.append((function, frozenset([re.split(r"[+-]0x", text_name, 1)[0]])))
            return
        offset, symbol = int(reloc.group(1), 16), reloc.group(2)
        if symbol not in symbols.sections:
            calls.append((function, frozenset([symbol])))
            return
        field = nbytes[offset - address:offset - address + 4]
        calls.append((function, symbols.named_at(symbol, signed32(field) + address + len(nbytes) - offset)))

    with open(path) as listing:
        for line in listing:
            line = line.rstrip("\n")
            reloc = RELOC.match(line)
            if pending and reloc and pending[0] < int(reloc.group(1), 16) < pending[0] + len(pending[1]):
                close(reloc)
                pending = None
                continue
            if pending:
                close(None)
                pending = None
            if re.match(r"^\S.*:\s+file format ", line):
                symbols = Symbols()
                function = None
                continue
            m = SYMBOL.match(line)
            if m:
                symbols.add(m)
                continue
            header = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
            if header:
                function = header.group(1)
                continue
            call = CALL.match(line)
            if call and function:
                pending = (int(call.group(1), 16), call.group(2).split(), call.group(3))
    if pending:
        close(None)
    return calls


def match_calls(got, want):
    """Pairs each call of want, (caller, callee names), with a call of got
    ((caller, callee) -> count) of one of those names. Returns the number
    paired, the calls of want left unpaired and those of got."""
    left = collections.Counter(got)
    missing = collections.Counter()
    paired = 0
    for caller, callees in want:
        found = next((c for c in sorted(callees) if left[(caller, c)] > 0), None)
        if found is None:
            missing[(caller, "|".join(sorted(callees)) or "?")] += 1
        else:
            left[(caller, found)] -= 1
            paired += 1
    return paired, missing, +left


def check_objects(facts, nm_path, objdump_path):
    problems = []
    defined = {facts.label(i) for i in facts.functions() if "file" in facts.records.get(i, {})}
    compare(problems, "defined functions", defined, nm_defined_code(nm_path))
    _, missing, extra = match_calls(facts.calls(), objdump_calls(objdump_path))
    problems += ["calls: missing %s -> %s x%d" % (k + (v,)) for k, v in sorted(missing.items())]
    problems += ["calls: unexpected %s -> %s x%d" % (k + (v,)) for k, v in sorted(extra.items())]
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
