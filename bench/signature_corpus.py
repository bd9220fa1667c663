#!/usr/bin/env python3
"""Builds the objects of real C++ code bases the way qel compiles them and
lists the mangled names they define, for check_signature.py and
bench_signature.

For every entry of each compile_commands.json whose source lies under the
code base's own directory, the compiler is run with the options that qel
keeps (macros, include paths, -std=, -f options but position-independent
code and link-time optimisation, -m32/-m64, -pthread and the like) and the
options qel adds, with -c in place of -S; then nm --defined-only lists the
symbols of the object.

usage: signature_corpus.py OUT_DIR SOURCE_DIR:COMPILE_COMMANDS.json...
Writes OUT_DIR/names (one "_Z" name a line, sorted, unique) and prints the
counts of objects and names per code base."""

import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ADDED = ["-gdwarf-3", "-gstrict-dwarf", "-femit-class-debug-always", "-fno-pie"]
DROPPED_F = {"-fpic", "-fPIC", "-fpie", "-fPIE"}
# Options that take the next word as their value, kept with it.
KEEP_VALUE = {"-D", "-I", "-U", "-isystem", "-include", "-imacros", "-idirafter", "-iquote", "-x"}
JOBS = 6


def kept_options(words):
    """The words of a compile command that qel passes on to the compiler."""
    kept, i = [], 1
    while i < len(words):
        word = words[i]
        if word in KEEP_VALUE and i + 1 < len(words):
            kept += [word, words[i + 1]]
            i += 2
            continue
        if word == "-o":
            i += 2
            continue
        if word[:2] in ("-D", "-I", "-U") or word.startswith("-std") or word in ("-m32", "-m64"):
            kept.append(word)
        elif word.startswith("-f") and word not in DROPPED_F and not word.startswith("-flto"):
            kept.append(word)
        elif word.startswith(("-p", "-i")) and word != "-print":
            kept.append(word)
        i += 1
    return kept


def compile_one(job):
    entry, obj = job
    words = entry.get("arguments") or shlex.split(entry["command"])
    source = os.path.join(entry["directory"], entry["file"])
    options = [w for w in kept_options(words) if w != source and w != entry["file"]]
    command = ["g++"] + ADDED + options + ["-c", "-o", obj, source]
    result = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    if result.returncode != 0:
        sys.stderr.write("compile failed: %s\n%s" % (source, result.stderr[-2000:]))
        return None
    return obj


def defined_names(obj):
    out = subprocess.run(["nm", "--defined-only", obj], capture_output=True, text=True, check=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.split() and line.split()[-1].startswith("_Z")}


def main():
    out_dir = os.path.abspath(sys.argv[1])
    os.makedirs(out_dir, exist_ok=True)
    everything = set()
    for codebase in sys.argv[2:]:
        source_dir, commands = codebase.split(":", 1)
        source_dir = os.path.realpath(source_dir)
        entries = [e for e in json.load(open(commands))
                   if os.path.realpath(os.path.join(e["directory"], e["file"])).startswith(source_dir + "/")]
        base = os.path.basename(source_dir)
        obj_dir = os.path.join(out_dir, base)
        os.makedirs(obj_dir, exist_ok=True)
        jobs = [(e, os.path.join(obj_dir, "%03d_%s.o" % (n, os.path.basename(e["file"]))))
                for n, e in enumerate(entries)]
        with ThreadPoolExecutor(JOBS) as pool:
            objects = [o for o in pool.map(compile_one, jobs) if o]
        names = set()
        for obj in objects:
            names |= defined_names(obj)
        print("%s: %d of %d sources compiled, %d names" % (base, len(objects), len(entries), len(names)))
        with open(os.path.join(out_dir, base + ".names"), "w") as f:
            f.write("".join(n + "\n" for n in sorted(names)))
        everything |= names
    with open(os.path.join(out_dir, "names"), "w") as f:
        f.write("".join(n + "\n" for n in sorted(everything)))
    print("all: %d names" % len(everything))
    return 0


if __name__ == "__main__":
    sys.exit(main())
