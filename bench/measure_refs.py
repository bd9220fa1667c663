#!/usr/bin/env python3
"""Reads, updates and address uses of qel's fact base against the
"References:" of GCC's -fdump-ipa-cgraph ("Optimized Symbol table:") of the
same compiles (measure_run.sh makes OUT).

measure_refs.py OUT [EXAMPLES]

Kinds, each as pairs of keys (see measure_lib.py):
  read or update   function -> variable, GCC "read" or "write";
                   qel R*/U* records other than of parameters and locals
  update marks     the pairs GCC marks "write"; qel U* records
  function address function -> function, GCC "addr"; qel CIF from a function
  variable address function -> variable, GCC "addr"; qel UVA from a function
  data addresses   variable -> symbol, GCC "addr" in a variable's
                   references; qel CIF/UVA from a variable
Writes every difference to OUT/refs-missing.txt and OUT/refs-extra.txt.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_lib as ml  # noqa: E402
from measure_calls import Run  # noqa: E402

KINDS = ("read or update", "update marks", "function address", "variable address", "data addresses")
FRAME = ("RPV", "UPV", "RLV", "ULV")


def oracle_refs(run):
    found = {kind: set() for kind in KINDS}
    for v in run.vectors:
        unit = run.units[v["unit"]]
        nodes = ml.cgraph_symbols(run.path(v, "000i.cgraph"))
        for name, data in nodes.items():
            user_is_function = data["type"].startswith("function")
            user = run.oracle_key(unit, name)
            for target, kind in data["refs"]:
                if kind == "alias":
                    continue
                target_is_function = nodes.get(target, {}).get("type", "").startswith("function")
                pair = (user, run.oracle_key(unit, target))
                if not user_is_function:
                    if kind == "addr":
                        found["data addresses"].add(pair)
                elif kind == "addr":
                    found["function address" if target_is_function else "variable address"].add(pair)
                elif not target_is_function:
                    found["read or update"].add(pair)
                    if kind == "write":
                        found["update marks"].add(pair)
    return found


def qel_refs(run):
    found = {kind: set() for kind in KINDS}
    for code, source, target, _ in run.facts.relations:
        if not target.startswith("V") or code in FRAME:
            continue
        pair = (run.qel_key(source), run.qel_key(target))
        if source.startswith("V"):
            if code in ("CIF", "UVA"):
                found["data addresses"].add(pair)
        elif code == "CIF":
            found["function address"].add(pair)
        elif code == "UVA":
            found["variable address"].add(pair)
        else:
            found["read or update"].add(pair)
            if code.startswith("U"):
                found["update marks"].add(pair)
    return found


# Classes of difference; those marked True are where the assembler text does
# not show GCC's view of the use (or GCC does not list what the text shows),
# and are left out of the figure "where the text shows the use".
CLASSES = {
    "hidden __PRETTY_FUNCTION__": True,
    "personality routine (.cfi_personality only)": True,
    "element reached through the address (address arithmetic)": True,
    "GCC counts an address, the text shows a load or store (atomic builtins)": True,
    "thread-local access through %fs:(%reg) after its @gottpoff load": True,
    "address of a function the unit does not define (text gives no @function)": True,
    "guard variable of a function static (not in GCC's references)": True,
    "the user's text does not name the symbol (a constant folded, an expansion)": True,
    "thread-local wrapper _ZTW (not in GCC's references)": True,
    "unclassified": False,
}


class Bodies:
    """The instruction lines of every function of every unit's oracle .s."""

    def __init__(self, run):
        self.run = run
        self.cache = {}

    def lines(self, user_key):
        unit_path, _, name = user_key.rpartition(":")
        for v in self.run.vectors:
            if unit_path and v["unit"] != unit_path:
                continue
            body = self.unit_bodies(v).get(name)
            if body is not None:
                return body
        return []

    def unit_bodies(self, vector):
        if vector["n"] in self.cache:
            return self.cache[vector["n"]]
        bodies, current = {}, None
        with open(self.run.path(vector, "s"), encoding="utf-8", errors="replace") as handle:
            for line in handle:
                text = line.strip()
                if text.startswith(".type") and text.endswith("@function"):
                    current = text[5:].split(",")[0].strip()
                    bodies.setdefault(current, [])
                elif current and text.startswith(".size") and text[5:].split(",")[0].strip() == current:
                    current = None
                elif current and (not text.startswith(".") or text.startswith(".loc")):
                    bodies[current].append(text)
        self.cache[vector["n"]] = bodies
        return bodies

    def forms(self, user_key, target_key):
        """How the target's symbol stands in the user's instructions."""
        name = target_key.rpartition(":")[2]
        token = re.compile(r'(?<![\w.])' + re.escape(name) + r'(\.\d+)?(?![\w$])')
        found = set()
        for text in self.lines(user_key):
            m = token.search(text)
            if not m:
                continue
            if "@gottpoff" in text or "@tpoff" in text or "@dtpoff" in text or "@ntpoff" in text:
                found.add("tls")
            elif text.startswith(("call", "jmp")):
                found.add("call")
            elif text.startswith("lea"):
                found.add("lea")
            elif m.start() > 0 and text[m.start() - 1] == "$":
                found.add("immediate")
            else:
                found.add("memory")
        return found


def classify(kind, side, pair, expected, found, bodies, run):
    user, target = pair
    other = found if side == "missing" else expected
    if "__PRETTY_FUNCTION__" in target:
        return "hidden __PRETTY_FUNCTION__"
    if target.endswith("_personality_v0"):
        return "personality routine (.cfi_personality only)"
    if user.rpartition(":")[2].startswith("_ZTW"):
        return "thread-local wrapper _ZTW (not in GCC's references)"
    if side == "extra" and target.rpartition(":")[2].startswith("_ZGV"):
        return "guard variable of a function static (not in GCC's references)"
    forms = bodies.forms(user, target)
    if side == "missing" and not forms and not user.rpartition(":")[2].startswith("_ZT"):
        return "the user's text does not name the symbol (a constant folded, an expansion)"
    if kind in ("function address", "variable address") and \
            pair in other["function address" if kind == "variable address" else "variable address"]:
        return "address of a function the unit does not define (text gives no @function)"
    gcc_reads = side == "missing" and kind in ("read or update", "update marks") or \
        side == "extra" and kind == "variable address"
    if gcc_reads and forms and forms <= {"immediate", "lea", "memory"} and forms & {"immediate", "lea"}:
        return "element reached through the address (address arithmetic)"
    if "tls" in forms and kind == "update marks":
        return "thread-local access through %fs:(%reg) after its @gottpoff load"
    gcc_addr = side == "missing" and kind == "variable address" or \
        side == "extra" and kind in ("read or update", "update marks")
    if gcc_addr and forms == {"memory"}:
        return "GCC counts an address, the text shows a load or store (atomic builtins)"
    return "unclassified"


def main(argv):
    out = argv[1]
    examples = int(argv[2]) if len(argv) > 2 else 8
    run = Run(out)
    expected, found = oracle_refs(run), qel_refs(run)
    name = os.path.basename(os.path.dirname(os.path.abspath(out)))
    print("-- references of %s: %d units" % (name, len(run.vectors)))
    with open(os.path.join(out, "refs-missing.txt"), "w") as miss, \
            open(os.path.join(out, "refs-extra.txt"), "w") as extra_file:
        shown, counts = [], {}
        bodies = Bodies(run)
        for kind in KINDS:
            missing, extra = ml.report(kind, expected[kind], found[kind], sys.stdout)
            left_out = {"missing": set(), "extra": set()}
            for side, pairs, handle in (("missing", missing, miss), ("extra", extra, extra_file)):
                for pair in pairs:
                    cls = classify(kind, side, pair, expected, found, bodies, run)
                    handle.write("%s\t%s\t%s\n" % (kind, cls, pair))
                    counts[(kind, side, cls)] = counts.get((kind, side, cls), 0) + 1
                    if CLASSES[cls]:
                        left_out[side].add(pair)
                    elif len([x for x in shown if x.startswith("  %-16s %s" % (kind, side))]) < examples:
                        shown.append("  %-16s %s %s" % (kind, side, pair))
            ml.report("  where the text shows the use", expected[kind] - left_out["missing"],
                      found[kind] - left_out["extra"], sys.stdout)
        print("classes of difference (kind, side, class: pairs):")
        for (kind, side, cls), n in sorted(counts.items()):
            print("  %-16s %-7s %5d  %s" % (kind, side, n, cls))
        print("\n".join(shown))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
