#!/usr/bin/env python3
"""Replays qel's compile vectors with GCC's own call graph and symbol dumps.

measure_oracle.py COMMANDS OUT [JOBS]
measure_oracle.py --script COMMANDS ECHO


COMMANDS is the qel input of the run (for the directory of each line), OUT
the run's directory holding qel.err, where QEL_SILENT=no echoed every compile
vector as "%4d: WORD WORD ... " with the number of its input line. Writes
OUT/vectors.json (number, directory, unit, words) and, per compile N that
makes assembler text, OUT/oracle/N.s, N.ci, N.000i.cgraph and
N.NNNt.optimized from the same vector at -O0 with -fcallgraph-info=su,
-fdump-ipa-cgraph and -fdump-tree-optimized-lineno.
With --script, prints a shell script that replays the echoed vectors of the
file ECHO unchanged, each in its directory (the compiles alone).
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure_lib import args_words  # noqa: E402

ECHO = re.compile(r'^ *(\d+): (.*?) ?$')


def vectors(commands_path, err_path):
    directories = []
    with open(commands_path) as handle:
        for line in handle:
            words = args_words("args=(" + line.strip().replace('" "', '", "') + ")")
            directories.append(words[0] if words else "")
    found = []
    with open(err_path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            m = ECHO.match(line.rstrip("\n"))
            if not m:
                continue
            lineno, words = int(m.group(1)), m.group(2).split()
            if not words or not words[0].startswith("/") or lineno > len(directories):
                continue
            directory = directories[lineno - 1]
            unit = os.path.normpath(os.path.join(directory, words[-1]))
            found.append({"n": len(found), "dir": directory, "unit": unit, "words": words})
    return found


def oracle(out, vector):
    words, n = list(vector["words"]), vector["n"]
    if "-S" not in words:
        return None
    at = words.index("-o")
    words[at + 1] = os.path.join(out, "oracle", "%d.s" % n)
    words += ["-O0", "-fno-pie", "-fcallgraph-info=su", "-fdump-ipa-cgraph", "-fdump-tree-optimized-lineno",
              "-dumpdir", os.path.join(out, "oracle") + "/", "-dumpbase", str(n)]
    done = subprocess.run(words, cwd=vector["dir"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode:
        return "oracle compile %d failed: %s" % (n, done.stderr.decode(errors="replace")[:300])
    return None


def main(argv):
    if argv[1] == "--script":
        for v in vectors(argv[2], argv[3]):
            print("cd %s && %s" % (shlex.quote(v["dir"]), " ".join(shlex.quote(w) for w in v["words"])))
        return 0
    commands_path, out = argv[1], argv[2]
    jobs = int(argv[3]) if len(argv) > 3 else 4
    found = vectors(commands_path, os.path.join(out, "qel.err"))
    with open(os.path.join(out, "vectors.json"), "w") as handle:
        json.dump(found, handle, indent=0)
    os.makedirs(os.path.join(out, "oracle"), exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for problem in pool.map(lambda v: oracle(out, v), found):
            if problem:
                print(problem, file=sys.stderr)
    print("oracle: %d compile vectors replayed" % len(found))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
