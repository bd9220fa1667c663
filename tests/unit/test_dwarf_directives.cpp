// The directive loaders of the DWARF reader: numbers, LEB128, labels,
// strings, blocks, one-constant blocks and the name tables.
#include "dwarf.h"

#include "../support/asm_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A writable copy of a text, as the file buffer is.
struct textT {
  // The vector owns the text and P is the cursor that a loader moves forward through it. The
  // closing zero goes in before P is taken, because push_back may move the storage and would leave
  // an earlier pointer dangling. A copied textT would still point into the first one's bytes.
  std::vector<char> bytes;
  char *P;
  explicit textT(const std::string &text) : bytes(text.begin(), text.end()) {
    bytes.push_back('\0');
    P = bytes.data();
  }
  // How far the loader moved P from the start of the text, which shows whether it took the whole
  // line with its newline.
  size_t used() const { return (size_t)(P - bytes.data()); }
};

// A row for one directive line. When ok is 0, value and offset are not compared, so their zeros
// say nothing about what a failing loader leaves behind. Otherwise offset is the number of target
// bytes the line stands for.
struct number_caseT {
  const char *nameP;
  const char *textP;
  int ok;
  uint64_t value;
  int offset;
};

// The directive picks the loader, and the rows sit on both sides of each width: 255 loads as a
// byte and 256 is refused, 0xffff loads as a half word and 65536 is refused. A blank after the
// number also fails, while 0x with no digits reads as 0.
TEST(DwarfDirectives, FixedSizeNumbers) {
  const number_caseT cases[] = {
      {"byte hex zero", " .byte 0x0\n", 1, 0, 1},
      {"byte digit zero", " .byte 0\n", 1, 0, 1},
      {"byte 255", " .byte 255\n", 1, 255, 1},
      {"byte 256", " .byte 256\n", 0, 0, 0},
      {"byte leading zero is decimal", " .byte 010\n", 1, 10, 1},
      {"byte trailing blank", " .byte 0x1 \n", 0, 0, 0},
      {"byte no number", " .byte x\n", 0, 0, 0},
      {"byte 0x without digits", " .byte 0x\n", 1, 0, 1},
      {"value max", " .value 0xffff\n", 1, 0xffff, 2},
      {"value 65536", " .value 65536\n", 0, 0, 0},
  };
  for (const number_caseT &c : cases) {
    textT text(c.textP);
    // The loaders add to this global, so it goes back to zero for each row and afterwards holds
    // the size of this one directive.
    g_offset = 0;
    int ok;
    uint64_t value = 0;
    if (strncmp(c.textP, " .byte", 6) == 0) {
      uint8T byte = 0;
      ok = load_uint8(&text.P, &byte);
      value = byte;
    } else {
      uint16T half = 0;
      ok = load_uint16(&text.P, &half);
      value = half;
    }
    EXPECT_EQ(ok, c.ok) << c.nameP;
    if (!c.ok) continue;
    EXPECT_EQ(value, c.value) << c.nameP;
    EXPECT_EQ(g_offset, c.offset) << c.nameP;
    // The cursor must stand after the newline, ready for the next directive: " .byte 0x0\n" has 11
    // characters, so used() must be 11.
    EXPECT_EQ(text.used(), strlen(c.textP)) << c.nameP;
  }
}

// Here offset is the encoded length, not the width of a fixed field. Each byte carries 7 bits: 127
// takes one byte and 128 two. In the signed form the top one of those bits is the sign, so 63 and
// -20 fit in one byte while 64 and -65 need two. A zero byte line is accepted as an unsigned
// LEB128 value, but a byte line holding 1 is not.
TEST(DwarfDirectives, Leb128Lines) {
  const number_caseT cases[] = {
      {"uleb 0x80", " .uleb128 0x80\n", 1, 128, 2},
      {"uleb 0x7f", " .uleb128 0x7f\n", 1, 127, 1},
      {"uleb max", " .uleb128 0xffffffff\n", 1, 0xffffffffu, 5},
      {"uleb above 32 bits", " .uleb128 0x100000000\n", 0, 0, 0},
      {"byte zero as uleb", " .byte 0\n", 1, 0, 1},
      {"byte one as uleb", " .byte 0x1\n", 0, 0, 0},
      {"sleb -20", " .sleb128 -20\n", 1, (uint64_t)-20, 1},
      {"sleb -65", " .sleb128 -65\n", 1, (uint64_t)-65, 2},
      {"sleb 63", " .sleb128 63\n", 1, 63, 1},
      {"sleb 64", " .sleb128 64\n", 1, 64, 2},
      {"sleb hex", " .sleb128 0x40\n", 1, 64, 2},
      {"sleb minus hex", " .sleb128 -0x40\n", 0, 0, 0},
      {"sleb 64 bits", " .sleb128 -9223372036854775808\n", 1, 0x8000000000000000ull, 10},
      {"sleb 2^32", " .sleb128 4294967296\n", 1, 0x100000000ull, 5},
  };
  for (const number_caseT &c : cases) {
    textT text(c.textP);
    g_offset = 0;
    uint64_t value = 0;
    int ok;
    if (strncmp(c.textP, " .sleb128", 9) == 0) {
      sint64T signed_value = 0;
      ok = load_sleb128(&text.P, &signed_value);
      value = (uint64_t)signed_value;
    } else {
      // The unsigned loader fills a 32-bit word: 0xffffffff is the largest value it takes, in five
      // bytes, and 0x100000000 must be refused instead of cut to 0.
      uint32T word = 0;
      ok = load_uleb128(&text.P, &word);
      value = word;
    }
    EXPECT_EQ(ok, c.ok) << c.nameP;
    if (!c.ok) continue;
    EXPECT_EQ(value, c.value) << c.nameP;
    EXPECT_EQ(g_offset, c.offset) << c.nameP;
  }
}

// The line loader works out a length from the text, and the encoder produces real bytes. Both must
// agree, or offsets counted while reading would drift from the assembled ones. The values lie at
// the edges where the length changes, such as 63 and 64 (one and two bytes) or 8191 and 8192 (two
// and three).
TEST(DwarfDirectives, EncodersAgreeWithLineLengths) {
  const sint64T values[] = {
      0, 1, -1, 63, 64, -64, -65, 127, 128, 8191, 8192, INT32_MIN, INT32_MAX, (sint64T)0x7fffffffffffffffll, INT64_MIN};
  for (sint64T value : values) {
    char line[64];
    snprintf(line, sizeof(line), " .sleb128 %lld\n", (long long)value);
    textT text(line);
    g_offset = 0;
    sint64T read = 0;
    ASSERT_TRUE(load_sleb128(&text.P, &read)) << line;
    // Sixteen bytes are enough, since 64 bits in groups of 7 need at most ten.
    uint8T bytes[16];
    sinkT sink = {reinterpret_cast<char *>(bytes), 0, sizeof(bytes), 0};
    encode_sleb128(value, &sink);
    EXPECT_EQ((int)sink.at, g_offset) << line;
    // The cursor ends exactly where the encoder stopped, so the check on cursor.P below proves
    // that the decoder used up all the bytes and needed no more.
    cursorT cursor = {bytes, bytes + sink.at};
    sint64T decoded = 0;
    ASSERT_TRUE(decode_sleb128(&cursor, &decoded)) << line;
    EXPECT_EQ(decoded, value) << line;
    EXPECT_EQ(cursor.P, cursor.endP) << line;
  }
  // These skip the line loader, which takes 32 bits at most, and go straight from encoder to
  // decoder to cover the full 64 bits.
  const uint64T unsigned_values[] = {0, 127, 128, 0xffffffffu, 0xffffffffffffffffull};
  for (uint64T value : unsigned_values) {
    uint8T bytes[16];
    sinkT sink = {reinterpret_cast<char *>(bytes), 0, sizeof(bytes), 0};
    encode_uleb128(value, &sink);
    cursorT cursor = {bytes, bytes + sink.at};
    // Starting at 1 makes the row for 0 fail if the decoder reports success without storing
    // anything.
    uint64T decoded = 1;
    ASSERT_TRUE(decode_uleb128(&cursor, &decoded));
    EXPECT_EQ(decoded, value);
    EXPECT_EQ(cursor.P, cursor.endP);
  }
}

// Ten bytes give 70 bits, enough for any 64-bit value, so an eleventh byte is refused even when it
// lies inside the block. The shorter failing rows run out of block while the top bit still
// promises another byte.
TEST(DwarfDirectives, DecodersStopAtTheBlockEnd) {
  struct caseT {
    const char *nameP;
    std::vector<uint8T> bytes;
    int ok;
  };
  const caseT cases[] = {
      {"empty", {}, 0},
      {"continuation at the end", {0x80}, 0},
      {"two bytes, second missing", {0xff}, 0},
      {"ten bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 1},
      {"eleven bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0},
  };
  for (const caseT &c : cases) {
    // The byte after the block is readable and must not be taken.
    std::vector<uint8T> memory(c.bytes);
    // Zero has its top bit clear, so a decoder that ran past the end would finish the number here
    // and report success: {0x80} would return 1 where the row expects 0.
    memory.push_back(0x00);
    cursorT cursor = {memory.data(), memory.data() + c.bytes.size()};
    uint64T value;
    EXPECT_EQ(decode_uleb128(&cursor, &value), c.ok) << c.nameP;
    // The unsigned decoder may have moved the cursor, even on failure, so the signed one gets a
    // new one over the same bytes.
    cursor = {memory.data(), memory.data() + c.bytes.size()};
    sint64T signed_value;
    EXPECT_EQ(decode_sleb128(&cursor, &signed_value), c.ok) << c.nameP;
    EXPECT_LE(cursor.P, cursor.endP) << c.nameP;
  }
}

// Label operands read the statement number, or the string offset, of the
// whole label that they name.
TEST(DwarfDirectives, LabelOperands) {
  std::string long300(300, 'a'), long200(200, 'b');
  Casm_input input;
  input.set_text(".Lcode:\n nop\n.LASF3:\n .string \"x\"\n.Ltwice:\n.Ltwice:\n" + long300 + ":\n" + long200 + ":\n");
  Cdwarf dwarf;
  dwarf.set_labels(input.labels());
  // This comes after set_labels, and the .LASF3 row expects 44, so it passes only if the reader
  // looks at the caller's table when it loads the operand. The other labels keep their statement
  // numbers: .Lcode is 1 and the first .Ltwice is 5.
  input.m_labels[1].lineno = 44;  // as the string table sets it
  // The value 0xffff1111 is the mark for an operand that names no whole label. Sums, differences,
  // prefixes and negative numbers all give it, and the load still succeeds and counts four bytes.
  // Only the number too large for 32 bits fails.
  struct caseT {
    std::string nameP;
    std::string operand;
    int ok;
    uint64_t value;
  };
  const caseT cases[] = {
      {"code label", ".Lcode", 1, 1},
      {"string label", ".LASF3", 1, 44},
      {"label plus number", ".LASF3+4", 1, 0xffff1111u},
      {"label difference", ".Lcode-.LASF3", 1, 0xffff1111u},
      {"unknown name", "foo", 1, 0xffff1111u},
      {"prefix of a label", ".LAS", 1, 0xffff1111u},
      {"first of two equal labels", ".Ltwice", 1, 5},
      {"label of 300 characters", long300, 1, 7},
      {"first 44 characters of it", long300.substr(0, 44), 1, 0xffff1111u},
      {"label of 200 characters", long200, 1, 8},
      {"minus number", "-5", 1, 0xffff1111u},
      {"number", "12", 1, 12},
      {"number too large", "0x100000000", 0, 0},
  };
  for (const caseT &c : cases) {
    textT text(" .long " + c.operand + "\n");
    g_offset = 0;
    uint32T value = 0;
    EXPECT_EQ(dwarf.load_uint32(&text.P, &value), c.ok) << c.nameP;
    if (!c.ok) continue;
    EXPECT_EQ(value, c.value) << c.nameP;
    EXPECT_EQ(g_offset, 4) << c.nameP;
  }
  textT quad(" .quad .Lcode\n");
  uint64T value = 0;
  ASSERT_TRUE(dwarf.load_uint64(&quad.P, &value));
  EXPECT_EQ(value, 1u);
}

TEST(DwarfDirectives, AddressesAndLongOffsets) {
  Cdwarf dwarf;
  dwarf.set_labels(NULL);
  // The twelve field picks load_uint12, which reads a DWARF length: a plain 32-bit number, or
  // 0xffffffff as an escape followed by the real length in a .quad. The escaped form counts 4 + 8
  // = 12 bytes and yields only the second number. load_addr instead takes its width, 4 or 8, from
  // the directive.
  struct caseT {
    const char *nameP;
    const char *textP;
    int twelve;
    int ok;
    uint64_t value;
    int offset;
  };
  const caseT cases[] = {
      {"addr long", " .long 0x5\n", 0, 1, 5, 4},
      {"addr quad", " .quad 0x123456789\n", 0, 1, 0x123456789ull, 8},
      {"uint12 short", " .long 0x10\n", 1, 1, 0x10, 4},
      {"uint12 long", " .long 0xffffffff\n .quad 0x1234\n", 1, 1, 0x1234, 12},
      {"uint12 long without quad", " .long 0xffffffff\n .long 0x1234\n", 1, 0, 0, 0},
  };
  for (const caseT &c : cases) {
    textT text(c.textP);
    g_offset = 0;
    urefT value = 0;
    int ok = c.twelve ? dwarf.load_uint12(&text.P, &value) : dwarf.load_addr(&text.P, &value);
    EXPECT_EQ(ok, c.ok) << c.nameP;
    if (!c.ok) continue;
    EXPECT_EQ(value, c.value) << c.nameP;
    EXPECT_EQ(g_offset, c.offset) << c.nameP;
  }
}

TEST(DwarfDirectives, Strings) {
  // With escape set, the escape sequences are stored as written; otherwise they are decoded. The
  // offset counts assembled bytes either way: \101\n kept as text stores 6 characters and a zero,
  // yet counts 3 bytes.
  struct caseT {
    const char *nameP;
    const char *textP;
    int escape;
    int ok;
    std::string stored;
    int offset;
  };
  const caseT cases[] = {
      {"plain", " .string \"abc\"\n", 0, 1, "abc", 4},
      {"pieces", " .ascii \"ab\"\n .ascii \"cd\"\n .string \"ef\"\n", 0, 1, "abcdef", 7},
      {"pieces kept", " .ascii \"a\\\"\"\n .string \"b\"\n", 1, 1, "a\\\"b", 4},
      {"decoded quote and backslash", " .string \"\\\"\\\\\"\n", 0, 1, "\"\\", 3},
      {"decoded octal 101", " .string \"\\101\"\n", 0, 1, "A", 2},
      {"decoded controls", " .string \"\\n\\t\\a\\q\"\n", 0, 1, "\n\t\aq", 5},
      {"kept escapes", " .string \"\\101\\n\"\n", 1, 1, "\\101\\n", 3},
      {"octal third digit 9", " .string \"\\109\"\n", 0, 0, "", 0},
      {"octal third digit 9 kept", " .string \"\\109\"\n", 1, 0, "", 0},
      {"octal at the line end", " .string \"\\1\n", 0, 0, "", 0},
      {"backslash before the line end", " .string \"ab\\\n\"\n", 0, 0, "", 0},
      {"backslash before the text end", " .string \"ab\\", 0, 0, "", 0},
      {"no closing quote", " .string \"abc\n", 0, 0, "", 0},
      {"pieces without string", " .ascii \"ab\"\n .byte 0\n", 0, 0, "", 0},
      {"blank after quote", " .string \"ab\" \n", 0, 0, "", 0},
      {"not a string", " .byte 0\n", 0, 0, "", 0},
  };
  for (const caseT &c : cases) {
    // Pass 0 has no buffer and only measures, pass 1 stores. Both must report the same size,
    // closing zero included, so that a caller can allocate from the first result and fill on the
    // second.
    for (int pass = 0; pass < 2; ++pass) {
      textT text(c.textP);
      char buffer[64];
      sinkT sink = {pass ? buffer : NULL, 0, pass ? sizeof(buffer) : 0, 0};
      g_offset = 0;
      EXPECT_EQ(load_string(&text.P, &sink, c.escape), c.ok) << c.nameP;
      if (!c.ok) continue;
      EXPECT_EQ(sink.at, c.stored.size() + 1) << c.nameP;
      EXPECT_EQ(g_offset, c.offset) << c.nameP;
      EXPECT_EQ(text.used(), strlen(c.textP)) << c.nameP;
      if (pass) {
        EXPECT_EQ(std::string(buffer), c.stored) << c.nameP;
      }
    }
  }
}

TEST(DwarfDirectives, Blocks) {
  Cdwarf dwarf;
  dwarf.set_labels(NULL);
  // lth is the number of bytes the block must have, and lines are read until exactly that many are
  // gathered. A length of 0 therefore succeeds before looking at the .bogus line, while a byte and
  // a .value make 3 and overshoot 2. Numbers are stored low byte first, so .value 0x102 gives 2,
  // 1.
  struct caseT {
    const char *nameP;
    const char *textP;
    uint32T lth;
    int ok;
    std::vector<uint8T> bytes;
  };
  const caseT cases[] = {
      {"fbreg -20", " .byte 0x91\n .sleb128 -20\n", 2, 1, {0x91, 0x6c}},
      {"empty block reads no line", " .bogus\n", 0, 1, {}},
      {"value and long", " .value 0x102\n .long 0x3040506\n", 6, 1, {2, 1, 6, 5, 4, 3}},
      {"quad", " .quad 0x1\n", 8, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"uleb", " .byte 0x10\n .uleb128 0x80\n", 3, 1, {0x10, 0x80, 0x01}},
      {"string", " .byte 0x1\n .string \"a\"\n", 3, 1, {1, 'a', 0}},
      {"consts kept whole", " .byte 0x11\n .sleb128 -5000000000\n", 6, 1, {0x11, 0x80, 0x9c, 0xe8, 0xaf, 0x6d}},
      {"thread-local offset",
       " .byte 0xe\n .long counter@dtpoff, 0\n .byte 0xe0\n",
       10,
       1,
       {0xe, 0, 0, 0, 0, 0, 0, 0, 0, 0xe0}},
      // An operand that names no label of the file reads as the no-label mark.
      {"32-bit thread-local offset", " .byte 0xc\n .long counter@dtpoff\n", 5, 1, {0xc, 0x11, 0x11, 0xff, 0xff}},
      {"other second operand", " .long counter@dtpoff, 1\n", 8, 0, {}},
      {"text after the offset", " .long counter@dtpoff, 0 x\n", 8, 0, {}},
      {"overshoot", " .byte 0x91\n .value 0x1\n", 2, 0, {}},
      {"other directive", " .zero 2\n", 2, 0, {}},
      {"label line", ".L1:\n", 1, 0, {}},
      {"text ends", " .byte 0x1\n", 2, 0, {}},
  };
  for (const caseT &c : cases) {
    textT text(c.textP);
    char buffer[64];
    sinkT sink = {buffer, 0, sizeof(buffer), 0};
    g_offset = 0;
    EXPECT_EQ(dwarf.load_block(&text.P, &sink, c.lth), c.ok) << c.nameP;
    if (!c.ok) continue;
    ASSERT_EQ(sink.at, c.bytes.size()) << c.nameP;
    EXPECT_EQ((size_t)g_offset, c.bytes.size()) << c.nameP;
    // The buffer is of char, which may be signed; converting back to uint8T restores bytes such as
    // 0x91 before the comparison.
    EXPECT_EQ(std::vector<uint8T>(buffer, buffer + sink.at), c.bytes) << c.nameP;
  }
}

// Builds a block as the evaluators expect it: a four-byte length in host order, the contents, then
// one 0xee that is not counted in the length. {0x10, 0x02} becomes 2, 0, 0, 0, 0x10, 0x02, 0xee on
// a little-endian machine.
std::vector<uint8T> stored_block(const std::vector<uint8T> &bytes) {
  std::vector<uint8T> block(4 + bytes.size() + 1, 0xee);
  uint32T lth = (uint32T)bytes.size();
  memcpy(block.data(), &lth, 4);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) memcpy(block.data() + 4, bytes.data(), bytes.size());
  return block;
}

// A block that is exactly one constant operation is replaced in the attribute by its value. In
// these rows signed operations give a data form and the others a ref form, 4 or 8 bytes wide as
// the value needs. For the wide consts row, 0x70 lands at bit 28 and sets bits 32 to 34; sign
// extension fills the rest, giving 0xffffffff00000000.
TEST(DwarfDirectives, EvaluateBlock) {
  struct caseT {
    const char *nameP;
    std::vector<uint8T> bytes;
    int ok;
    dw_formE form;
    uint64_t value;
  };
  const caseT cases[] = {
      {"constu 2", {0x10, 0x02}, 1, DW_FORM_ref4, 2},
      {"consts -2", {0x11, 0x7e}, 1, DW_FORM_data4, (uint64_t)-2},
      {"lit0", {0x30}, 1, DW_FORM_ref4, 0},
      {"lit31", {0x4f}, 1, DW_FORM_ref4, 31},
      {"const1s", {0x09, 0xff}, 1, DW_FORM_data4, (uint64_t)-1},
      {"const2u", {0x0a, 0x34, 0x12}, 1, DW_FORM_ref4, 0x1234},
      {"const8u wide", {0x0e, 0, 0, 0, 0, 1, 0, 0, 0}, 1, DW_FORM_ref8, 0x100000000ull},
      {"consts wide", {0x11, 0x80, 0x80, 0x80, 0x80, 0x70}, 1, DW_FORM_data8, 0xffffffff00000000ull},
      {"fbreg is no constant", {0x91, 0x6c}, 0, DW_FORM_block1, 0},
      {"two operations", {0x10, 0x02, 0x06}, 0, DW_FORM_block1, 0},
      {"empty", {}, 0, DW_FORM_block1, 0},
      {"const1u without operand", {0x08}, 0, DW_FORM_block1, 0},
      {"constu truncated", {0x10, 0x80}, 0, DW_FORM_block1, 0},
  };
  for (const caseT &c : cases) {
    std::vector<uint8T> block = stored_block(c.bytes);
    dwarf_attrT attribute = {DW_AT_vtable_elem_location, DW_FORM_block1, {0}};
    attribute.value.P = block.data();
    EXPECT_EQ(evaluate_block(&attribute), c.ok) << c.nameP;
    EXPECT_EQ(attribute.form, c.form) << c.nameP;
    // A refused block must leave the attribute as it was, still pointing at its bytes, so that it
    // can be read as an ordinary block.
    if (c.ok)
      EXPECT_EQ(attribute.value.uint64, c.value) << c.nameP;
    else
      EXPECT_EQ(attribute.value.P, block.data()) << c.nameP;
  }
}

TEST(DwarfDirectives, FrameBaseAndFrameOffset) {
  // The base is the opcode only when the block is a single byte; longer and empty blocks give
  // DW_OP_unknown. The first opcode alone decides is_static, 0 for fbreg and 1 for addr, but
  // frame_offset needs an fbreg whose operand ends the block, so a following deref leaves it at
  // -1.
  struct caseT {
    const char *nameP;
    std::vector<uint8T> bytes;
    dw_opE base;
    int is_static;
    int frame_offset;
  };
  const caseT cases[] = {
      {"fbreg -20", {0x91, 0x6c}, DW_OP_unknown, 0, -20},
      {"reg6", {0x56}, DW_OP_reg6, -1, -1},
      {"call_frame_cfa", {0x9c}, DW_OP_call_frame_cfa, -1, -1},
      {"addr", {0x03, 1, 2, 3, 4, 5, 6, 7, 8}, DW_OP_unknown, 1, -1},
      {"fbreg then deref", {0x91, 0x6c, 0x06}, DW_OP_unknown, 0, -1},
      {"fbreg truncated", {0x91, 0x80}, DW_OP_unknown, 0, -1},
      {"fbreg without operand", {0x91}, DW_OP_fbreg, 0, -1},
      {"empty", {}, DW_OP_unknown, -1, -1},
  };
  for (const caseT &c : cases) {
    std::vector<uint8T> block = stored_block(c.bytes);
    dwarf_attrT attribute = {DW_AT_location, DW_FORM_block1, {0}};
    attribute.value.P = block.data();
    EXPECT_EQ(get_frame_base(&attribute), c.base) << c.nameP;
    locationT location = {0, LOCATION_variable, 0, -1, -1, -1, NULL, 0, 0};
    load_frame_offset(&attribute, &location);
    EXPECT_EQ(location.is_static, c.is_static) << c.nameP;
    EXPECT_EQ(location.frame_offset, c.frame_offset) << c.nameP;
  }
  // With a data form the value is a number, not a pointer to a block. Both functions must check
  // the form first, since following this zero as a pointer would crash.
  dwarf_attrT list = {DW_AT_frame_base, DW_FORM_data4, {0}};
  EXPECT_EQ(get_frame_base(&list), DW_OP_unknown);
  locationT location = {0, LOCATION_variable, 0, -1, -1, -1, NULL, 0, 0};
  load_frame_offset(&list, &location);
  EXPECT_EQ(location.is_static, -1);
}

// Codes without a table entry come back as eight hex digits, both in gaps (form 2) and past the
// end (attribute 0x69). The tabs belong to the names. Code 0x2007 is called signature here, while
// readelf prints it as MIPS_linkage_name.
TEST(DwarfDirectives, Names) {
  EXPECT_STREQ(get_attribute_name(0x25), "producer\t");
  EXPECT_STREQ(get_attribute_name(0x4e), "allocated\t");
  EXPECT_STREQ(get_attribute_name(0x2007), "signature");
  EXPECT_STREQ(get_attribute_name(0x68), "recursive");
  EXPECT_STREQ(get_attribute_name(0x69), "0x00000069");
  EXPECT_STREQ(get_tag_name(6), "0x00000006");
  EXPECT_STREQ(get_tag_name(0x2e), "subprogram");
  EXPECT_STREQ(get_tag_name(0x40), "shared_type");
  EXPECT_STREQ(get_tag_name(0x4107), "0x00004107");
  EXPECT_STREQ(get_form_name(2), "0x00000002");
  EXPECT_STREQ(get_form_name(0x0e), "strp");
  EXPECT_STREQ(get_form_name(0x16), "indirect");
}

}  // namespace
