#!/usr/bin/env python3
"""elf_patch.py FILE machine VALUE | FILE size SECTION VALUE

Patches a 32-bit little-endian ELF file in place: the e_machine field, or the
sh_size field of the named section, so that the reader meets an unknown
architecture or a corrupted section size."""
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
        headers = dict(section_offsets(data))
        struct.pack_into('<I', data, headers[sys.argv[3]] + 20, int(sys.argv[4], 0))
    open(path, 'wb').write(data)


if __name__ == '__main__':
    main()
