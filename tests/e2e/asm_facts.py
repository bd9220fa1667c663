#!/usr/bin/env python3
"""Checks qel's facts of one compiled source against the machine's own tools.

asm_facts.py FACTS TRACE ASM NM READELF

FACTS is qel's standard output, TRACE its standard error (run with
--DEBUG_DWARF), ASM the assembler text it read, NM the output of `nm` on the
object assembled from that text, READELF `readelf --debug-dump=info` of it.
Prints one line per disagreement and exits 1 when there is any.
"""
import re
import sys

facts_path, trace_path, asm_path, nm_path, readelf_path = sys.argv[1:6]
problems = []

# ---- The fact base: instance codes and records by identifier ----
codes = {}
records = {}
with open(facts_path, encoding="utf-8", errors="replace") as facts:
    for line in facts:
        m = re.match(r"\$INSTANCE ([FV]\S+) (\S+)$", line)
        if m:
            codes[m.group(1)] = m.group(2)
            continue
        m = re.match(r"([FV]0x[0-9a-f]+|[FV]\(nil\)|[FV][0-9a-f]+) \{(.*)\}$", line)
        if m:
            records[m.group(1)] = m.group(2)


def attribute(record, name):
    m = re.search(name + r'="([^"]*)"', record)
    return m.group(1) if m else None


by_name = {}
for ident, record in records.items():
    name = attribute(record, "mangle") or attribute(record, "label")
    if name is None or ident not in codes:
        continue
    by_name.setdefault((ident[0], name), []).append((codes[ident], record))

# ---- The assembler text: .file names and each function's first .loc ----
file_names = {}
first_loc = {}
aliases = []
current = None
with open(asm_path, encoding="utf-8", errors="replace") as asm:
    for line in asm:
        words = line.split()
        if not words:
            continue
        if words[0] == ".file" and len(words) == 3 and words[1].isdigit():
            file_names[words[1]] = words[2].strip('"')
        elif words[0] == ".type" and len(words) == 3 and words[2] == "@function":
            current = words[1].rstrip(",")
        elif words[0] == ".size" and current and words[1].rstrip(",") == current:
            current = None
        elif words[0] == ".loc" and current and current not in first_loc:
            first_loc[current] = (file_names.get(words[1]), int(words[2]))
        elif words[0] == ".set" and len(words) == 2 and words[1].count(",") == 1:
            aliases.append(words[1].split(","))
# An alias made by .set is another name of its target: nm lists it, the fact
# base has the target only.
alias_target = dict(aliases)

# ---- nm: the class code that each binding implies ----
# A vtable entry makes its function VF, whatever its binding.
function_codes = {"T": {"GF", "VF"}, "t": {"LF", "VF"}, "W": {"GF", "VF"}}


def variable_codes(letter, name):
    function_static = name.startswith("_ZZ") or "." in name
    if function_static:
        return {"FV"}
    if letter in "BD":
        return {"GV"}
    if letter in "bd":
        return {"SV"}
    if name.startswith(("_ZTV", "_ZTC")):
        return {"TV"}
    if name.startswith("_ZTI"):
        return {"TI"}
    if name.startswith("_ZTS"):
        return {"TN"}
    return {"WV"}


checked = {"F": 0, "V": 0}
placed = 0
with open(nm_path) as nm:
    for line in nm:
        parts = line.split()
        if len(parts) != 3:
            continue
        letter, name = parts[1], parts[2]
        if letter in function_codes:
            kind, expected = "F", function_codes[letter]
            if name.startswith(("_ZTh", "_ZTv", "_ZTc")):
                expected = {"TH"}
        elif letter in "BbDdVu":
            kind, expected = "V", variable_codes(letter, name)
        else:
            continue
        checked[kind] += 1
        name = alias_target.get(name, name)
        lookup = name.split(".")[0] if kind == "V" and "." in name else name
        found = by_name.get((kind, lookup), [])
        found_codes = {code for code, _ in found}
        if not found_codes & expected:
            problems.append("%s %s (nm %s): found %s, expected %s" %
                            (kind, name, letter, sorted(found_codes) or "nothing", sorted(expected)))
            continue
        if kind == "F" and name in first_loc:
            placed += 1
            loc_file, loc_line = first_loc[name]
            for code, record in found:
                file_attr = attribute(record, "file")
                m = re.search(r"lineno=(\d+)", record)
                line_attr = int(m.group(1)) if m else None
                if line_attr != loc_line or not file_attr or not (
                        file_attr == "." or file_attr.endswith("/" + loc_file.split("/")[-1])):
                    problems.append("F %s: file %s line %s, first .loc gives %s line %d" %
                                    (name, file_attr, line_attr, loc_file, loc_line))

# ---- The DWARF trace against readelf: offset, depth and tag of every DIE ----
trace_dies = []
with open(trace_path, encoding="utf-8", errors="replace") as trace:
    for line in trace:
        m = re.match(r"^( *)(\d+): (\w+)", line)
        if m and len(m.group(1)) % 2 == 0:
            trace_dies.append((len(m.group(1)) // 2, int(m.group(2)), m.group(3)))
# readelf shortens two DWARF 3 tag names; the trace shows GNU tags by number.
readelf_tags = {"template_type_param": "template_type_parameter",
                "template_value_param": "template_value_parameter",
                "GNU_template_parameter_pack": "0x00004107",
                "GNU_formal_parameter_pack": "0x00004108"}
readelf_dies = []
with open(readelf_path) as readelf:
    units = 0
    for line in readelf:
        if "Compilation Unit @" in line:
            units += 1
        m = re.match(r"\s*<(\d+)><([0-9a-f]+)>: Abbrev Number: (\d+)(?: \(DW_TAG_(\w+)\))?", line)
        if m and units == 1 and m.group(3) != "0":
            readelf_dies.append((int(m.group(1)), int(m.group(2), 16),
                                 readelf_tags.get(m.group(4), m.group(4))))
if not readelf_dies:
    problems.append("readelf shows no DIE")
if trace_dies != readelf_dies:
    for i, (ours, theirs) in enumerate(zip(trace_dies, readelf_dies)):
        if ours != theirs:
            problems.append("DIE %d: trace %s, readelf %s" % (i, ours, theirs))
            break
    else:
        problems.append("DIE count: trace %d, readelf %d" % (len(trace_dies), len(readelf_dies)))

with open(trace_path, encoding="utf-8", errors="replace") as trace:
    for line in trace:
        if "information not found" in line:
            problems.append("message: " + line.strip())
        if re.search(r" strp \d+NULL\)", line):
            problems.append("string without text: " + line.strip()[:120])

for problem in problems:
    print(problem)
print("%d functions (%d placed by their first .loc), %d variables, %d DIEs checked, %d problems" %
      (checked["F"], placed, checked["V"], len(readelf_dies), len(problems)))
sys.exit(1 if problems else 0)
