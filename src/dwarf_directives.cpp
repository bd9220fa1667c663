// The directive loaders of the DWARF reader: one directive line of assembler
// text to a value (numbers, LEB128, strings, blocks, labels), the encoders
// and decoders of LEB128, the evaluation of constant blocks and the tables of
// tag, attribute, form and operation names. Stored bytes are only read
// through a cursorT, which never passes the end of what holds them.
#include "dwarf.h"
#include "dwarf_layers.h"

#include <stdio.h>
#include <string.h>

// Turns assembler data directives into values and bytes while keeping a running section offset. A
// number loader checks the prefix at *atPP, parses the operand and steps past the newline only if
// the whole line fits, so after a 0 the same line can be tried with another loader. Success adds
// the directive's encoded size to g_offset, a global shared by the loaders that nothing here
// resets. Cdwarf::load_block chains the loaders to rebuild a block in a sink; block_cursor later
// opens stored blocks for evaluate_block, get_frame_base and load_frame_offset.
int g_offset = 0;

namespace {

// clang-format off
const uint64T max_uleb128[10] = {
    0x7full, 0x3fffull, 0x1fffffull, 0xfffffffull, 0x7ffffffffull, 0x3ffffffffffull,
    0x1ffffffffffffull, 0xffffffffffffffull, 0x7fffffffffffffffull, 0xffffffffffffffffull,
};
// Entry n is the largest signed value that fits in n + 1 bytes. One bit of the 7 per byte goes to
// the sign, so one byte reaches 63, not 127.
const sint64T max_sleb128[10] = {
    0x3fll, 0x1fffll, 0xfffffll, 0x7ffffffll, 0x3ffffffffll, 0x1ffffffffffll,
    0xffffffffffffll, 0x7fffffffffffffll, 0x3fffffffffffffffll, 0x7fffffffffffffffll,
};
const sint64T min_sleb128[10] = {
    -0x40ll, -0x2000ll, -0x100000ll, -0x8000000ll, -0x400000000ll, -0x20000000000ll,
    -0x1000000000000ll, -0x80000000000000ll, -0x4000000000000000ll, INT64_MIN,
};
// clang-format on

// The value of a label operand that names no label of the file.
const urefT no_label = 0xffff1111u;

// Escapes of decoded strings that stand for a control character.
const char escape_table[] = "n\nt\tv\vb\br\rf\fa\a";

int is_octal(char c) { return c >= '0' && c <= '7'; }

// The -1 for a non-digit, the terminating NUL included, is what ends the hex loop in
// load_unsigned.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every directive ends at its operand: the newline must follow directly.
int end_line(char **atPP, char *P) {
  // *atPP moves only on success, which lets callers parse with a local pointer and leave the line
  // untouched when something trails the operand.
  if (*P != '\n') return 0;
  *atPP = P + 1;
  return 1;
}

// Length of the shortest encoding, which is also what encode_uleb128 writes. For 300: above 0x7f,
// not above 0x3fff, so n stops at 1 and the result is 2. The bound of 9 keeps the index inside the
// table; the largest values take 10 bytes.
int uleb128_length(uint64T value) {
  int n = 0;
  while (n < 9 && value > max_uleb128[n]) ++n;
  return n + 1;
}

// Both limits count: -64 fits in one byte but 64 needs two, because bit 6 of the last byte is the
// sign.
int sleb128_length(sint64T value) {
  int n = 0;
  while (n < 9 && (value > max_sleb128[n] || value < min_sleb128[n])) ++n;
  return n + 1;
}

// lth must not exceed 8, the size of the local buffer. Shifting instead of copying the integer
// makes the output little-endian on any host: 0x1234 with lth 2 gives 34 12.
void sink_put_le(sinkT *sinkP, uint64T value, unsigned lth) {
  uint8T bytes[8];
  for (unsigned i = 0; i < lth; ++i) bytes[i] = (uint8T)(value >> (8 * i));
  sink_put(sinkP, bytes, lth);
}

// P points at the backslash, and *lthP receives the number of source characters the escape takes.
// The octal branch reads three digits unchecked, so load_string1 verifies them first. \101 gives
// 64 + 0 + 1 = 65, the letter A; a first digit of at most 3 keeps the result within a byte.
char decode_escape(const char *P, size_t *lthP) {
  char c = P[1];
  if (c >= '0' && c <= '3') {
    *lthP = 4;
    return (char)(uint8T)(64 * (c - '0') + 8 * (P[2] - '0') + (P[3] - '0'));
  }
  *lthP = 2;
  // The table holds pairs of escape letter and decoded byte, hence the step of 2. A character that
  // is not listed, such as a quote or a second backslash, stands for itself.
  for (const char *tableP = escape_table; *tableP; tableP += 2)
    if (*tableP == c) return tableP[1];
  return c;
}

}  // namespace

// Returning the prefix length rather than a flag lets a caller test for a match and step over the
// prefix with the same value.
size_t begins(const char *textP, const char *prefixP) {
  size_t lth = strlen(prefixP);
  return strncmp(textP, prefixP, lth) == 0 ? lth : 0;
}

int is_digit(char c) { return c >= '0' && c <= '9'; }

// At the end of the text the position stays on the NUL, so a repeated call cannot run past it.
void skip_line(char **atPP) {
  char *P = *atPP;
  while (*P && *P != '\n') ++P;
  *atPP = *P ? P + 1 : P;
}

// With a null baseP the sink only counts, so the same code can measure the space needed before
// writing. A piece that does not fit is dropped whole and sets bad, yet at still advances and ends
// up as the full size required.
void sink_put(sinkT *sinkP, const void *bytesP, size_t lth) {
  if (sinkP->baseP) {
    // An earlier overflow, or sink_align, can leave at beyond cap. Without the first test the
    // unsigned subtraction would wrap to a huge number and let the copy through.
    if (sinkP->at > sinkP->cap || lth > sinkP->cap - sinkP->at)
      sinkP->bad = 1;
    else
      memcpy(sinkP->baseP + sinkP->at, bytesP, lth);
  }
  sinkP->at += lth;
}

// The mask works only for a power of two: at 13 with alignment 8 becomes 20 & ~7 = 16. The skipped
// bytes are not written, and cap is not checked until the next sink_put.
void sink_align(sinkT *sinkP, size_t alignment) { sinkP->at = (sinkP->at + alignment - 1) & ~(alignment - 1); }

// Reads hex after 0x or 0X and decimal otherwise; a leading zero does not mean octal, so 010 is
// 10. *atPP is left just behind the last digit, and the caller decides what may follow.
int load_unsigned(char **atPP, uint64T *valueP) {
  char *P = *atPP;
  uint64T value = 0;
  if (P[0] == '0' && (P[1] == 'x' || P[1] == 'X')) {
    for (P += 2; hex_digit(*P) >= 0; ++P) value = value * 16 + (uint64T)hex_digit(*P);
  } else if (is_digit(*P)) {
    for (; is_digit(*P); ++P) value = value * 10 + (uint64T)(*P - '0');
  } else {
    return 0;
  }
  *valueP = value;
  *atPP = P;
  return 1;
}

// A minus sign is accepted only before decimal digits. Hex text is taken as the 64-bit pattern
// itself, so 0xffffffffffffffff comes back as -1.
int load_signed(char **atPP, sint64T *valueP) {
  char *P = *atPP;
  uint64T value;
  if (P[0] == '0' && (P[1] == 'x' || P[1] == 'X')) {
    if (!load_unsigned(&P, &value)) return 0;
  } else {
    int negative = *P == '-';
    if (negative) ++P;
    if (!is_digit(*P)) return 0;
    for (value = 0; is_digit(*P); ++P) value = value * 10 + (uint64T)(*P - '0');
    // Accumulating and negating in unsigned arithmetic keeps the most negative value
    // representable: its magnitude, 2^63, would overflow a signed variable.
    if (negative) value = 0 - value;
  }
  *valueP = (sint64T)value;
  *atPP = P;
  return 1;
}

// A number directive: prefix, number, newline; the value must not exceed max.
static int load_number(char **atPP, const char *prefixP, uint64T max, uint64T *valueP) {
  // Since only end_line writes *atPP, a wrong prefix, an excessive value or trailing text leaves
  // the position as it was. *valueP may have been written even so, which is why the callers pass a
  // local.
  size_t lth = begins(*atPP, prefixP);
  if (!lth) return 0;
  char *P = *atPP + lth;
  if (!load_unsigned(&P, valueP) || *valueP > max) return 0;
  return end_line(atPP, P);
}

// On failure the position, *valueP and g_offset are all unchanged.
int load_uint8(char **atPP, uint8T *valueP) {
  uint64T value;
  if (!load_number(atPP, " .byte ", 0xff, &value)) return 0;
  *valueP = (uint8T)value;
  g_offset += 1;
  return 1;
}

int load_uint16(char **atPP, uint16T *valueP) {
  uint64T value;
  if (!load_number(atPP, " .value ", 0xffff, &value)) return 0;
  *valueP = (uint16T)value;
  g_offset += 2;
  return 1;
}

// Besides .uleb128 this takes a .byte line, but only with the value 0, whose one-byte encoding is
// the same. The value is limited to 32 bits, and g_offset grows by the shortest encoding, for
// example 2 for 300.
int load_uleb128(char **atPP, uint32T *valueP) {
  uint64T value;
  if (load_number(atPP, " .uleb128 ", 0xffffffffu, &value)) {
    g_offset += uleb128_length(value);
  } else if (load_number(atPP, " .byte ", 0, &value)) {
    g_offset += 1;
  } else {
    return 0;
  }
  *valueP = (uint32T)value;
  return 1;
}

// The whole value is given back: blocks re-encode all of it, so that their
// size agrees with the section offset; the sdata form keeps the low half.
int load_sleb128(char **atPP, sint64T *valueP) {
  size_t lth = begins(*atPP, " .sleb128 ");
  if (!lth) return 0;
  char *P = *atPP + lth;
  if (!load_signed(&P, valueP) || !end_line(atPP, P)) return 0;
  g_offset += sleb128_length(*valueP);
  return 1;
}

// *atPP must point just behind the opening quote. Each character or escape counts as one byte in
// g_offset, even when a nonzero escape keeps its source spelling: \101 then puts four characters
// in the sink but still adds 1. On failure the sink and g_offset keep what was added up to that
// point.
int load_string1(char **atPP, sinkT *sinkP, int escape) {
  char *P = *atPP;
  while (*P != '"') {
    if (*P == '\n' || *P == '\0') return 0;
    if (*P != '\\') {
      sink_put(sinkP, P++, 1);
      ++g_offset;
      continue;
    }
    // A lone backslash at the line's end has nothing to escape; taking two characters here would
    // carry P over the newline or the terminating NUL.
    if (P[1] == '\n' || P[1] == '\0') return 0;
    // Establishes the three digits decode_escape relies on. P[3] is read only once P[2] is known
    // to be a digit, so the test stays within the text.
    if (P[1] >= '0' && P[1] <= '3' && (!is_octal(P[2]) || !is_octal(P[3]))) return 0;
    size_t lth;
    char byte = decode_escape(P, &lth);
    if (escape)
      sink_put(sinkP, P, lth);
    else
      sink_put(sinkP, &byte, 1);
    P += lth;
    ++g_offset;
  }
  // The empty literal supplies the single NUL that ends the string, and that byte belongs to the
  // section size too.
  sink_put(sinkP, "", 1);
  ++g_offset;
  return end_line(atPP, P + 1);
}

// The run must end in a .string line; .ascii pieces alone return 0 with *atPP unmoved. The pieces
// "ab" and then "c" advance the sink by 3 - 1 + 2 = 4 bytes, holding abc and one NUL.
int load_string(char **atPP, sinkT *sinkP, int escape) {
  char *P = *atPP;
  // Long strings come in .ascii pieces; each piece's NUL is overwritten by the next.
  for (size_t lth; (lth = begins(P, " .ascii \"")) != 0;) {
    P += lth;
    if (!load_string1(&P, sinkP, escape)) return 0;
    // An .ascii directive emits no terminator, so the one load_string1 added is taken back from
    // both the sink and g_offset, which have to stay in step.
    sinkP->at -= 1;
    g_offset -= 1;
  }
  size_t lth = begins(P, " .string \"");
  if (!lth) return 0;
  P += lth;
  if (!load_string1(&P, sinkP, escape)) return 0;
  *atPP = P;
  return 1;
}

// Testing at the bottom of the loop makes zero produce one byte. For 300 the low seven bits are
// 0x2c, written as 0xac with the continuation bit, followed by 0x02.
void encode_uleb128(uint64T value, sinkT *sinkP) {
  do {
    uint8T byte = value & 0x7f;
    value >>= 7;
    if (value) byte |= 0x80;
    sink_put(sinkP, &byte, 1);
  } while (value);
}

void encode_sleb128(sint64T value, sinkT *sinkP) {
  for (;;) {
    uint8T byte = value & 0x7f;
    value >>= 7;
    // Encoding may stop only when the rest is pure sign and bit 6 of this byte agrees with it. For
    // 64 the rest is 0 but bit 6 is set, so a decoder would see a negative number; the output is
    // therefore c0 00. For -1 the single byte 7f is enough. Negative values depend on the right
    // shift copying the sign.
    int done = (value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40));
    if (!done) byte |= 0x80;
    sink_put(sinkP, &byte, 1);
    if (done) return;
  }
}

// Shared by the signed and unsigned decoders; *shiftP is the number of bits read and *lastP holds
// the sign bit for decode_sleb128. Input that ends early or continues past 10 bytes returns 0 with
// the outputs unset, though the cursor has moved over the bytes read.
static int decode_leb128(cursorT *cursorP, uint64T *valueP, int *shiftP, uint8T *lastP) {
  uint64T value = 0;
  for (int i = 0; i < 10; ++i) {
    if (cursorP->P >= cursorP->endP) return 0;
    uint8T byte = *cursorP->P++;
    value |= (uint64T)(byte & 0x7f) << (7 * i);
    if (!(byte & 0x80)) {
      *valueP = value;
      *shiftP = 7 * (i + 1);
      *lastP = byte;
      return 1;
    }
  }
  return 0;
}

int decode_uleb128(cursorT *cursorP, uint64T *valueP) {
  int shift;
  uint8T last;
  return decode_leb128(cursorP, valueP, &shift, &last);
}

int decode_sleb128(cursorT *cursorP, sint64T *valueP) {
  uint64T value;
  int shift;
  uint8T last;
  if (!decode_leb128(cursorP, &value, &shift, &last)) return 0;
  // Bit 6 of the last byte is copied into all higher bits: the byte 7f has shift 7 and becomes all
  // ones, -1. A ten-byte number has shift 70 and already fills the value, and shifting by 64 or
  // more would be undefined.
  if (shift < 64 && (last & 0x40)) value |= ~(uint64T)0 << shift;
  *valueP = (sint64T)value;
  return 1;
}

// Reads little-endian whatever the host. Unlike the LEB128 decoders it checks the whole length
// first, so a failure leaves the cursor where it was.
int get_bytes(cursorT *cursorP, unsigned lth, uint64T *valueP) {
  if (lth > 8 || (size_t)(cursorP->endP - cursorP->P) < lth) return 0;
  uint64T value = 0;
  for (unsigned i = 0; i < lth; ++i) value |= (uint64T)cursorP->P[i] << (8 * i);
  cursorP->P += lth;
  *valueP = value;
  return 1;
}

// A stored block is a 32-bit length in host byte order followed directly by that many bytes.
// memcpy reads the length because the block need not be aligned. The pointer must refer to such a
// block, since the length is what sets the cursor's end.
cursorT block_cursor(const void *blockP) {
  uint32T lth;
  memcpy(&lth, blockP, sizeof(lth));
  const uint8T *bytesP = static_cast<const uint8T *>(blockP) + sizeof(lth);
  cursorT cursor = {bytesP, bytesP + lth};
  return cursor;
}

// Guards the use of value.P as a block: get_frame_base and load_frame_offset ask this before they
// call block_cursor.
int is_block_form(dw_formE form) {
  return form == DW_FORM_block1 || form == DW_FORM_block2 || form == DW_FORM_block4 || form == DW_FORM_block;
}

namespace {

// The one-constant operations: operand length in bytes (0 for LEB128) and sign.
struct const_opT {
  uint8T op;
  uint8T lth;
  uint8T is_signed;
};

const const_opT const_ops[] = {
    {DW_OP_const1u, 1, 0}, {DW_OP_const1s, 1, 1}, {DW_OP_const2u, 2, 0}, {DW_OP_const2s, 2, 1}, {DW_OP_const4u, 4, 0},
    {DW_OP_const4s, 4, 1}, {DW_OP_const8u, 8, 0}, {DW_OP_const8s, 8, 1}, {DW_OP_constu, 0, 0},  {DW_OP_consts, 0, 1},
};

// The result is a full 64-bit pattern whatever the operand width, with signed operands
// sign-extended, so evaluate_block can judge the range by the value alone.
int read_constant(cursorT *cursorP, const const_opT *opP, uint64T *valueP) {
  if (opP->lth == 0) {
    if (opP->is_signed) return decode_sleb128(cursorP, reinterpret_cast<sint64T *>(valueP));
    return decode_uleb128(cursorP, valueP);
  }
  if (!get_bytes(cursorP, opP->lth, valueP)) return 0;
  unsigned bits = 8u * opP->lth;
  // For DW_OP_const1s with operand 0xfe, bits is 8 and the top bit is set, so the upper 56 bits
  // are filled and the value is -2. An 8-byte operand needs no filling, and a shift by 64 would be
  // undefined.
  if (opP->is_signed && bits < 64 && (*valueP >> (bits - 1)) & 1) *valueP |= ~(uint64T)0 << bits;
  return 1;
}

}  // namespace

// Replaces a block that is exactly one constant operation by its value, changing both form and
// value of the attribute. An empty block, another operation or a broken operand returns 0 with the
// attribute untouched. The form is not tested here, so value.P must already point at a block.
int evaluate_block(dwarf_attrT *attributeP) {
  cursorT cursor = block_cursor(attributeP->value.P);
  if (cursor.P >= cursor.endP) return 0;
  uint8T op = *cursor.P++;
  uint64T value = 0;
  int is_signed = 0;
  if (op >= DW_OP_lit0 && op <= DW_OP_lit31) {
    // These operations carry the value in the opcode itself: DW_OP_lit5 gives 5 and has no
    // operand.
    value = op - DW_OP_lit0;
  } else {
    const const_opT *opP = NULL;
    for (const const_opT &row : const_ops)
      if (row.op == op) opP = &row;
    if (!opP || !read_constant(&cursor, opP, &value)) return 0;
    is_signed = opP->is_signed;
  }
  // Bytes left over mean a longer expression, whose result is not the first constant.
  if (cursor.P != cursor.endP) return 0;
  sint64T svalue = (sint64T)value;
  // The form records sign and width for later readers: -2 from a signed operation becomes data4,
  // while 0x100000000 from an unsigned one exceeds 32 bits and becomes ref8.
  if (is_signed)
    attributeP->form = svalue >= INT32_MIN && svalue <= INT32_MAX ? DW_FORM_data4 : DW_FORM_data8;
  else
    attributeP->form = value <= 0xffffffffu ? DW_FORM_ref4 : DW_FORM_ref8;
  attributeP->value.uint64 = value;
  return 1;
}

namespace {

// clang-format off
const char *const tag_names[0x41] = {
    "null", "array_type", "class_type", "entry_point", "enumeration_type", "formal_parameter",
    NULL, NULL, "imported_declaration", NULL, "label", "lexical_block", NULL, "member", NULL,
    "pointer_type", "reference_type", "compile_unit", "string_type", "structure_type", NULL,
    "subroutine_type", "typedef", "union_type", "unspecified_parameters", "variant",
    "common_block", "common_inclusion", "inheritance", "inlined_subroutine", "module",
    "ptr_to_member_type", "set_type", "subrange_type", "with_stmt", "access_declaration",
    "base_type", "catch_block", "const_type", "constant", "enumerator", "file_type", "friend",
    "namelist", "namelist_item", "packed_type", "subprogram", "template_type_parameter",
    "template_value_parameter", "thrown_type", "try_block", "variant_part", "variable",
    "volatile_type", "dwarf_procedure", "restrict_type", "interface_type", "namespace",
    "imported_module", "unspecified_type", "partial_unit", "imported_unit", NULL, "condition",
    "shared_type",
};

// The attribute code is the index, so a row cannot be dropped or moved without shifting the names
// behind it. NULL marks a code without a name, which table_name prints as a number.
const char *const attribute_names[0x69] = {
    NULL, "sibling", "location", "name", NULL, NULL, NULL, NULL, NULL, "ordering", NULL,
    "byte_size", "bit_offset", "bit_size", NULL, NULL, "stmt_list", "low_pc", "high_pc",
    "language", NULL, "discr", "discr_value", "visibility", "import", "string_length",
    "common_reference", "comp_dir", "const_value", "containing_type", "default_value", NULL,
    "inline", "is_optional", "lower_bound", NULL, NULL, "producer\t", NULL, "prototyped", NULL,
    NULL, "return_addr", NULL, "start_scope", NULL, "bit_stride", "upper_bound", NULL,
    "abstract_origin", "accessibility", "address_class", "artificial", "base_types",
    "calling_convention", "count", "data_member_location", "decl_column", "decl_file",
    "decl_line", "declaration", "discr_list", "encoding", "external", "frame_base", "friend",
    "identifier_case", "macro_info", "namelist_item", "priority", "segment", "specification",
    "static_link", "type", "use_location", "variable_parameter", "virtuality",
    "vtable_elem_location", "allocated\t", "associated", "data_location", "byte_stride",
    "entry_pc", "use_UTF8", "extension", "ranges", "trampoline", "call_column", "call_file",
    "call_line", "description", "binary_scale", "decimal_scale", "small", "decimal_sign",
    "digit_count", "picture_string", "mutable", "threads_scaled", "explicit", "object_pointer",
    "endianity", "elemental", "pure", "recursive",
};

// Indexed by form code. The row count is repeated in get_form_name and has to change together with
// this array.
const char *const form_names[0x17] = {
    "null", "addr", NULL, "block2", "block4", "data2", "data4", "data8", "string", "block",
    "block1", "data1", "flag", "sdata", "strp", "udata", "ref_addr", "ref1", "ref2", "ref4",
    "ref8", "ref_udata", "indirect",
};
// clang-format on

const char *table_name(const char *const *tableP, size_t rows, uint32T code, char *bufferP, size_t size) {
  // The range test comes first, so a code read from the input never indexes beyond the table. The
  // fallback needs 11 bytes with its NUL and fits the callers' 16-byte buffers.
  if (code < rows && tableP[code]) return tableP[code];
  snprintf(bufferP, size, "0x%08x", code);
  return bufferP;
}

}  // namespace

// For an unnamed tag the result lives in a static buffer that the next such call overwrites. The
// attribute and form functions have buffers of their own, so one name of each kind can be used in
// the same print call.
const char *get_tag_name(uint32T tag) {
  static char buffer[16];
  return table_name(tag_names, 0x41, tag, buffer, sizeof(buffer));
}

const char *get_attribute_name(uint32T attribute) {
  static char buffer[16];
  // This code lies beyond the last row of attribute_names, so the lookup would print it as a
  // number.
  if (attribute == DW_AT_signature) return "signature";
  return table_name(attribute_names, 0x69, attribute, buffer, sizeof(buffer));
}

const char *get_form_name(uint32T form) {
  static char buffer[16];
  return table_name(form_names, 0x17, form, buffer, sizeof(buffer));
}

namespace {

// Operand lists for op_table, in the order the operands follow the opcode and ended by
// DW_FORM_null. Operations without operands have a NULL pointer there instead of an empty list.
const dw_formE op_args_addr[] = {DW_FORM_addr, DW_FORM_null};
const dw_formE op_args_int8[] = {DW_FORM_data1, DW_FORM_null};
const dw_formE op_args_int16[] = {DW_FORM_data2, DW_FORM_null};
const dw_formE op_args_int32[] = {DW_FORM_data4, DW_FORM_null};
const dw_formE op_args_int64[] = {DW_FORM_data8, DW_FORM_null};
const dw_formE op_args_udata[] = {DW_FORM_udata, DW_FORM_null};
const dw_formE op_args_sdata[] = {DW_FORM_sdata, DW_FORM_null};
const dw_formE op_args_udata_sdata[] = {DW_FORM_udata, DW_FORM_sdata, DW_FORM_null};
const dw_formE op_args_udata_udata[] = {DW_FORM_udata, DW_FORM_udata, DW_FORM_null};
const dw_formE op_args_indirect[] = {DW_FORM_indirect, DW_FORM_null};

}  // namespace

// clang-format off
const op_tableT op_table[0x9e] = {
    {NULL, NULL}, {NULL, NULL}, {NULL, NULL}, {"addr", op_args_addr}, {NULL, NULL}, {NULL, NULL},
    {"deref", NULL}, {NULL, NULL}, {"const1u", op_args_int8}, {"const1s", op_args_int8},
    {"const2u", op_args_int16}, {"const2s", op_args_int16}, {"const4u", op_args_int32},
    {"const4s", op_args_int32}, {"const8u", op_args_int64}, {"const8s", op_args_int64},
    {"constu", op_args_udata}, {"consts", op_args_sdata}, {"dup", NULL}, {"drop", NULL},
    {"over", NULL}, {"pick", op_args_int8}, {"swap", NULL}, {"rot", NULL}, {"xderef", NULL},
    {"abs", NULL}, {"and", NULL}, {"div", NULL}, {"minus", NULL}, {"mod", NULL}, {"mul", NULL},
    {"neg", NULL}, {"not", NULL}, {"or", NULL}, {"plus", NULL}, {"plus_uconst", op_args_udata},
    {"shl", NULL}, {"shr", NULL}, {"shra", NULL}, {"xor", NULL}, {"bra", op_args_int16},
    {"eq", NULL}, {"ge", NULL}, {"gt", NULL}, {"le", NULL}, {"lt", NULL}, {"ne", NULL},
    {"skip", op_args_int16}, {"lit0", NULL}, {"lit1", NULL}, {"lit2", NULL}, {"lit3", NULL},
    {"lit4", NULL}, {"lit5", NULL}, {"lit6", NULL}, {"lit7", NULL}, {"lit8", NULL},
    {"lit9", NULL}, {"lit10", NULL}, {"lit11", NULL}, {"lit12", NULL}, {"lit13", NULL},
    {"lit14", NULL}, {"lit15", NULL}, {"lit16", NULL}, {"lit17", NULL}, {"lit18", NULL},
    {"lit19", NULL}, {"lit20", NULL}, {"lit21", NULL}, {"lit22", NULL}, {"lit23", NULL},
    {"lit24", NULL}, {"lit25", NULL}, {"lit26", NULL}, {"lit27", NULL}, {"lit28", NULL},
    {"lit29", NULL}, {"lit30", NULL}, {"lit31", NULL}, {"reg0", NULL}, {"reg1", NULL},
    {"reg2", NULL}, {"reg3", NULL}, {"reg4", NULL}, {"reg5", NULL}, {"reg6", NULL},
    {"reg7", NULL}, {"reg8", NULL}, {"reg9", NULL}, {"reg10", NULL}, {"reg11", NULL},
    {"reg12", NULL}, {"reg13", NULL}, {"reg14", NULL}, {"reg15", NULL}, {"reg16", NULL},
    {"reg17", NULL}, {"reg18", NULL}, {"reg19", NULL}, {"reg20", NULL}, {"reg21", NULL},
    {"reg22", NULL}, {"reg23", NULL}, {"reg24", NULL}, {"reg25", NULL}, {"reg26", NULL},
    {"reg27", NULL}, {"reg28", NULL}, {"reg29", NULL}, {"reg30", NULL}, {"reg31", NULL},
    {"breg0", op_args_sdata}, {"breg1", op_args_sdata}, {"breg2", op_args_sdata},
    {"breg3", op_args_sdata}, {"breg4", op_args_sdata}, {"breg5", op_args_sdata},
    {"breg6", op_args_sdata}, {"breg7", op_args_sdata}, {"breg8", op_args_sdata},
    {"breg9", op_args_sdata}, {"breg10", op_args_sdata}, {"breg11", op_args_sdata},
    {"breg12", op_args_sdata}, {"breg13", op_args_sdata}, {"breg14", op_args_sdata},
    {"breg15", op_args_sdata}, {"breg16", op_args_sdata}, {"breg17", op_args_sdata},
    {"breg18", op_args_sdata}, {"breg19", op_args_sdata}, {"breg20", op_args_sdata},
    {"breg21", op_args_sdata}, {"breg22", op_args_sdata}, {"breg23", op_args_sdata},
    {"breg24", op_args_sdata}, {"breg25", op_args_sdata}, {"breg26", op_args_sdata},
    {"breg27", op_args_sdata}, {"breg28", op_args_sdata}, {"breg29", op_args_sdata},
    {"breg30", op_args_sdata}, {"breg31", op_args_sdata}, {"regx", op_args_udata},
    {"fbreg", op_args_sdata}, {"bregx", op_args_udata_sdata}, {"piece", op_args_udata},
    {"deref_size", op_args_int8}, {"xderef_size", op_args_int8}, {"nop", NULL},
    {"push_object_address", NULL}, {"call2", op_args_int16}, {"call4", op_args_int32},
    {"call_ref", op_args_indirect}, {"form_tls_address", NULL}, {"call_frame_cfa", NULL},
    {"bit_piece", op_args_udata_udata},
};
// clang-format on

dw_opE get_frame_base(dwarf_attrT *attributeP) {
  if (!is_block_form(attributeP->form)) return DW_OP_unknown;
  cursorT cursor = block_cursor(attributeP->value.P);
  // Only a lone opcode, such as DW_OP_call_frame_cfa, qualifies; an operation with an operand
  // makes the block longer and yields DW_OP_unknown.
  if (cursor.endP - cursor.P != 1) return DW_OP_unknown;
  return (dw_opE)*cursor.P;
}

// Sets is_static to 1 for a location starting with DW_OP_addr and to -1 for one that is neither
// that nor DW_OP_fbreg. A frame-relative location sets only frame_offset, and only if the operand
// fills the rest of the block: operand byte 6c gives -20. If it does not, the location keeps the
// values it came with.
void load_frame_offset(dwarf_attrT *attributeP, locationT *locationP) {
  if (!is_block_form(attributeP->form)) {
    locationP->is_static = -1;
    return;
  }
  cursorT cursor = block_cursor(attributeP->value.P);
  // An empty location is no location the queries can use.
  uint8T op = cursor.P < cursor.endP ? *cursor.P++ : (uint8T)DW_OP_unknown;
  sint64T offset;
  if (op == DW_OP_addr)
    locationP->is_static = 1;
  else if (op != DW_OP_fbreg)
    locationP->is_static = -1;
  else if (decode_sleb128(&cursor, &offset) && cursor.P == cursor.endP)
    locationP->frame_offset = (int)offset;
}

// The directive loaders that read label operands.

int Cdwarf::load_label(char **atPP, urefT *valueP) {
  // The operand runs to a newline, space, comma or the end of the text. The value is the label's
  // lineno, not an address. An unknown name still returns 1 and yields no_label, which fits in 32
  // bits and differs from the 0xffffffff that load_uint12 tests for.
  char *P = *atPP;
  while (*P && *P != '\n' && *P != ' ' && *P != ',') ++P;
  labelT *labelP = find_label(*atPP, (size_t)(P - *atPP));
  *valueP = labelP ? (urefT)(sint64T)labelP->lineno : no_label;
  *atPP = P;
  return 1;
}

// A number, or a label operand when the operand does not begin with a digit.
static int load_operand(Cdwarf *dwarfP, char **atPP, const char *prefixP, uint64T max, uint64T *valueP) {
  size_t lth = begins(*atPP, prefixP);
  if (!lth) return 0;
  char *P = *atPP + lth;
  // Anything that does not start with a digit goes to load_label, which accepts every name, so
  // errors in such an operand show up only in the range test or in end_line.
  if (is_digit(*P) ? !load_unsigned(&P, valueP) : !dwarfP->load_label(&P, valueP)) return 0;
  if (*valueP > max) return 0;
  return end_line(atPP, P);
}

int Cdwarf::load_uint32(char **atPP, uint32T *valueP) {
  uint64T value;
  if (!load_operand(this, atPP, " .long ", 0xffffffffu, &value)) return 0;
  *valueP = (uint32T)value;
  g_offset += 4;
  return 1;
}

int Cdwarf::load_uint64(char **atPP, uint64T *valueP) {
  if (!load_operand(this, atPP, " .quad ", UINT64_MAX, valueP)) return 0;
  g_offset += 8;
  return 1;
}

// The directive decides the width: a .long operand is widened from 32 bits, and anything else must
// be a .quad.
int Cdwarf::load_addr(char **atPP, urefT *valueP) {
  if (!begins(*atPP, " .l")) return load_uint64(atPP, valueP);
  uint32T value;
  if (!load_uint32(atPP, &value)) return 0;
  *valueP = value;
  return 1;
}

int Cdwarf::load_uint12(char **atPP, urefT *valueP) {
  uint32T value;
  if (!load_uint32(atPP, &value)) return 0;
  // In DWARF a length of 0xffffffff announces the 64-bit format, with the real length in the next
  // 8 bytes. Both lines together add 12 to g_offset; if the second does not parse, the first stays
  // consumed and counted.
  if (value != 0xffffffffu) {
    *valueP = value;
    return 1;
  }
  return load_uint64(atPP, valueP);
}

// GCC writes the 8-byte operand of a thread-local variable's location as
// " .long NAME@dtpoff, 0": the offset is known only at link time.
static int load_tls_offset(char **atPP) {
  size_t lth = begins(*atPP, " .long ");
  if (!lth) return 0;
  // Unlike load_label this also stops at the @ sign, so that the suffix can be matched exactly. A
  // plain .long line fails that match without moving *atPP.
  char *P = *atPP + lth;
  while (*P && *P != '\n' && *P != ' ' && *P != ',' && *P != '@') ++P;
  size_t tail = begins(P, "@dtpoff, 0");
  if (!tail || !end_line(atPP, P + tail)) return 0;
  g_offset += 8;
  return 1;
}

// Takes directives until lth bytes have been added, measured by sinkP->at, so it works the same
// with a sink that only counts. A length of 0 succeeds without reading. On failure *atPP stays
// behind the last directive accepted.
int Cdwarf::load_block(char **atPP, sinkT *sinkP, uint32T lth) {
  size_t start = sinkP->at;
  while (sinkP->at - start < lth) {
    char *P = *atPP;
    if (P[0] != ' ' || P[1] != '.') return 0;
    uint8T byte;
    uint16T half;
    uint32T word;
    uint64T quad;
    sint64T signed_value;
    // The letter after the dot only selects a candidate; the loader called still checks the full
    // directive name.
    switch (P[2]) {
      case 'b':
        if (!load_uint8(atPP, &byte)) return 0;
        sink_put_le(sinkP, byte, 1);
        break;
      case 'v':
        if (!load_uint16(atPP, &half)) return 0;
        sink_put_le(sinkP, half, 2);
        break;
      case 'l':
        // Tried first, since load_uint32 would stop at the comma of such a line; an ordinary .long
        // falls through to it unchanged.
        if (load_tls_offset(atPP)) {
          // Eight zero bytes stand in for the unknown offset, so the block's size matches the 8
          // added to g_offset.
          sink_put_le(sinkP, 0, 8);
        } else if (load_uint32(atPP, &word)) {
          sink_put_le(sinkP, word, 4);
        } else {
          return 0;
        }
        break;
      case 'q':
        if (!load_uint64(atPP, &quad)) return 0;
        sink_put_le(sinkP, quad, 8);
        break;
      case 'u':
        if (!load_uleb128(atPP, &word)) return 0;
        // The text gives only the value, so the bytes are produced again in the shortest form, the
        // same length load_uleb128 counted.
        encode_uleb128(word, sinkP);
        break;
      case 's':
        // Both .sleb128 and .string begin with s, so the next letter decides. Strings are stored
        // decoded, and their closing NUL counts towards lth.
        if (P[3] == 'l') {
          if (!load_sleb128(atPP, &signed_value)) return 0;
          encode_sleb128(signed_value, sinkP);
        } else if (P[3] != 't' || !load_string(atPP, sinkP, 0)) {
          return 0;
        }
        break;
      default:
        return 0;
    }
  }
  // The last directive may overshoot: two .value lines for an lth of 3 add 4 bytes, and the block
  // is refused.
  return sinkP->at - start == lth;
}
