// TEST HELPER ONLY: writes small DWARF 3 sections as GCC's assembler text
// would hold them, from a tree of entries described in the test, with the
// entry offsets computed here so that references can name entries. Each
// entry gets an abbreviation of its own.
#ifndef QEL_TESTS_DWARF_BUILDER_H
#define QEL_TESTS_DWARF_BUILDER_H

#include "dwarf.h"

#include <stdio.h>

#include <string>
#include <vector>

// Collects a tree of debug entries and renders it as assembler text. Entries are named by their
// index in one vector: the constructor makes entry 0 the root, add returns the index of a new
// child, and the attribute methods take such an index and return it. Rendering walks the tree
// twice, first to give every entry its offset and then to write it, because a reference may point
// to an entry that comes later. The sizes counted in the first walk must therefore match the bytes
// written in the second.
struct builder_attrT {
  dw_atE name;
  dw_formE form;
  std::string text;            // string, strp label or addr label
  uint64_t number;             // data and flag values
  // Index into m_dies, or -1 for the other forms.
  int target;                  // referenced entry, for ref4
  std::vector<uint8_t> block;  // block1 bytes
};

struct builder_dieT {
  dw_tagE tag;
  std::vector<builder_attrT> attributes;
  std::vector<int> children;
  // Bytes from the start of the unit, header included; 0 until place fills it in.
  unsigned offset;
};

class Cdwarf_builder {
 public:
  // Grows with add, which may move the entries, so hold an index across calls and not a reference.
  std::vector<builder_dieT> m_dies;
  std::vector<std::string> m_strings;  // .debug_str, labelled .LASF<n>
  int m_address_size = 8;

  Cdwarf_builder() { m_dies.push_back({DW_TAG_compile_unit, {}, {}, 0}); }

  // The parent must already exist, and its children are written in the order they were added.
  int add(int parent, dw_tagE tag) {
    m_dies.push_back({tag, {}, {}, 0});
    m_dies[parent].children.push_back((int)m_dies.size() - 1);
    return (int)m_dies.size() - 1;
  }
  int string(int die, dw_atE name, const std::string &text) {
    m_dies[die].attributes.push_back({name, DW_FORM_string, text, 0, -1, {}});
    return die;
  }
  // Equal texts are not merged: each call adds a string, and its label number is its position in
  // m_strings, which text repeats when it writes the labels.
  int strp(int die, dw_atE name, const std::string &text) {
    m_strings.push_back(text);
    std::string label = ".LASF" + std::to_string(m_strings.size() - 1);
    m_dies[die].attributes.push_back({name, DW_FORM_strp, label, 0, -1, {}});
    return die;
  }
  int data(int die, dw_atE name, dw_formE form, uint64_t number) {
    m_dies[die].attributes.push_back({name, form, "", number, -1, {}});
    return die;
  }
  int ref(int die, dw_atE name, int target) {
    m_dies[die].attributes.push_back({name, DW_FORM_ref4, "", 0, target, {}});
    return die;
  }
  int block(int die, dw_atE name, const std::vector<uint8_t> &bytes) {
    m_dies[die].attributes.push_back({name, DW_FORM_block1, "", 0, -1, bytes});
    return die;
  }
  int addr(int die, dw_atE name, const std::string &label) {
    m_dies[die].attributes.push_back({name, DW_FORM_addr, label, 0, -1, {}});
    return die;
  }
  // A location of one DW_OP_fbreg.
  int fbreg(int die, int offset) {
    // The operand is a signed LEB128 number, seven bits a byte, lowest first.
    std::vector<uint8_t> bytes = {DW_OP_fbreg};
    int64_t value = offset;
    for (bool more = true; more;) {
      uint8_t byte = value & 0x7f;
      value >>= 7;
      // Stops once the rest is only sign and bit 0x40 of this byte shows that sign. So -20 is the
      // single byte 0x6c, while 64 needs 0xc0 0x00, since 0x40 alone would read as -64.
      more = !((value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40)));
      bytes.push_back(more ? byte | 0x80 : byte);
    }
    return block(die, DW_AT_location, bytes);
  }

  // The three sections after the given code text.
  std::string text(const std::string &code = "") {
    // The unit header takes 11 bytes: length 4, version 2, abbreviation offset 4, address size 1.
    // The root entry follows it.
    unsigned offset = 11;
    place(0, &offset);
    std::string abbrev, info;
    info += " .section .debug_info,\"\",@progbits\n.Ldebug_info0:\n";
    // The length field does not count its own 4 bytes. A root without attributes ends at offset
    // 12, which gives a length of 8.
    info += " .long " + hex(offset - 4) + "\n .value 0x3\n .long .Ldebug_abbrev0\n";
    info += " .byte " + hex((unsigned)m_address_size) + "\n";
    emit(0, &abbrev, &info);
    std::string strings = " .section .debug_str,\"MS\",@progbits,1\n";
    for (size_t i = 0; i < m_strings.size(); ++i)
      strings += ".LASF" + std::to_string(i) + ":\n .string \"" + m_strings[i] + "\"\n";
    // The last zero byte ends the abbreviation table, after the entries' own terminators.
    return code + info + " .section .debug_abbrev,\"\",@progbits\n.Ldebug_abbrev0:\n" + abbrev + " .byte 0\n" +
           strings + " .ident \"GCC\"\n .section .note.GNU-stack,\"\",@progbits\n";
  }

 private:
  static std::string hex(uint64_t value) {
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "0x%llx", (unsigned long long)value);
    return buffer;
  }
  // Bytes an unsigned LEB128 number takes: 1 for 0 to 127, 2 from 128 on.
  static unsigned uleb_size(uint64_t value) {
    unsigned n = 1;
    while (value >>= 7) ++n;
    return n;
  }
  unsigned size_of(const builder_attrT &a) const {
    switch (a.form) {
      case DW_FORM_string:
        // Counts the closing NUL that .string adds. The text must hold no quotes or backslash
        // escapes, as it is written out unescaped and counted character by character.
        return (unsigned)a.text.size() + 1;
      case DW_FORM_strp:
      case DW_FORM_ref4:
      case DW_FORM_data4:
        return 4;
      case DW_FORM_data1:
      case DW_FORM_flag:
        return 1;
      case DW_FORM_data2:
        return 2;
      case DW_FORM_addr:
        return (unsigned)m_address_size;
      case DW_FORM_block1:
        // One length byte comes first, so a block can hold at most 255 bytes.
        return 1 + (unsigned)a.block.size();
      default:
        return 0;
    }
  }
  // Walks in the same order as emit, an entry before its children, and starts over on each call of
  // text. The abbreviation code is the index plus one, because code 0 marks the end of a list of
  // children; entry 127 thus has code 128 and takes two bytes.
  void place(int die, unsigned *offsetP) {
    builder_dieT &d = m_dies[die];
    d.offset = *offsetP;
    *offsetP += uleb_size((uint64_t)die + 1);
    for (const builder_attrT &a : d.attributes) *offsetP += size_of(a);
    for (int child : d.children) place(child, offsetP);
    // Room for the zero byte that emit writes after the last child.
    if (!d.children.empty()) *offsetP += 1;
  }
  std::string value_lines(const builder_attrT &a) const {
    switch (a.form) {
      case DW_FORM_string:
        return " .string \"" + a.text + "\"\n";
      case DW_FORM_strp:
        return " .long " + a.text + "\n";
      case DW_FORM_ref4:
        // Valid only after place has run over the whole tree.
        return " .long " + hex(m_dies[a.target].offset) + "\n";
      case DW_FORM_data4:
        return " .long " + hex(a.number) + "\n";
      case DW_FORM_data2:
        return " .value " + hex(a.number) + "\n";
      case DW_FORM_data1:
      case DW_FORM_flag:
        return " .byte " + hex(a.number) + "\n";
      case DW_FORM_addr:
        return (m_address_size == 8 ? " .quad " : " .long ") + a.text + "\n";
      case DW_FORM_block1: {
        std::string lines = " .byte " + hex(a.block.size()) + "\n";
        for (uint8_t byte : a.block) lines += " .byte " + hex(byte) + "\n";
        return lines;
      }
      default:
        return "";
    }
  }
  // Adds to both sections at once: the abbreviation gets code, tag, children flag and the name and
  // form pairs, closed by a pair of zeros, while the info gets the code and the values in that
  // same order.
  void emit(int die, std::string *abbrevP, std::string *infoP) {
    const builder_dieT &d = m_dies[die];
    *abbrevP += " .uleb128 " + hex((unsigned)die + 1) + "\n .uleb128 " + hex(d.tag) + "\n .byte " +
                (d.children.empty() ? "0" : "0x1") + "\n";
    *infoP += " .uleb128 " + hex((unsigned)die + 1) + "\n";
    for (const builder_attrT &a : d.attributes) {
      *abbrevP += " .uleb128 " + hex(a.name) + "\n .uleb128 " + hex(a.form) + "\n";
      *infoP += value_lines(a);
    }
    *abbrevP += " .byte 0\n .byte 0\n";
    for (int child : d.children) emit(child, abbrevP, infoP);
    if (!d.children.empty()) *infoP += " .byte 0\n";
  }
};

#endif
