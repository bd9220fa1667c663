#!/usr/bin/env python3
"""qelo_compare.py QELO FILE...: compares the report lines of qelo with the
listing of objdump -d -l for each FILE, line by line.

Only what the two formats name differently is normalised: the header lines
(File/Format/Archive against "file format"/"In archive"; Core and End of
report lines have no counterpart), the colon after the section title,
address padding, "<sym>+0x4" and "{sec}" against "<sym+0x4>"
and "<sec>", version suffixes of symbol names, and the placement of source
lines (compared as the file and line in effect at each listed instruction).
Instruction bytes and text, block headers, skip lines and the source/line
state must agree.

Two kinds of difference are expected and counted apart:
- in a relocatable object qelo names the target of an instruction that
  carries a relocation by the relocation's symbol, which objdump -d does not;
  accepted only when a relocation lies within the instruction's bytes and
  qelo's text names that relocation's symbol;
- in a linked file objdump names a GOT slot in an operand's comment after
  the dynamic relocation of that slot, which is no symbol of the file's
  tables; accepted only when the two lines agree up to that name and
  objdump's name is the symbol of a dynamic relocation at that address.

Prints one summary line per file and the first differences; exits 1 when any
difference is not of the accepted kind.
"""
import re
import subprocess
import sys

SYMREF = re.compile(r'<([^<>]*)>((?:[+-]0x[0-9a-f]+)?)|\{([^{}]*)\}')
DISTANCE = re.compile(r'^(.*?)([+-]0x[0-9a-f]+)?$')


def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True, errors='replace').stdout.splitlines()


def plain_name(name):
    return name.split('@', 1)[0]


def norm_refs(text):
    """Every symbol reference as <name>+0xN, without version suffixes."""
    def one(m):
        if m.group(3) is not None:  # qelo's section form {sec+0xN}
            inner, distance = DISTANCE.match(m.group(3)).groups()
        elif m.group(2):  # qelo's form <name>+0xN
            inner, distance = m.group(1), m.group(2)
        else:  # objdump's form <name+0xN>
            inner, distance = DISTANCE.match(m.group(1)).groups()
        return '<%s>%s' % (plain_name(inner), distance or '')
    return SYMREF.sub(one, text)


class Listing:
    def __init__(self):
        self.records = []  # (kind, text, state, context)
        self.state = None
        self.context = [None, None]  # file, section

    def add(self, kind, text, with_state=False):
        self.records.append((kind, text, self.state if with_state else None, tuple(self.context)))


def parse_qelo(lines):
    out = Listing()
    source = None
    for line in lines:
        if line == '':
            continue
        m = re.match(r'^([0-9a-f]{8}|[0-9a-f]{16}) (.*):$', line)
        if m and (m.group(2).startswith('<') or m.group(2).startswith('{')):
            out.add('header', '%x %s' % (int(m.group(1), 16), norm_refs(m.group(2))))
            continue
        m = re.match(r'^([0-9a-f]{8}|[0-9a-f]{16}):\t(.*)$', line)
        if m:
            out.add('line', '%x %s' % (int(m.group(1), 16), norm_refs(m.group(2))), True)
        elif line == '\t...':
            out.add('skip', line)
        elif line.startswith('Source '):
            source = line[7:]
        elif line.startswith('Line '):
            out.state = (source, int(line[5:]))
        elif line.startswith('File '):
            out.context = [line[5:], None]
            out.state = None
            out.add('file', line[5:])
        elif line.startswith('Format '):
            out.add('format', line[7:])
        elif line.startswith('Archive '):
            out.add('archive', line[8:])
        elif line.startswith('Disassembly of section '):
            out.context[1] = line[23:]
            out.add('section', line[23:])
        elif line == 'End of report' or line.startswith('Core '):
            pass  # objdump has no line of its own for these
        else:
            out.add('other', line)
    return out


def parse_objdump(lines):
    out = Listing()
    for line in lines:
        if line == '':
            continue
        m = re.match(r'^([0-9a-f]+) <(.*)>:$', line)
        if m:
            out.add('header', '%x %s' % (int(m.group(1), 16), norm_refs('<%s>' % m.group(2))))
            continue
        m = re.match(r'^ *([0-9a-f]+):\t(.*)$', line)
        if m:
            out.add('line', '%x %s' % (int(m.group(1), 16), norm_refs(m.group(2))), True)
            continue
        if line == '\t...':
            out.add('skip', line)
            continue
        m = re.match(r'^(.*):\s+file format (.*)$', line)
        if m:
            out.context = [m.group(1), None]
            out.state = None
            out.add('file', m.group(1))
            out.add('format', m.group(2))
            continue
        m = re.match(r'^In archive (.*):$', line)
        if m:
            out.add('archive', m.group(1))
            continue
        m = re.match(r'^Disassembly of section (.*):$', line)
        if m:
            out.context[1] = m.group(1)
            out.add('section', m.group(1))
            continue
        if line.endswith('():'):
            continue  # function names are not part of the report
        m = re.match(r'^(.*):(\d+)(?: \(discriminator \d+\))?$', line)
        if m:
            if int(m.group(2)) != 0:
                out.state = (m.group(1), int(m.group(2)))
            continue
        out.add('other', line)
    return out


def relocations(path):
    """(file, section) -> [(offset, symbol)] from objdump -r."""
    relocs = {}
    member = path
    section = None
    for line in run(['objdump', '-r', path]):
        m = re.match(r'^(.*):\s+file format ', line)
        if m:
            member = m.group(1)
            continue
        m = re.match(r'^RELOCATION RECORDS FOR \[(.*)\]:$', line)
        if m:
            section = m.group(1)
            continue
        m = re.match(r'^([0-9a-f]+) +(\S+) +(\S+)$', line)
        if m and section:
            symbol = DISTANCE.match(m.group(3)).group(1)
            relocs.setdefault((member, section), []).append((int(m.group(1), 16), plain_name(symbol)))
    return relocs


def dynamic_relocations(path):
    """address -> symbol from objdump -R."""
    slots = {}
    for line in run(['objdump', '-R', path]):
        m = re.match(r'^([0-9a-f]+) +(\S+) +(\S+)$', line)
        if m:
            slots[int(m.group(1), 16)] = plain_name(DISTANCE.match(m.group(3)).group(1))
    return slots


def slot_named(ours, theirs, slots):
    """True when the lines differ only in objdump's GOT-slot name."""
    m = re.match(r'^(.* ([0-9a-f]+)) <([^<>]*)>$', theirs[1])
    if not m or not ours[1].startswith(m.group(1) + ' <'):
        return False
    return slots.get(int(m.group(2), 16)) == m.group(3)


def reloc_named(ours, relocs):
    """True when a relocation lies in the instruction of this line and the
    line names its symbol."""
    address, rest = ours[1].split(' ', 1)
    address = int(address, 16)
    nbytes = len(rest.split('\t', 1)[0].split())
    for offset, symbol in relocs.get(ours[3], []):
        if address <= offset < address + nbytes and ('<%s>' % symbol) in rest:
            return True
    return False


def compare(qelo, path, shown):
    ours = parse_qelo(run([qelo, path])).records
    theirs = parse_objdump(run(['objdump', '-d', '-l', path])).records
    relocs = relocations(path)
    slots = dynamic_relocations(path)
    named = 0
    slot = 0
    differences = []
    for a, b in zip(ours, theirs):
        if a[:3] == b[:3]:
            continue
        if a[0] == b[0] == 'line' and a[2] == b[2] and reloc_named(a, relocs):
            named += 1
            continue
        if a[0] == b[0] == 'line' and a[2] == b[2] and slot_named(a, b, slots):
            slot += 1
            continue
        differences.append((a, b))
    if len(ours) != len(theirs):
        differences.append((('count', str(len(ours))), ('count', str(len(theirs)))))
    print('%s: %d records compared, %d differences, %d relocation-named operands, '
          '%d GOT-slot names' % (path, min(len(ours), len(theirs)), len(differences), named, slot))
    for a, b in differences[:shown]:
        print('  qelo:    %s' % (a,))
        print('  objdump: %s' % (b,))
    return len(differences)


def main():
    qelo = sys.argv[1]
    total = sum(compare(qelo, path, 10) for path in sys.argv[2:])
    sys.exit(1 if total else 0)


if __name__ == '__main__':
    main()
