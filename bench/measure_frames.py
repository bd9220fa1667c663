#!/usr/bin/env python3
"""Parameters and locals of qel's fact base against the frame offsets that
readelf gives for the same compiles (measure_run.sh makes OUT).

measure_frames.py OUT [EXPECTED]

Each unit's oracle .s is assembled and read back with readelf
--debug-dump=info. Every frame operand N(%rbp) (N(%ebp) with -m32) of a
function's body names the parameter or local whose DW_OP_fbreg slot holds
CFA-16+N (CFA-8+N): the frame base of -O0 code is DW_OP_call_frame_cfa and
%rbp stands 16 (8) bytes below it. A slot that two variables of sibling blocks
share names either. The compiler's own spill of an argument register into its
parameter's slot before the function's second .loc (a char or short goes
through %al, %ax first) is no use. Pairs
(function, variable, P or L) and their update marks are compared with qel's
RPV/UPV/RLV/ULV records. Functions that DWARF names only through an abstract
origin (constructor and destructor clones) are left out and counted.
EXPECTED, a file of lines "function<TAB>variable<TAB>R|U", is a hand table
that both qel and the oracle are held against.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_lib as ml  # noqa: E402
from measure_calls import Run  # noqa: E402

# Only a location that is the frame slot itself; "DW_OP_fbreg: N; DW_OP_deref"
# (a returned object, a class parameter passed by invisible reference) keeps
# the variable's address in the slot, and is not measured.
FBREG = re.compile(r'\(DW_OP_fbreg: (-?\d+)\)$')
REF = re.compile(r'<0x([0-9a-f]+)>')
FRAME_OPERAND = re.compile(r'(?<![\w)])(-?\d+)\(%[re]bp\)')
PREFIXES = ("rep", "repe", "repz", "repne", "repnz", "lock", "notrack", "data16", "addr32", "bnd")
WRITES_ONE = ("inc", "dec", "neg", "not", "pop", "set", "fst", "fist", "sh", "sa", "ro", "rc")
READS_TWO = ("cmp", "test", "bt", "push", "ucomi", "comi")


def read_dies(text):
    dies, stack = {}, []
    current = None
    for line in text.splitlines():
        m = ml.DIE.match(line)
        if m:
            depth = int(m.group(1))
            offset = int(re.match(r' <\d+><([0-9a-f]+)>', line).group(1), 16)
            while stack and stack[-1]["depth"] >= depth:
                stack.pop()
            current = {"depth": depth, "tag": m.group(3) or "", "offset": offset,
                       "parent": stack[-1]["offset"] if stack else None, "children": []}
            if stack:
                stack[-1]["children"].append(offset)
            dies[offset] = current
            stack.append(current)
            continue
        m = ml.DIE_ATTRIBUTE.match(line)
        if m and current is not None:
            current[m.group(1)] = m.group(2).strip()
    return dies


def text_value(value):
    return value.rsplit(": ", 1)[-1] if value.startswith("(") else value


def reference(die, key):
    m = REF.search(die.get(key, ""))
    return int(m.group(1), 16) if m else None


def byte_size(dies, offset, pointer_size, depth=0):
    die = dies.get(offset)
    if die is None or depth > 20:
        return 1
    if "byte_size" in die:
        return int(die["byte_size"].split()[0], 0)
    if die["tag"] in ("pointer_type", "reference_type", "rvalue_reference_type"):
        return pointer_size
    if die["tag"] == "array_type":
        count = 1
        for child in die["children"]:
            upper = dies[child].get("upper_bound")
            if upper:
                count *= int(upper.split()[0], 0) + 1
        return count * byte_size(dies, reference(die, "type"), pointer_size, depth + 1)
    return byte_size(dies, reference(die, "type"), pointer_size, depth + 1)


def function_name(dies, die):
    for key in ("linkage_name", "MIPS_linkage_name"):
        if key in die:
            return text_value(die[key])
    if "abstract_origin" in die:
        return None
    declaration = reference(die, "specification")
    if declaration is not None and declaration in dies:
        return function_name(dies, dies[declaration]) or text_value(dies[declaration].get("name", ""))
    return text_value(die.get("name", "")) or None


def frame_variables(dies, pointer_size):
    """Linkage name -> [(slot start, size, name, P or L)]; and the number of
    concrete functions known only through an abstract origin."""
    functions, clones = {}, 0
    for die in dies.values():
        if die["tag"] != "subprogram" or "low_pc" not in die:
            continue
        name = function_name(dies, die)
        if name is None:
            clones += 1
            continue
        slots = []
        todo = list(die["children"])
        while todo:
            child = dies[todo.pop()]
            if child["tag"] == "lexical_block":
                todo += child["children"]
            elif child["tag"] in ("formal_parameter", "variable"):
                m = FBREG.search(child.get("location", ""))
                origin = dies.get(reference(child, "abstract_origin"), child)
                if m and "name" in origin:
                    size = byte_size(dies, reference(origin, "type"), pointer_size)
                    slots.append((int(m.group(1)), size, text_value(origin["name"]),
                                  "P" if child["tag"] == "formal_parameter" else "L"))
        functions[name] = slots
    return functions, clones


def operands(text):
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
    parts.append(text[start:].strip())
    return [p for p in parts if p]


def uses(body, slots, frame_shift, interior=None):
    """(variable, P or L) -> updated? for the frame operands of one body;
    interior, when given, gets the owners met only inside (not at the first
    byte of) their slot."""
    found, locs, at_start = {}, 0, set()
    for line in body:
        if line.startswith(".loc"):
            locs += 1
            continue
        words = line.split(None, 1)
        if len(words) < 2 or line.startswith("."):
            continue
        while words[0] in PREFIXES and len(words) == 2:
            words = words[1].split(None, 1)
        if len(words) < 2:
            continue
        mnemonic, ops = words[0], operands(words[1])
        for index, op in enumerate(ops):
            m = FRAME_OPERAND.fullmatch(op)
            if not m:
                continue
            slot = int(m.group(1)) - frame_shift
            owners = [(name, kind) for start, size, name, kind in slots if start <= slot < start + size]
            if not owners:
                continue
            last = index == len(ops) - 1
            written = (len(ops) == 1 and mnemonic.startswith(WRITES_ONE)) or \
                (len(ops) > 1 and last and not mnemonic.startswith(READS_TWO) and not mnemonic.startswith("lea"))
            spill = written and locs < 2 and len(ops) == 2 and ops[0].startswith("%") and \
                all(kind == "P" for _, kind in owners)
            if spill:
                continue
            key = tuple(sorted(owners))
            found[key] = found.get(key, False) or written
            if any(start == slot for start, _, _, _ in slots):
                at_start.add(key)
    if interior is not None:
        interior.update(k for k in found if k not in at_start)
    return found


def main(argv):
    out = argv[1]
    run = Run(out)
    from measure_refs import Bodies
    bodies = Bodies(run)
    expected, expected_updates, ambiguous, clones = set(), set(), [], 0
    interior = set()
    for v in run.vectors:
        m32 = "-m32" in v["words"]
        with tempfile.TemporaryDirectory() as work:
            obj = os.path.join(work, "u.o")
            subprocess.run(["as"] + (["--32"] if m32 else []) + [run.path(v, "s"), "-o", obj], check=True)
            text = subprocess.run(["readelf", "--debug-dump=info", obj], capture_output=True,
                                  text=True, errors="replace").stdout
        functions, unit_clones = frame_variables(read_dies(text), 4 if m32 else 8)
        clones += unit_clones
        unit = run.units[v["unit"]]
        unit_bodies = bodies.unit_bodies(v)
        for name, slots in functions.items():
            body = unit_bodies.get(name)
            if body is None:
                # DWARF names a static C++ function or one of an unnamed
                # namespace by its plain name only
                candidates = [f for f in unit_bodies if f not in unit.public and
                              "%d%s" % (len(name.encode()), name) in f]
                # not the lambdas and local classes inside it (_ZZ...)
                candidates = [f for f in candidates if not f.startswith("_ZZ")] or candidates
                if len(candidates) != 1:
                    continue
                name = candidates[0]
                body = unit_bodies[name]
            key = run.oracle_key(unit, name)
            inside = set()
            for owners, written in uses(body, slots, 8 if m32 else 16, inside).items():
                if owners in inside and len(owners) == 1:
                    interior.add((key, owners[0][0], owners[0][1]))
                if len(owners) > 1:
                    ambiguous.append((key, owners, written))
                    continue
                pair = (key, owners[0][0], owners[0][1])
                expected.add(pair)
                if written:
                    expected_updates.add(pair)
    found, found_updates = set(), set()
    facts = run.facts
    for code, source, target, _ in facts.relations:
        if code not in ("RPV", "UPV", "RLV", "ULV"):
            continue
        pair = (run.qel_key(source), facts.name(target), "P" if code.endswith("PV") else "L")
        found.add(pair)
        if code.startswith("U"):
            found_updates.add(pair)
    # A slot that variables of sibling blocks share: any of their names is
    # right (the operand's block is not looked at here).
    for key, owners, written in ambiguous:
        hits = [o for o in owners if (key,) + o in found] or [owners[0]]
        expected.update((key,) + o for o in hits)
        if written:
            hits = [o for o in owners if (key,) + o in found_updates] or [owners[0]]
            expected_updates.update((key,) + o for o in hits)
    name = os.path.basename(os.path.dirname(os.path.abspath(out)))
    print("-- parameters and locals of %s: %d units (%d bodies DWARF does not name, %d shared slots)" % (
        name, len(run.vectors), clones, len(ambiguous)))
    missing, extra = ml.report("frame uses (function, variable)", expected, found, sys.stdout)
    local_entity = {p for p in missing if p[0].rpartition(":")[2].startswith("_ZZ")}
    print("  missing in functions local to a function (lambdas, local classes' methods): %d" % len(local_entity))
    print("  missing pairs whose operands all lie inside the variable, not at its first byte: %d" % (
        len((set(missing) - local_entity) & interior)))
    missing_u, extra_u = ml.report("update marks", expected_updates, found_updates, sys.stdout)
    with open(os.path.join(out, "frames-diff.txt"), "w") as handle:
        for title, pairs in (("missing", missing), ("extra", extra),
                             ("update missing", missing_u), ("update extra", extra_u)):
            for pair in pairs:
                handle.write("%s\t%s\n" % (title, pair))
            for pair in pairs[:6]:
                print("  %-14s %s" % (title, pair))
    if len(argv) > 2:
        table = set()
        with open(argv[2]) as handle:
            for line in handle:
                if line.startswith("#") or not line.strip():
                    continue
                function, variable, kind = line.split()
                table.add((function, variable, kind))
        for title, reads, updates in (("oracle", expected, expected_updates), ("qel", found, found_updates)):
            given = {(f.rpartition(":")[2], v, "U" if (f, v, k) in updates else "R") for f, v, k in reads
                     if any(f.rpartition(":")[2] == t[0] for t in table)}
            print("hand table against %-6s: %d rows, %d agree, differing: %s" % (
                title, len(table), len(table & given), sorted(table ^ given)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
