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


def main(argv):
    out = argv[1]
    examples = int(argv[2]) if len(argv) > 2 else 8
    run = Run(out)
    expected, found = oracle_refs(run), qel_refs(run)
    name = os.path.basename(os.path.dirname(os.path.abspath(out)))
    print("-- references of %s: %d units" % (name, len(run.vectors)))
    with open(os.path.join(out, "refs-missing.txt"), "w") as miss, \
            open(os.path.join(out, "refs-extra.txt"), "w") as extra_file:
        shown = []
        for kind in KINDS:
            missing, extra = ml.report(kind, expected[kind], found[kind], sys.stdout)
            for pair in missing:
                miss.write("%s\t%s\n" % (kind, pair))
            for pair in extra:
                extra_file.write("%s\t%s\n" % (kind, pair))
            shown += ["  %-16s missing %s" % (kind, p) for p in missing[:examples]]
            shown += ["  %-16s extra   %s" % (kind, p) for p in extra[:examples]]
        print("\n".join(shown))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
