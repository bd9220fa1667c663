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
- where that relocation is PC-relative and against a section symbol, qelo
  names the place it reaches instead: the symbol's section at the addend
  (REL: the stored field) plus the distance from the field to the
  instruction's end, which is objdump's disassembled target less the field;
  accepted only when qelo's text gives that address, named by a symbol of
  that section (objdump -t) at the right distance, or by the section itself;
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
ADDRESS_REF = re.compile(r'\b([0-9a-f]+) <([^<>]*)>([+-]0x[0-9a-f]+)?')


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


def member_lines(tool, path):
    """(file, line) for each line of objdump's output with option tool that
    is not the header of the file (an archive member or path) it belongs to."""
    member = path
    for line in run(['objdump', tool, path]):
        m = re.match(r'^(.*):\s+file format ', line)
        if m:
            member = m.group(1)
        else:
            yield member, line


def relocations(path):
    """(file, section) -> [(offset, type, symbol, addend)] from objdump -r;
    the addend is None where the entry shows none."""
    relocs = {}
    section = None
    for member, line in member_lines('-r', path):
        m = re.match(r'^RELOCATION RECORDS FOR \[(.*)\]:$', line)
        if m:
            section = m.group(1)
            continue
        m = re.match(r'^([0-9a-f]+) +(\S+) +(\S+)$', line)
        if m and section:
            symbol, addend = DISTANCE.match(m.group(3)).groups()
            relocs.setdefault((member, section), []).append(
                (int(m.group(1), 16), m.group(2), plain_name(symbol), int(addend, 16) if addend else None))
    return relocs


def symbol_tables(path):
    """file -> (section name -> size, symbol name -> [(section, value)]) from
    objdump -t and objdump -h."""
    tables = {}
    for member, line in member_lines('-t', path):
        m = re.match(r'^([0-9a-f]+) (.{7}) (\S+)\t[0-9a-f]+ (?:\.\w+ )?(\S+)$', line)
        if m:
            sections, symbols = tables.setdefault(member, ({}, {}))
            if 'd' in m.group(2):
                sections.setdefault(m.group(4), 0)
            else:
                symbols.setdefault(m.group(4), []).append((m.group(3), int(m.group(1), 16)))
    for member, line in member_lines('-h', path):
        m = re.match(r'^ *\d+ (\S+) +([0-9a-f]+) ', line)
        if m and member in tables and m.group(1) in tables[member][0]:
            tables[member][0][m.group(1)] = int(m.group(2), 16)
    return tables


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
    for offset, _, symbol, _ in relocs.get(ours[3], []):
        if address <= offset < address + nbytes and ('<%s>' % symbol) in rest:
            return True
    return False


def signed32(hexbytes):
    value = int(''.join(reversed(hexbytes)), 16)
    return value - (1 << 32) if value & (1 << 31) else value


def same_address(a, b):
    """Addresses compared in the width of a 32-bit object."""
    return (a - b) % (1 << 32) == 0


def names_place(text, place, section, size, symbols):
    """True when an address reference of text is place, named by a symbol of
    section at the distance it shows, or by section itself. A place outside
    the section names nothing of it: objdump's own form is expected there."""
    if not 0 <= place < size:
        return False
    for m in ADDRESS_REF.finditer(text):
        distance = int(m.group(3), 16) if m.group(3) else 0
        if not same_address(int(m.group(1), 16), place):
            continue
        if m.group(2) == section and same_address(distance, place):
            return True
        if any(s == section and same_address(value + distance, place) for s, value in symbols.get(m.group(2), [])):
            return True
    return False


def instruction_bytes(record, following):
    """The bytes of the instruction of a line record, with those of the
    continuation line that follows it."""
    nbytes = record[1].split(' ', 1)[1].split('\t', 1)[0].split()
    if following and following[0] == 'line' and '\t' not in following[1]:
        nbytes += following[1].split()[1:]
    return nbytes


def section_target_named(ours, following, theirs, relocs, tables):
    """True when a PC-relative relocation against a section symbol lies in
    the instruction of this line and qelo's line names the place it reaches."""
    address, rest = ours[1].split(' ', 1)
    address = int(address, 16)
    nbytes = instruction_bytes(ours, following)
    targets = ADDRESS_REF.findall(theirs[1].split('\t', 1)[-1])
    sections, symbols = tables.get(ours[3][0], ({}, {}))
    if not targets:
        return False
    disassembled = int(targets[-1][0], 16)
    for offset, kind, symbol, addend in relocs.get(ours[3], []):
        field = nbytes[offset - address:offset - address + 4] if offset >= address else []
        if len(field) != 4 or symbol not in sections or not re.search(r'_(PC|PLT)32$', kind):
            continue
        stored = signed32(field)
        place = (stored if addend is None else addend) + disassembled - stored - offset
        if names_place(rest, place, symbol, sections[symbol], symbols):
            return True
    return False


def compare(qelo, path, shown):
    ours = parse_qelo(run([qelo, path])).records
    theirs = parse_objdump(run(['objdump', '-d', '-l', path])).records
    relocs = relocations(path)
    slots = dynamic_relocations(path)
    tables = symbol_tables(path)
    named = 0
    reached = 0
    slot = 0
    differences = []
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if a[:3] == b[:3]:
            continue
        if a[0] == b[0] == 'line' and a[2] == b[2] and reloc_named(a, relocs):
            named += 1
            continue
        following = ours[i + 1] if i + 1 < len(ours) else None
        if a[0] == b[0] == 'line' and a[2] == b[2] and section_target_named(a, following, b, relocs, tables):
            reached += 1
            continue
        if a[0] == b[0] == 'line' and a[2] == b[2] and slot_named(a, b, slots):
            slot += 1
            continue
        differences.append((a, b))
    if len(ours) != len(theirs):
        differences.append((('count', str(len(ours))), ('count', str(len(theirs)))))
    print('%s: %d records compared, %d differences, %d relocation-named operands, '
          '%d section-relocation targets, %d GOT-slot names'
          % (path, min(len(ours), len(theirs)), len(differences), named, reached, slot))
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
