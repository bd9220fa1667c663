#!/usr/bin/env python3
"""The calls that qel takes from a 32-bit x86 archive through the object-file
reader, against the call lines of `objdump -dr` on the same archive.

measure_archive_calls.py QEL [ARCHIVE] (default /usr/lib32/libc.a)

Runs `QEL --QEL_IGNORE= ARCHIVE` and `objdump -drt ARCHIVE`. The caller of an
objdump call line is the symbol header above it; the callee is the symbol of
the relocation inside the call instruction, and for a relocation against a
section symbol the symbol of that section at the call's target (the stored
field plus the distance from the field to the instruction's end; any symbol
at the nearest address at or below it counts); without a relocation, the
name between its angle brackets. Calls through a register or memory are left
out on both sides; each call is paired once.

Prints the calls of each side, those paired, recall and precision, and the
most frequent calls that each side has alone.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'e2e'))
import report_facts as rf  # noqa: E402


def main():
    qel = sys.argv[1]
    archive = sys.argv[2] if len(sys.argv) > 2 else '/usr/lib32/libc.a'
    with tempfile.TemporaryDirectory() as work:
        facts_path = os.path.join(work, 'facts.ta')
        listing_path = os.path.join(work, 'objdump.txt')
        with open(facts_path, 'w') as facts:
            subprocess.run([qel, '--QEL_IGNORE=', archive], stdout=facts, stderr=subprocess.DEVNULL, check=False)
        with open(listing_path, 'w') as listing:
            subprocess.run(['objdump', '-drt', archive], stdout=listing, stderr=subprocess.DEVNULL, check=True)
        ours = rf.Facts(facts_path).calls()
        theirs = rf.objdump_calls(listing_path)
    paired, missing, extra = rf.match_calls(ours, theirs)
    total = sum(ours.values())
    print('%s: objdump %d calls, qel %d calls, paired %d' % (archive, len(theirs), total, paired))
    print('recall %.4f%%, precision %.4f%%' % (100.0 * paired / max(len(theirs), 1), 100.0 * paired / max(total, 1)))
    for what, counter in (('objdump only', missing), ('qel only', extra)):
        for (caller, callee), n in counter.most_common(10):
            print('  %s: %s -> %s x%d' % (what, caller, callee, n))


if __name__ == '__main__':
    main()
