#!/usr/bin/env python3
"""elf_patch.py FILE machine VALUE | FILE size|offset SECTION VALUE

Patches a 32-bit little-endian ELF file in place: the e_machine field, or the
sh_size or sh_offset field of the named section, so that the reader meets an
unknown architecture, a corrupted section size or contents it cannot read."""
import struct
import sys


def section_offsets(data):
    shoff, = struct.unpack_from('<I', data, 0x20)
    shentsize, shnum, shstrndx = struct.unpack_from('<HHH', data, 0x2e)
    names_offset, = struct.unpack_from('<I', data, shoff + shstrndx * shentsize + 16)
    for i in range(shnum):
        header = shoff + i * shentsize
        name, = struct.unpack_from('<I', data, header)
        end = data.index(b'\0', names_offset + name)
        yield data[names_offset + name:end].decode(), header


def main():
    path, what = sys.argv[1], sys.argv[2]
    data = bytearray(open(path, 'rb').read())
    if what == 'machine':
        struct.pack_into('<H', data, 18, int(sys.argv[3], 0))
    else:
        field = {'offset': 16, 'size': 20}[what]
        headers = dict(section_offsets(data))
        struct.pack_into('<I', data, headers[sys.argv[3]] + field, int(sys.argv[4], 0))
    open(path, 'wb').write(data)


if __name__ == '__main__':
    main()
