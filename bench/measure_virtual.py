#!/usr/bin/env python3
"""Virtual-call sites of qel's fact base against the OBJ_TYPE_REF calls of
GCC's -fdump-tree-optimized-lineno dump of the same compiles at -O0
(measure_run.sh makes OUT).

measure_virtual.py OUT [EXAMPLES]

Each OBJ_TYPE_REF call in a body of the dump is one site: its caller (the
assembler name of ";; Function NAME (ASM, ...)"), its position ([FILE:LINE:COL]
of the statement) and the method in slot TOKEN of the vtable of the object's
type (found as measure_calls.py finds the method of the cgraph dump's
polymorphic calls). qel writes one CVF record per caller and method, with the
position of its first call and the number of calls (freq), so a record's
calls are matched with the sites of its pair when its position is one of
theirs. Figures:
  pairs (caller, method)        the sites' pairs against the CVF pairs
  sites (caller, method, line)  the sites against the CVF records' calls
  first position                the pairs whose CVF position is the first site's
A site whose method neither vtable nor DWARF names is matched by caller and
position alone, and counted apart. Writes every difference to
OUT/virtual-missing.txt and OUT/virtual-extra.txt.
"""
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_lib as ml  # noqa: E402
from measure_calls import Methods, Run  # noqa: E402

FUNCTION = re.compile(r'^;; Function (.*) \((\S+), funcdef_no=')
POSITION = re.compile(r'^\s*\[(.*?):(\d+):\d+(?: discrim \d+)?\] ')
OBJ_TYPE_REF = re.compile(r'OBJ_TYPE_REF\([^;]*;\(')
TOKEN = re.compile(r'->(\d+)B?\)')


def site_type(line, at):
    """The object type and token of the OBJ_TYPE_REF whose type opens at at."""
    depth, end = 1, at
    while end < len(line) and depth:
        depth += {"(": 1, ")": -1}.get(line[end], 0)
        end += 1
    token = TOKEN.search(line, end)
    return line[at:end - 1], int(token.group(1)) if token else None


def dump_sites(path):
    """(caller assembler name, file base name, line, type, token) per site."""
    sites, caller = [], None
    with open(path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            m = FUNCTION.match(line)
            if m:
                caller = m.group(2)
                continue
            ref = OBJ_TYPE_REF.search(line)
            if not ref or caller is None:
                continue
            position = POSITION.match(line)
            type_name, token = site_type(line, ref.end())
            sites.append((caller, os.path.basename(position.group(1)) if position else "",
                          int(position.group(2)) if position else 0, type_name, token))
    return sites


def oracle_sites(run):
    """(caller key, method key or None) -> [(file, line)] in the dump's order;
    and each pair's units."""
    methods = Methods(run)
    found, units = {}, {}
    for v in run.vectors:
        unit = run.units[v["unit"]]
        dumps = glob.glob(run.path(v, "*t.optimized"))
        if not dumps:  # a unit without functions
            continue
        for caller, base, line, type_name, token in dump_sites(dumps[0]):
            _, method = methods.method(type_name, token, caller)
            pair = (run.oracle_key(unit, caller), run.oracle_key(unit, method) if method else None)
            found.setdefault(pair, []).append((base, line))
            units.setdefault(pair, set()).add(v["unit"])
    return found, units


def qel_records(run):
    """(caller key, method key) -> (file base name, line, calls) of the CVF records."""
    found = {}
    for code, source, target, attributes in run.facts.relations:
        if code != "CVF":
            continue
        base = attributes.get("file", "")
        base = os.path.basename(run.facts.unit_of(source) if base == "." else base)
        found[(run.qel_key(source), run.qel_key(target))] = (base, int(attributes.get("lineno", 0)),
                                                             int(attributes.get("freq", 1)))
    return found


REGISTER = r'%([re]?[a-z0-9]+)'
MOVE = re.compile(r'^mov[lq]\s+(-?\d*)\((%[a-z0-9]+)\),\s*' + REGISTER + r'$')
ADD = re.compile(r'^add[lq]\s+\$(\d+),\s*' + REGISTER + r'$')
TRACKED = {"rax", "rbx", "rcx", "rdx", "eax", "ebx", "ecx", "edx"}
FRAME = ("%rbp", "%ebp")
PRESERVED = {"rbx", "r12", "r13", "r14", "r15", "ebx", "esi", "edi"}


def bodies_with_lines(path):
    """Function label -> [(file base name, line, instruction or label)] of an assembler text."""
    files, bodies, current, position = {}, {}, None, ("", 0)
    with open(path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            text = line.strip()
            words = text.split()
            if len(words) == 3 and words[0] == ".file" and words[1].isdigit():
                files[words[1]] = os.path.basename(words[2].strip('"'))
            elif text.startswith(".type") and text.endswith("@function"):
                current = text[5:].split(",")[0].strip()
                bodies[current] = []
            elif current and text.startswith(".size") and text[5:].split(",")[0].strip() == current:
                current = None
            elif current and text.startswith(".loc ") and len(words) >= 3:
                position = (files.get(words[1], ""), int(words[2]))
            elif current and text and not text.startswith("."):
                bodies[current].append(position + (text,))
            elif current and text.startswith(".L") and text.endswith(":"):
                bodies[current].append(position + (text,))
    return bodies


def written(text, register):
    """Whether an instruction writes the register (as its last operand)."""
    return not text.startswith(("cmp", "test", "push", "call")) and re.search(r',\s*%' + register + r'$', text)


def chain_class(body, at):
    """Why pass 2's tracker cannot follow the call at body[at]: the loads
    that feed its register, walked back from the call."""
    operand = body[at][2].split(None, 1)[1].strip()
    m = re.fullmatch(r'\*' + REGISTER, operand)
    if not m:
        return "call through a memory operand"
    register, crossed, steps = m.group(1), set(), ("function", "slot or vtable", "vtable", "object")
    step = 0
    for index in range(at - 1, -1, -1):
        text = body[index][2]
        if text.endswith(":"):
            crossed.add("a label")
            continue
        if text.startswith("call"):
            if register not in PRESERVED:
                return "the %s is what a call returns" % steps[step]
            crossed.add("a call")
            continue
        if not written(text, register):
            continue
        if register not in TRACKED:
            return "a load into an untracked register (%%%s)" % register
        move, add = MOVE.match(text), ADD.match(text)
        if steps[step] == "slot or vtable" and add:
            step = 2
            continue
        if not move:
            return "the %s does not come from a load (%s)" % (steps[step], text.split()[0])
        displacement, source = move.group(1), move.group(2)
        if steps[step] == "object":
            if source not in FRAME:
                return "the object is no parameter or local (loaded from memory)"
            break
        if displacement not in ("", "0"):
            return "the %s is loaded with a displacement" % steps[step]
        register = source[1:]
        step = 3 if steps[step] in ("slot or vtable", "vtable") else 1
    else:
        return "the loads start before the function"
    if crossed:
        return "the loads and the call are apart by " + " and ".join(sorted(crossed))
    return "a tracked chain (the method is not named)"


def missing_classes(run, expected, units, found, matched, unnamed):
    """Class of the call instructions of every site that no CVF record covers."""
    counts, bodies = {}, {}
    elsewhere = {(caller, (base, line)) for (caller, _), (base, line, _) in found.items()}
    for v in run.vectors:
        bodies[v["unit"]] = bodies_with_lines(run.path(v, "s"))
    for pair, positions in expected.items():
        if matched.get(pair, 0) + unnamed.get(pair, 0) >= len(positions):
            continue
        caller = pair[0].rpartition(":")[2]
        for base, line in positions[matched.get(pair, 0) + unnamed.get(pair, 0):]:
            body, calls = [], []
            for unit in sorted(units[pair]):
                body = bodies[unit].get(caller, [])
                calls = [i for i, (b, n, text) in enumerate(body)
                         if (b, n) == (base, line) and text.startswith("call") and "*" in text]
                if calls:
                    break
            if (pair[0], (base, line)) in elsewhere and pair not in found:
                cls = "a CVF record of the caller at this line names another method"
            else:
                cls = chain_class(body, calls[0]) if calls else "no indirect call at the site's line"
            counts.setdefault(cls, []).append((pair[0].rpartition(":")[2], base, line))
    return counts


def match(expected, found):
    """Matched calls per CVF record; then the records left for the sites
    without a method, matched by caller and position."""
    matched, left = {}, {}
    for pair, (base, line, calls) in found.items():
        positions = expected.get(pair, [])
        if (base, line) in positions:
            matched[pair] = min(calls, len(positions))
        else:
            left[pair] = (base, line, calls)
    by_position = {}
    for (caller, method), positions in expected.items():
        if method is None:
            for position in positions:
                by_position[(caller, position)] = by_position.get((caller, position), 0) + 1
    unnamed = {}
    for pair, (base, line, calls) in left.items():
        if pair not in expected and by_position.get((pair[0], (base, line)), 0) > 0:
            by_position[(pair[0], (base, line))] -= 1
            unnamed[pair] = 1
    return matched, unnamed


def main(argv):
    out = argv[1]
    examples = int(argv[2]) if len(argv) > 2 else 8
    run = Run(out)
    (expected, units), found = oracle_sites(run), qel_records(run)
    matched, unnamed = match(expected, found)
    name = os.path.basename(os.path.dirname(os.path.abspath(out)))
    print("-- virtual-call sites of %s: %d units" % (name, len(run.vectors)))
    named = {pair for pair in expected if pair[1] is not None}
    missing, extra = ml.report("virtual calls (caller, method)", named, set(found) - set(unnamed), sys.stdout)
    sites = sum(len(p) for p in expected.values())
    calls = sum(calls for _, _, calls in found.values())
    hits = sum(matched.values()) + sum(unnamed.values())
    print("%-34s oracle %6d  qel %6d  recall %6.2f%%  precision %6.2f%%" % (
        "virtual-call sites (with line)", sites, calls, ml.ratio(hits, sites), ml.ratio(hits, calls)))
    first = sum(1 for pair, (base, line, _) in found.items() if expected.get(pair, [None])[0] == (base, line))
    print("  CVF records at the first site of their pair: %d of %d" % (first, len(found)))
    lone = sum(len(p) for pair, p in expected.items() if pair[1] is None)
    print("  sites whose method neither vtable nor DWARF names: %d, matched by caller and line: %d" % (
        lone, sum(unnamed.values())))
    print("  sites no CVF record covers, by what the tracker meets on the way to the call:")
    for cls, sites in sorted(missing_classes(run, expected, units, found, matched, unnamed).items(),
                             key=lambda x: -len(x[1])):
        print("    %5d  %s, e.g. %s %s:%d" % ((len(sites), cls) + sites[0]))
    wrong_line = sorted(pair for pair in found if pair in expected and pair not in matched)
    print("  CVF records whose pair is right but position is no site of it: %d" % len(wrong_line))
    with open(os.path.join(out, "virtual-missing.txt"), "w") as miss, \
            open(os.path.join(out, "virtual-extra.txt"), "w") as extra_file:
        for pair, positions in sorted(expected.items(), key=str):
            got = matched.get(pair, 0) + unnamed.get(pair, 0)
            if pair[1] is None or got < len(positions):
                miss.write("%s\t%s\t%d of %d matched\t%s\n" % (pair[0], pair[1], got, len(positions), positions))
        for pair, (base, line, calls) in sorted(found.items()):
            if matched.get(pair, 0) + unnamed.get(pair, 0) < calls:
                extra_file.write("%s\t%s\t%s:%d freq=%d\t%s\n" % (pair[0], pair[1], base, line, calls,
                                                                 expected.get(pair, [])))
    for pair in missing[:examples]:
        print("  missing %s at %s" % (pair, expected[pair][:3]))
    for pair in extra[:examples]:
        print("  extra   %s at %s" % (pair, found[pair][:2]))
    for pair in wrong_line[:examples]:
        print("  moved   %s: qel %s, sites %s" % (pair, found[pair][:2], expected[pair][:3]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
