#!/usr/bin/env python3
"""Compares qel's relations of one compiled source with GCC's own view.

gcc_relations.py FACTS CI CGRAPH ASM

FACTS is qel's fact base, CI what -fcallgraph-info=su wrote, CGRAPH the
-fdump-ipa-cgraph dump, ASM the assembler text qel read (for its aliases).
Both sides fold each .set and .weakref alias into its target. Compared:

- direct calls: CGF/CEF/CLF against the call graph's edges;
- callers with calls through a pointer: CVF and calls of "*..." against the
  call graph's "__indirect_call" edges;
- reads and updates: the pairs of R?V/U?V relations against the "read" and
  "write" references of the symbol table, and the pairs with an update;
- address uses: CIF and UVA against the "addr" references, from functions and
  from initialised data.

Left out on purpose, each a class of difference that the assembler text
cannot show: the callers that are thunks (the call graph has no thunks), the
calls of built-ins that GCC expands in line ("__builtin_*"), and the address
of the personality routine, which only the CFI directives name.
Prints each difference and the counts; exits 1 when there is a difference.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from relations import read_facts  # noqa: E402

facts_path, ci_path, cgraph_path, asm_path = sys.argv[1:5]

aliases = {}
with open(asm_path, encoding="utf-8", errors="replace") as asm:
    for line in asm:
        m = re.match(r"\s*\.(?:set|weakref)\s+([\w.$]+)\s*,\s*([\w.$]+)\s*$", line)
        if m:
            aliases[m.group(1)] = m.group(2)


def fold(name):
    for _ in range(8):
        if name not in aliases:
            break
        name = aliases[name]
    return name


def plain(name):
    """A function static as both sides can name it: qel cuts n.0 to n."""
    return fold(name).split(".")[0] if not name.startswith(".") else fold(name)


def thunk(name):
    return name.startswith(("_ZTh", "_ZTv", "_ZTc"))


# ---- qel ----
names, parents, codes, relations = read_facts(facts_path)
qel_calls, qel_indirect = set(), set()
qel_pairs, qel_updates, qel_addresses = set(), set(), set()
for code, user, target in relations:
    user_name, target_name = names.get(user, user), names.get(target, target)
    if code in ("CGF", "CEF", "CLF") and not target_name.startswith("*"):
        if not thunk(user_name):
            qel_calls.add((fold(user_name), fold(target_name)))
    elif code == "CVF" or (code == "CEF" and target_name.startswith("*")):
        qel_indirect.add(fold(user_name))
    elif code in ("CIF", "UVA"):
        qel_addresses.add((plain(user_name), plain(target_name)))
    elif codes.get(target) in ("PV", "LV"):
        continue
    elif code[0] in "RU":
        qel_pairs.add((plain(user_name), plain(target_name)))
        if code[0] == "U":
            qel_updates.add((plain(user_name), plain(target_name)))

# ---- GCC's call graph ----
gcc_calls, gcc_indirect = set(), set()


def ci_name(title):
    # A static function's title carries its file ("uses.c:impl"), a name
    # given verbatim to the assembler a '*' ("*memchr").
    return title.split(":")[-1].lstrip("*")


with open(ci_path) as ci:
    for line in ci:
        m = re.match(r'edge: \{ sourcename: "([^"]+)" targetname: "([^"]+)"', line)
        if not m:
            continue
        user, target = fold(ci_name(m.group(1))), fold(ci_name(m.group(2)))
        if target == "__indirect_call":
            gcc_indirect.add(user)
        elif not target.startswith("__builtin_"):
            gcc_calls.add((user, target))

# ---- GCC's references ----
gcc_pairs, gcc_updates, gcc_addresses = set(), set(), set()
with open(cgraph_path) as cgraph:
    text = cgraph.read()
table = text.split("Optimized Symbol table:", 1)[-1].split("Final Symbol table:", 1)[0]
user = None
for line in table.splitlines():
    m = re.match(r"(\S+)/\d+ \(", line)
    if m:
        user = m.group(1)
        continue
    if not line.startswith("  References:") or user is None or user.startswith("*"):
        continue
    for target, kind in re.findall(r"(\S+)/\d+ \((\w+)\)", line):
        if kind == "alias" or target == "__gxx_personality_v0":
            continue
        pair = (plain(user), plain(target))
        if kind == "addr":
            gcc_addresses.add(pair)
        else:
            gcc_pairs.add(pair)
            if kind == "write":
                gcc_updates.add(pair)

problems = 0


def compare(kind, ours, theirs):
    global problems
    for item in sorted(theirs - ours):
        print("%s: GCC only: %s" % (kind, item))
    for item in sorted(ours - theirs):
        print("%s: qel only: %s" % (kind, item))
    problems += len(theirs ^ ours)
    print("%s: %d common, %d GCC only, %d qel only" % (kind, len(ours & theirs), len(theirs - ours),
                                                         len(ours - theirs)))


compare("direct calls", qel_calls, gcc_calls)
compare("callers through pointers", qel_indirect, gcc_indirect)
compare("read or update pairs", qel_pairs, gcc_pairs)
compare("update marks", qel_updates, gcc_updates)
compare("address uses", qel_addresses, gcc_addresses)
sys.exit(1 if problems else 0)
