#!/usr/bin/env python3
"""Direct, indirect and virtual calls of qel's fact base against GCC's own
call graph of the same compiles (measure_run.sh makes OUT).

measure_calls.py OUT [EXAMPLES]

Direct calls: the pairs (caller, callee) of the CGF, CEF and CLF records
against the edges of every N.ci, with "__indirect_call" left out; every
.set/.weakref alias folded into its target on both sides.
Indirect calls: callers that call through a pointer (.ci "__indirect_call")
against callers with a call of a "*..." function or a CVF record.
Virtual calls: the "Polymorphic indirect call of type T token:K" lines of the
cgraph dump, each naming the method in slot K of T's vtable (read from the
assembler text of the unit that emits it), against the CVF pairs.
Writes every difference to OUT/calls-missing.txt and OUT/calls-extra.txt.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_lib as ml  # noqa: E402

DIRECT = ("CGF", "CEF", "CLF")


class Run:
    """The compiles of one run with the symbols of their assembler text."""

    def __init__(self, out):
        self.out = out
        with open(os.path.join(out, "vectors.json")) as handle:
            self.vectors = [v for v in json.load(handle)
                            if os.path.exists(os.path.join(out, "oracle", "%d.ci" % v["n"]))]
        self.units = {}
        self.global_aliases = {}
        for v in self.vectors:
            unit = ml.Unit(v["unit"], self.path(v, "s"))
            self.units[v["unit"]] = unit
            for alias, target in unit.aliases.items():
                if alias in unit.public:
                    self.global_aliases[alias] = target
        self.facts = ml.Facts(os.path.join(out, "facts.ta"))

    def path(self, vector, suffix):
        return os.path.join(self.out, "oracle", "%d.%s" % (vector["n"], suffix))

    def oracle_key(self, unit, name):
        return unit.key(name, self.global_aliases)

    def qel_key(self, ident):
        """The key of a qel function or variable, scoped by the .s of its unit."""
        facts = self.facts
        code = facts.code.get(ident, "?")
        if code in ("FA", "VA") and ident in facts.parent:
            return self.qel_key(facts.parent[ident])
        if code in ("PV", "LV"):
            return self.qel_key(facts.parent.get(ident, "?")) + ":" + facts.name(ident)
        name = facts.name(ident)
        unit = self.units.get(facts.unit_of(ident))
        if unit is None:
            return ml.fold(name, self.global_aliases)
        return self.oracle_key(unit, name)


def vtables(run):
    """Vtable symbol -> list of slot entries (names after the typeinfo
    entry), from every unit's assembler text; and readable class -> vtable
    symbol from the cgraph dumps."""
    slots = {}
    for v in run.vectors:
        current = None
        with open(run.path(v, "s"), encoding="utf-8", errors="replace") as handle:
            for line in handle:
                text = line.strip()
                if text.endswith(":") and text.startswith("_ZTV"):
                    current = text[:-1]
                    entries = slots.setdefault(current, [])
                    if entries:
                        current = None  # a second copy of a comdat vtable
                    continue
                if current is None:
                    continue
                words = text.split()
                if len(words) == 2 and words[0] in (".quad", ".long"):
                    slots[current].append(words[1])
                elif text.startswith(".size") or text.startswith(".section") or text.startswith(".text") \
                        or (text.endswith(":") and not text.startswith(".")):
                    current = None
    primary = {}
    for name, entries in slots.items():
        # offset to top, typeinfo (or 0 without RTTI), then the slots
        primary[name] = [run.global_aliases.get(e, e) for e in entries[2:]]
    classes = {}
    for v in run.vectors:
        with open(run.path(v, "000i.cgraph"), encoding="utf-8", errors="replace") as handle:
            for line in handle:
                m = re.match(r'^(_ZTV\S+)/\d+ \(.*?\* (?:const )?(.*)::\1 \[', line)
                if m:
                    classes[m.group(2)] = m.group(1)
    return primary, classes


def unit_dwarf(run, vector):
    """The DWARF slots of one unit: its oracle .s assembled and read back."""
    with tempfile.TemporaryDirectory() as work:
        obj = os.path.join(work, "u.o")
        bits = ["--32"] if "-m32" in vector["words"] else []
        subprocess.run(["as"] + bits + [run.path(vector, "s"), "-o", obj], check=True)
        text = subprocess.run(["readelf", "--debug-dump=info", obj], capture_output=True,
                              text=True, errors="replace").stdout
    return ml.dwarf_slots(text)


def method_at(table, cls, token, dwarf):
    """The method that a call through slot token of class cls reaches: the
    vtable's entry when it names a function, else what DWARF says (pure
    methods, and the destructors that an abstract class's vtable leaves 0)."""
    entry = table[token] if token < len(table) else None
    if entry and entry not in ("0", "__cxa_pure_virtual"):
        return entry
    if (cls, token) in dwarf:
        return dwarf[(cls, token)]
    destructor = dwarf.get((cls, "destructor"))
    if entry == "0" and destructor:
        first = token == 0 or table[token - 1] != "0"
        return destructor.replace("D4E", "D1E" if first else "D0E")
    return None


def class_of(name, caller, classes):
    """The qualified class of a polymorphic call's type. GCC names a class
    by its bare name ("Walker" for re2::Regexp::Walker<int>, "Shape" for
    geo::Shape): take the one of that name that the caller's mangled name
    holds (as its class or a parameter type), or the only one."""
    if name in classes:
        return name
    candidates = [c for c in classes
                  if re.split(r'::(?![^<]*>)', c)[-1].split("<")[0] == name]
    if len(candidates) == 1:
        return candidates[0]
    held = []
    for c in candidates:
        inner = classes[c][4:]
        if inner.startswith("N") and inner.endswith("E"):
            inner = inner[1:-1]
        if re.match(r'_ZNK?' + re.escape(inner), caller):
            return c
        if inner in caller or re.search(r'(?<![\w:])' + re.escape(c) + r'(?![\w<])', demangled(caller)):
            held.append(c)
    return held[0] if len(held) == 1 else name


DEMANGLED = {}


def demangled(name):
    if name not in DEMANGLED:
        DEMANGLED[name] = subprocess.run(["c++filt", name], capture_output=True, text=True).stdout.strip()
    return DEMANGLED[name]


class Methods:
    """The method that a polymorphic call of GCC's dumps reaches: its type
    (as GCC prints it) and token looked up in the vtables and DWARF of the run."""

    def __init__(self, run):
        self.run = run
        self.primary, self.classes = vtables(run)
        # A class's members stand in the DWARF of the unit that emits its vtable;
        # the units that call through it may hold a bare declaration only.
        self.dwarf = {}
        for v in run.vectors:
            if any(ml.cgraph_symbols(run.path(v, "000i.cgraph")).get(name, {}).get("type", "").startswith("variable")
                   for name in run.units[v["unit"]].defined if name.startswith("_ZTV")):
                for key, value in unit_dwarf(run, v).items():
                    self.dwarf.setdefault(key, value)
        # DWARF and the dumps spell some template arguments apart
        # ("(__gnu_cxx::_Lock_policy)2", "__gnu_cxx::_S_atomic"): a template
        # of which DWARF holds one instance only names it.
        self.families = {}
        for cls, _ in self.dwarf:
            self.families.setdefault(template_of(cls), set()).add(cls)

    def method(self, type_name, token, caller):
        """(qualified class, method name or None) of a call from caller."""
        cls = class_of(re.sub(r'^((const|volatile) )*(struct|class|union) ', '', type_name), caller, self.classes)
        table = self.primary.get(self.classes.get(cls, ""), [])
        method = method_at(table, cls, token, self.dwarf)
        family = self.families.get(template_of(cls), set())
        if method is None and len(family) == 1:
            method = method_at(table, next(iter(family)), token, self.dwarf)
        return cls, method


def template_of(cls):
    return re.sub(r'<.*', '', cls)


def oracle_pairs(run):
    direct, indirect, virtual, unresolved = set(), set(), set(), []
    run.virtual_sites = {}
    methods = Methods(run)
    for v in run.vectors:
        unit = run.units[v["unit"]]
        for source, target in ml.ci_edges(run.path(v, "ci")):
            caller = run.oracle_key(unit, source)
            if target == "__indirect_call":
                indirect.add(caller)
            else:
                direct.add((caller, run.oracle_key(unit, target)))
        for node, data in ml.cgraph_symbols(run.path(v, "000i.cgraph")).items():
            for type_name, token in data["polymorphic"]:
                cls, method = methods.method(type_name, token, node)
                caller = run.oracle_key(unit, node)
                if method:
                    pair = (caller, run.oracle_key(unit, method))
                    virtual.add(pair)
                    run.virtual_sites[pair] = run.virtual_sites.get(pair, 0) + 1
                else:
                    unresolved.append((caller, cls, token))
    return direct, indirect, virtual, unresolved


def qel_pairs(run):
    direct, indirect, virtual = set(), set(), set()
    run.qel_virtual_sites = {}
    facts = run.facts
    for code, source, target, attributes in facts.relations:
        if not (source.startswith("F") and target.startswith("F")):
            continue
        caller = run.qel_key(source)
        if code == "CVF":
            pair = (caller, run.qel_key(target))
            virtual.add(pair)
            run.qel_virtual_sites[pair] = run.qel_virtual_sites.get(pair, 0) + int(attributes.get("freq", 1))
            indirect.add(caller)
        elif code in DIRECT:
            callee = facts.name(target)
            if callee.startswith("*"):
                indirect.add(caller)
            else:
                direct.add((caller, run.qel_key(target)))
    return direct, indirect, virtual


def main(argv):
    out = argv[1]
    examples = int(argv[2]) if len(argv) > 2 else 8
    run = Run(out)
    o_direct, o_indirect, o_virtual, unresolved = oracle_pairs(run)
    q_direct, q_indirect, q_virtual = qel_pairs(run)
    name = os.path.basename(os.path.dirname(os.path.abspath(out)))
    print("-- calls of %s: %d units" % (name, len(run.vectors)))
    differences = {}
    for title, expected, found in (("direct calls (caller, callee)", o_direct, q_direct),
                                   ("callers through a pointer", o_indirect, q_indirect),
                                   ("virtual calls (caller, method)", o_virtual, q_virtual)):
        missing, extra = ml.report(title, expected, found, sys.stdout)
        differences[title] = (missing, extra)
    if run.virtual_sites:
        sites = sum(run.virtual_sites.values())
        matched = sum(min(n, run.qel_virtual_sites.get(p, 0)) for p, n in run.virtual_sites.items())
        print("virtual call sites: oracle %d, qel %d, matched %d (%.2f%%)" % (
            sites, sum(run.qel_virtual_sites.values()), matched, ml.ratio(matched, sites)))
    if unresolved:
        print("virtual calls whose method neither vtable nor DWARF names: %d, e.g. %s" % (
            len(unresolved), unresolved[:3]))
    with open(os.path.join(out, "calls-missing.txt"), "w") as miss, \
            open(os.path.join(out, "calls-extra.txt"), "w") as extra_file:
        for title, (missing, extra) in differences.items():
            for pair in missing:
                miss.write("%s\t%s\n" % (title, pair))
            for pair in extra:
                extra_file.write("%s\t%s\n" % (title, pair))
            for pair in missing[:examples]:
                print("  missing %s" % (pair,))
            for pair in extra[:examples]:
                print("  extra   %s" % (pair,))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
