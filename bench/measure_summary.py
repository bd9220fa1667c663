#!/usr/bin/env python3
"""The table of the figures that measure_all.sh gathered in LOGS.

measure_summary.py LOGS

One row per code base (NAME.run.txt, NAME.schema.txt): direct calls, the
virtual calls of the cgraph dump (pairs) and of the optimized dump (sites
with their line), function addresses where the text shows the use, frame
uses as recall/precision in percent; the FA and CIF counts and the vtable
slots written as uses of the address variable "&__cxa_pure_virtual"; the pairs of an
undefined function's address that qel writes as a variable's (GCC's
function address missing / qel's variable address extra); the faults
against the document's own schema per QEL_IGNORE value. Then the speed
ratios of bench-zstd.txt.
"""
import glob
import os
import re
import sys

FIGURE = re.compile(r'^(\s*\S.*?)\s+oracle\s+(\d+)\s+qel\s+(\d+)\s+recall\s+([\d.]+)%\s+precision\s+([\d.]+)%')
COLUMNS = (("direct", "calls", "direct calls (caller, callee)"),
           ("virt pairs", "calls", "virtual calls (caller, method)"),
           ("virt sites", "virtual-call", "virtual-call sites (with line)"),
           ("fn addr shown", "references", "function address/shown"),
           ("frames", "parameters", "frame uses (function, variable)"))


def run_figures(path):
    figures, section, last = {}, "", ""
    with open(path, errors="replace") as handle:
        for line in handle:
            if line.startswith("-- "):
                section = line.split()[1]
                continue
            m = re.match(r'^\s+(function address missing|variable address extra)\s+(\d+)\s+address of a function the '
                         r'unit does not define', line)
            if m:
                figures[m.group(1)] = m.group(2)
            if line.startswith("addresses:"):
                figures["addresses"] = re.findall(r'(FA|CIF) \w+ (\d+)', line) + \
                    re.findall(r'(pure)_virtual (\d+)', line)
            m = FIGURE.match(line.rstrip("\n"))
            if not m:
                continue
            title = m.group(1).strip()
            if title == "where the text shows the use":
                title = last + "/shown"
            else:
                last = title
            figures.setdefault((section, title), m.groups()[1:])
    return figures


def schema_faults(path):
    found, current = [], None
    if not os.path.exists(path):
        return "-"
    with open(path, errors="replace") as handle:
        for line in handle:
            m = re.match(r'^\S+ QEL_IGNORE=(\S*): (.*)$', line)
            if m:
                current = [m.group(1), "ok" if m.group(2).startswith("matches") else ""]
                found.append(current)
            elif current is not None and line.strip():
                count, text = line.strip().split(None, 1)
                text = re.sub(r'^(relation code|instance class) (\S+) is not declared$', r'\2', text)
                current[1] += ("%s %s" % (text, count)) if not current[1] else (", %s %s" % (text, count))
    if not found:
        return "not checked: see " + os.path.basename(path)
    return "; ".join("%s: %s" % (ignore or "''", text) for ignore, text in found)


def main(argv):
    logs = argv[1]
    header = "%-10s" % "code base" + "".join(" %-21s" % title for title, _, _ in COLUMNS) + " %-14s %s"
    print(header % ("FA/CIF/pure", "fn-as-var schema faults (QEL_IGNORE)"))
    print("%-10s" % "" + " %-21s" % "recall/precision %" * len(COLUMNS))
    for path in sorted(glob.glob(os.path.join(logs, "*.run.txt"))):
        name = os.path.basename(path)[:-len(".run.txt")]
        figures = run_figures(path)
        row = "%-10s" % name
        for _, section, title in COLUMNS:
            value = figures.get((section, title))
            row += " %-21s" % ("%s/%s (%s)" % (value[2], value[3], value[0]) if value else "-")
        addresses = dict(figures.get("addresses", []))
        row += " %-14s" % "/".join(addresses.get(k, "?") for k in ("FA", "CIF", "pure"))
        row += " %-9s" % ("%s/%s" % (figures.get("function address missing", 0),
                                     figures.get("variable address extra", 0)))
        row += " " + schema_faults(os.path.join(logs, name + ".schema.txt"))
        print(row)
    bench = os.path.join(logs, "bench-zstd.txt")
    if os.path.exists(bench):
        with open(bench, errors="replace") as handle:
            for line in handle:
                if line.startswith(("median", "ratio", "perf split")):
                    print("zstd speed: " + line.strip())
    print("(oracle count in parentheses)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
