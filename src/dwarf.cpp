// The DWARF reader, in three parts: the directive loaders (one directive line
// of assembler text to a value, LEB128, strings, blocks, the name tables), the
// section loaders (string table, abbreviation table, entry tree, trace) and
// the queries (frame operands and vtable slots). Stored bytes are only read
// through a cursorT, which never passes the end of what holds them.
#include "dwarf.h"
#include "function.h"
#include "util.h"
#include "xmalloc.h"

#include <assert.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

int g_offset = 0;
// The driver owns the trace switch; this weak definition serves what links
// the reader without the driver (the tests, the fuzz target).
__attribute__((weak)) int g_debug_dwarf = 0;
Cdwarf g_dwarf;

// ===========================================================================
// Directive loaders
// ===========================================================================

namespace {

const uint64T max_uleb128[10] = {
    0x7full, 0x3fffull, 0x1fffffull, 0xfffffffull, 0x7ffffffffull, 0x3ffffffffffull,
    0x1ffffffffffffull, 0xffffffffffffffull, 0x7fffffffffffffffull, 0xffffffffffffffffull,
};
const sint64T max_sleb128[10] = {
    0x3fll, 0x1fffll, 0xfffffll, 0x7ffffffll, 0x3ffffffffll, 0x1ffffffffffll,
    0xffffffffffffll, 0x7fffffffffffffll, 0x3fffffffffffffffll, 0x7fffffffffffffffll,
};
const sint64T min_sleb128[10] = {
    -0x40ll, -0x2000ll, -0x100000ll, -0x8000000ll, -0x400000000ll, -0x20000000000ll,
    -0x1000000000000ll, -0x80000000000000ll, -0x4000000000000000ll, INT64_MIN,
};

// The value of a label operand that names no label of the file.
const urefT no_label = 0xffff1111u;

// Escapes of decoded strings that stand for a control character.
const char escape_table[] = "n\nt\tv\vb\br\rf\fa\a";

size_t begins(const char *textP, const char *prefixP) {
  size_t lth = strlen(prefixP);
  return strncmp(textP, prefixP, lth) == 0 ? lth : 0;
}

int is_digit(char c) { return c >= '0' && c <= '9'; }
int is_octal(char c) { return c >= '0' && c <= '7'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every directive ends at its operand: the newline must follow directly.
int end_line(char **atPP, char *P) {
  if (*P != '\n') return 0;
  *atPP = P + 1;
  return 1;
}

void skip_line(char **atPP) {
  char *P = *atPP;
  while (*P && *P != '\n') ++P;
  *atPP = *P ? P + 1 : P;
}

int uleb128_length(uint64T value) {
  int n = 0;
  while (n < 9 && value > max_uleb128[n]) ++n;
  return n + 1;
}

int sleb128_length(sint64T value) {
  int n = 0;
  while (n < 9 && (value > max_sleb128[n] || value < min_sleb128[n])) ++n;
  return n + 1;
}

void sink_put(sinkT *sinkP, const void *bytesP, size_t lth) {
  if (sinkP->baseP) {
    if (sinkP->at > sinkP->cap || lth > sinkP->cap - sinkP->at)
      sinkP->bad = 1;
    else
      memcpy(sinkP->baseP + sinkP->at, bytesP, lth);
  }
  sinkP->at += lth;
}

void sink_put_le(sinkT *sinkP, uint64T value, unsigned lth) {
  uint8T bytes[8];
  for (unsigned i = 0; i < lth; ++i) bytes[i] = (uint8T)(value >> (8 * i));
  sink_put(sinkP, bytes, lth);
}

void sink_align(sinkT *sinkP, size_t alignment) {
  sinkP->at = (sinkP->at + alignment - 1) & ~(alignment - 1);
}

char decode_escape(const char *P, size_t *lthP) {
  char c = P[1];
  if (c >= '0' && c <= '3') {
    *lthP = 4;
    return (char)(uint8T)(64 * (c - '0') + 8 * (P[2] - '0') + (P[3] - '0'));
  }
  *lthP = 2;
  for (const char *tableP = escape_table; *tableP; tableP += 2)
    if (*tableP == c) return tableP[1];
  return c;
}

}  // namespace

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
    if (negative) value = 0 - value;
  }
  *valueP = (sint64T)value;
  *atPP = P;
  return 1;
}

// A number directive: prefix, number, newline; the value must not exceed max.
static int load_number(char **atPP, const char *prefixP, uint64T max, uint64T *valueP) {
  size_t lth = begins(*atPP, prefixP);
  if (!lth) return 0;
  char *P = *atPP + lth;
  if (!load_unsigned(&P, valueP) || *valueP > max) return 0;
  return end_line(atPP, P);
}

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

int load_string1(char **atPP, sinkT *sinkP, int escape) {
  char *P = *atPP;
  while (*P != '"') {
    if (*P == '\n' || *P == '\0') return 0;
    if (*P != '\\') {
      sink_put(sinkP, P++, 1);
      ++g_offset;
      continue;
    }
    if (P[1] == '\n' || P[1] == '\0') return 0;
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
  sink_put(sinkP, "", 1);
  ++g_offset;
  return end_line(atPP, P + 1);
}

int load_string(char **atPP, sinkT *sinkP, int escape) {
  char *P = *atPP;
  // Long strings come in .ascii pieces; each piece's NUL is overwritten by the next.
  for (size_t lth; (lth = begins(P, " .ascii \"")) != 0;) {
    P += lth;
    if (!load_string1(&P, sinkP, escape)) return 0;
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
    int done = (value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40));
    if (!done) byte |= 0x80;
    sink_put(sinkP, &byte, 1);
    if (done) return;
  }
}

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
  if (shift < 64 && (last & 0x40)) value |= ~(uint64T)0 << shift;
  *valueP = (sint64T)value;
  return 1;
}

int get_bytes(cursorT *cursorP, unsigned lth, uint64T *valueP) {
  if (lth > 8 || (size_t)(cursorP->endP - cursorP->P) < lth) return 0;
  uint64T value = 0;
  for (unsigned i = 0; i < lth; ++i) value |= (uint64T)cursorP->P[i] << (8 * i);
  cursorP->P += lth;
  *valueP = value;
  return 1;
}

cursorT block_cursor(const void *blockP) {
  uint32T lth;
  memcpy(&lth, blockP, sizeof(lth));
  const uint8T *bytesP = static_cast<const uint8T *>(blockP) + sizeof(lth);
  cursorT cursor = {bytesP, bytesP + lth};
  return cursor;
}

static int is_block_form(dw_formE form) {
  return form == DW_FORM_block1 || form == DW_FORM_block2 || form == DW_FORM_block4 ||
         form == DW_FORM_block;
}

namespace {

// The one-constant operations: operand length in bytes (0 for LEB128) and sign.
struct const_opT {
  uint8T op;
  uint8T lth;
  uint8T is_signed;
};

const const_opT const_ops[] = {
    {DW_OP_const1u, 1, 0}, {DW_OP_const1s, 1, 1}, {DW_OP_const2u, 2, 0}, {DW_OP_const2s, 2, 1},
    {DW_OP_const4u, 4, 0}, {DW_OP_const4s, 4, 1}, {DW_OP_const8u, 8, 0}, {DW_OP_const8s, 8, 1},
    {DW_OP_constu, 0, 0},  {DW_OP_consts, 0, 1},
};

int read_constant(cursorT *cursorP, const const_opT *opP, uint64T *valueP) {
  if (opP->lth == 0) {
    if (opP->is_signed) return decode_sleb128(cursorP, reinterpret_cast<sint64T *>(valueP));
    return decode_uleb128(cursorP, valueP);
  }
  if (!get_bytes(cursorP, opP->lth, valueP)) return 0;
  unsigned bits = 8u * opP->lth;
  if (opP->is_signed && bits < 64 && (*valueP >> (bits - 1)) & 1) *valueP |= ~(uint64T)0 << bits;
  return 1;
}

}  // namespace

int evaluate_block(dwarf_attrT *attributeP) {
  cursorT cursor = block_cursor(attributeP->value.P);
  if (cursor.P >= cursor.endP) return 0;
  uint8T op = *cursor.P++;
  uint64T value = 0;
  int is_signed = 0;
  if (op >= DW_OP_lit0 && op <= DW_OP_lit31) {
    value = op - DW_OP_lit0;
  } else {
    const const_opT *opP = NULL;
    for (const const_opT &row : const_ops)
      if (row.op == op) opP = &row;
    if (!opP || !read_constant(&cursor, opP, &value)) return 0;
    is_signed = opP->is_signed;
  }
  if (cursor.P != cursor.endP) return 0;
  sint64T svalue = (sint64T)value;
  if (is_signed)
    attributeP->form = svalue >= INT32_MIN && svalue <= INT32_MAX ? DW_FORM_data4 : DW_FORM_data8;
  else
    attributeP->form = value <= 0xffffffffu ? DW_FORM_ref4 : DW_FORM_ref8;
  attributeP->value.uint64 = value;
  return 1;
}

namespace {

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

const char *const form_names[0x17] = {
    "null", "addr", NULL, "block2", "block4", "data2", "data4", "data8", "string", "block",
    "block1", "data1", "flag", "sdata", "strp", "udata", "ref_addr", "ref1", "ref2", "ref4",
    "ref8", "ref_udata", "indirect",
};

const char *table_name(const char *const *tableP, size_t rows, uint32T code, char *bufferP,
                       size_t size) {
  if (code < rows && tableP[code]) return tableP[code];
  snprintf(bufferP, size, "0x%08x", code);
  return bufferP;
}

}  // namespace

const char *get_tag_name(uint32T tag) {
  static char buffer[16];
  return table_name(tag_names, 0x41, tag, buffer, sizeof(buffer));
}

const char *get_attribute_name(uint32T attribute) {
  static char buffer[16];
  if (attribute == DW_AT_signature) return "signature";
  return table_name(attribute_names, 0x69, attribute, buffer, sizeof(buffer));
}

const char *get_form_name(uint32T form) {
  static char buffer[16];
  return table_name(form_names, 0x17, form, buffer, sizeof(buffer));
}

namespace {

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

struct op_tableT {
  const char *nameP;
  const dw_formE *argsP;
};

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

}  // namespace

dw_opE get_frame_base(dwarf_attrT *attributeP) {
  if (!is_block_form(attributeP->form)) return DW_OP_unknown;
  cursorT cursor = block_cursor(attributeP->value.P);
  if (cursor.endP - cursor.P != 1) return DW_OP_unknown;
  return (dw_opE)*cursor.P;
}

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
  char *P = *atPP;
  while (*P && *P != '\n' && *P != ' ' && *P != ',') ++P;
  labelT *labelP = find_label(*atPP, (size_t)(P - *atPP));
  *valueP = labelP ? (urefT)(sint64T)labelP->lineno : no_label;
  *atPP = P;
  return 1;
}

// A number, or a label operand when the operand does not begin with a digit.
static int load_operand(Cdwarf *dwarfP, char **atPP, const char *prefixP, uint64T max,
                        uint64T *valueP) {
  size_t lth = begins(*atPP, prefixP);
  if (!lth) return 0;
  char *P = *atPP + lth;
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
  char *P = *atPP + lth;
  while (*P && *P != '\n' && *P != ' ' && *P != ',' && *P != '@') ++P;
  size_t tail = begins(P, "@dtpoff, 0");
  if (!tail || !end_line(atPP, P + tail)) return 0;
  g_offset += 8;
  return 1;
}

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
        if (load_tls_offset(atPP)) {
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
        encode_uleb128(word, sinkP);
        break;
      case 's':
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
  return sinkP->at - start == lth;
}

// ===========================================================================
// Section loaders
// ===========================================================================

namespace {

// Tables larger than this are refused: no honest compile unit comes near it,
// and a hostile one must not make the reader ask for gigabytes.
const size_t max_table_size = (size_t)1 << 30;
// Codes are numbered densely by GCC; a table may leave this many unused.
const uint32T abbrev_code_slack = 1024;

const char load_failed_message[] = "** Dwarf section %s not read, no DWARF in %s\n";

int is_label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' ||
         c == '.';
}

uint32T hash_text(const char *textP, size_t lth) {
  uint32T hash = 2166136261u;
  for (size_t i = 0; i < lth; ++i) hash = (hash ^ (uint8T)textP[i]) * 16777619u;
  return hash;
}

// The whole length of a label: its text runs up to the ':' that ended it.
size_t label_length(const labelT *labelP) {
  size_t lth = 0;
  while (is_label_char(labelP->labelP[lth])) ++lth;
  return (signed char)lth == labelP->label_lth ? lth : 0;
}

void *grow_buffer(void *oldP, size_t size) {
  xfree2(&oldP);
  return xmalloc2((uint32_t)size, __FILE__, __LINE__);
}

}  // namespace

Cdwarf::Cdwarf()
    : m_labelsP(NULL),
      m_header(),
      m_abbrev_max(0),
      m_abbrev_need(0),
      m_abbrevP(NULL),
      m_nodes_lth(0),
      m_nodeP(NULL),
      m_depth(0),
      m_strings_lth(0),
      m_strings_max(0),
      m_stringsP(NULL),
      m_functionP(NULL),
      m_frame_base(DW_OP_unknown),
      m_locations(0),
      m_max_locations(0),
      m_locationsP(NULL),
      m_label_slotsP(NULL),
      m_label_slots(0),
      m_assemblerP(NULL),
      m_destructorP(NULL),
      m_destructor_max(0),
      m_indexP(NULL),
      m_parentsP(NULL),
      m_index_lth(0),
      m_index_max(0),
      m_subprogramsP(NULL),
      m_matchedP(NULL),
      m_subprograms(0),
      m_subprograms_max(0),
      m_subprograms_listed(0),
      m_by_signatureP(NULL),
      m_by_signature(0),
      m_by_nameP(NULL),
      m_by_name(0),
      m_stampsP(NULL),
      m_stamp(0),
      m_nestedP(NULL),
      m_nested(0),
      m_originsP(NULL),
      m_origins(0),
      m_origins_max(0) {}

Cdwarf::~Cdwarf() {
  xfree2(&m_abbrevP);
  xfree2(&m_nodeP);
  xfree2(&m_stringsP);
  xfree2(&m_locationsP);
  xfree2(&m_label_slotsP);
  xfree2(&m_destructorP);
  xfree2(&m_indexP);
  xfree2(&m_parentsP);
  xfree2(&m_subprogramsP);
  xfree2(&m_matchedP);
  xfree2(&m_by_signatureP);
  xfree2(&m_by_nameP);
  xfree2(&m_stampsP);
  xfree2(&m_nestedP);
  xfree2(&m_originsP);
}

// Two words per slot: the table index of the label plus 1 (0: empty), and the
// label's whole length. Only the first of equal labels is entered, so a
// look-up finds what a scan from the first entry would find.
void Cdwarf::set_labels(labelT *labelsP) {
  m_labelsP = labelsP;
  size_t labels = 0;
  while (m_labelsP && m_labelsP[labels].labelP) ++labels;
  size_t slots = 16;
  while (slots < 2 * labels) slots *= 2;
  if (slots > m_label_slots) {
    if (slots * 2 * sizeof(uint32T) > max_table_size) outofmemory();
    m_label_slotsP = static_cast<uint32T *>(grow_buffer(m_label_slotsP, slots * 2 * sizeof(uint32T)));
    m_label_slots = (uint32T)slots;
  }
  memset(m_label_slotsP, 0, (size_t)m_label_slots * 2 * sizeof(uint32T));
  uint32T mask = m_label_slots - 1;
  for (size_t i = 0; i < labels; ++i) {
    size_t lth = label_length(&m_labelsP[i]);
    if (!lth) continue;
    const char *textP = m_labelsP[i].labelP;
    uint32T slot = hash_text(textP, lth) & mask;
    for (;; slot = (slot + 1) & mask) {
      uint32T *slotP = &m_label_slotsP[2 * slot];
      if (!slotP[0]) {
        slotP[0] = (uint32T)i + 1;
        slotP[1] = (uint32T)lth;
        break;
      }
      if (slotP[1] == lth && memcmp(m_labelsP[slotP[0] - 1].labelP, textP, lth) == 0) break;
    }
  }
}

labelT *Cdwarf::find_label(const char *tokenP, size_t lth) {
  if (!m_label_slotsP || !lth) return NULL;
  uint32T mask = m_label_slots - 1;
  for (uint32T slot = hash_text(tokenP, lth) & mask;; slot = (slot + 1) & mask) {
    uint32T *slotP = &m_label_slotsP[2 * slot];
    if (!slotP[0]) return NULL;
    labelT *labelP = &m_labelsP[slotP[0] - 1];
    if (slotP[1] == lth && memcmp(labelP->labelP, tokenP, lth) == 0) return labelP;
  }
}

void Cdwarf::load(labelT *labelsP, char *debug_abbrevP, char *debug_infoP, char *debug_strP) {
  set_labels(labelsP);
  m_strings_lth = 0;
  m_functionP = NULL;
  m_subprograms_listed = 0;
  if (!debug_abbrevP || !debug_infoP) {
    unload();
    return;
  }
  const char *failedP = NULL;
  if (debug_strP && !load_string_table(labelsP, debug_strP))
    failedP = ".debug_str";
  else if (!load_debug_abbrev(debug_abbrevP))
    failedP = ".debug_abbrev";
  else if (!load_debug_info(debug_infoP))
    failedP = ".debug_info";
  if (!failedP) return;
  fprintf(stderr, load_failed_message, failedP, m_assemblerP ? m_assemblerP : "?");
  unload();
}

void Cdwarf::unload() {
  xfree2(&m_nodeP);
  m_nodes_lth = 0;
  m_index_lth = 0;
  m_subprograms_listed = 0;
  m_functionP = NULL;
}

// Label lines that stand directly before the given text (a reader that
// skipped them after the section line) name its first string.
static void label_first_string(labelT *labelsP, char *debug_strP) {
  labelT *labelP = labelsP;
  while (labelP->labelP && labelP->labelP < debug_strP) ++labelP;
  for (char *endP = debug_strP; labelP > labelsP; endP = labelP->labelP) {
    --labelP;
    size_t lth = label_length(labelP);
    if (!lth || labelP->labelP + lth + 2 != endP) return;
    labelP->lineno = 0;
  }
}

// What a line of the .debug_str text is. Only .string and .ascii lines hold
// strings; every other directive (visibility of declarations, .ident, .set,
// .size, .symver) is passed over, and .section ends the table.
enum string_lineE { String_line, End_line, Other_directive, Label_line };

static string_lineE string_line(const char *P) {
  if (begins(P, " .section")) return End_line;
  if (begins(P, " .string") || begins(P, " .ascii")) return String_line;
  if (begins(P, " .")) return Other_directive;
  return Label_line;
}

int Cdwarf::load_string_table(labelT *labelsP, char *debug_strP) {
  // First pass: measure, and give each label the offset of its string.
  label_first_string(labelsP, debug_strP);
  labelT *labelP = labelsP;
  size_t count = 0;
  for (char *P = debug_strP;;) {
    if (*P == '\0') return 0;
    string_lineE kind = string_line(P);
    if (kind == End_line) break;
    if (kind == Other_directive) {
      skip_line(&P);
    } else if (kind == String_line) {
      sinkT sink = {NULL, 0, 0, 0};
      if (!load_string(&P, &sink, 0)) return 0;
      count += sink.at;
      if (count > INT32_MAX) return 0;
    } else {
      while (labelP->labelP && labelP->labelP < P) ++labelP;
      if (labelP->labelP != P) return 0;
      labelP->lineno = (int)count;
      skip_line(&P);
    }
  }
  m_strings_lth = (uint32T)count;
  if (m_strings_max < count) {
    size_t capacity = m_strings_max ? m_strings_max : 1024;
    do capacity *= 2;
    while (capacity < count);
    m_stringsP = static_cast<char *>(grow_buffer(m_stringsP, capacity));
    m_strings_max = (uint32T)capacity;
  }
  // Second pass: store.
  sinkT sink = {m_stringsP, 0, m_strings_max, 0};
  for (char *P = debug_strP; *P;) {
    string_lineE kind = string_line(P);
    if (kind == End_line) break;
    if (kind == String_line) {
      if (!load_string(&P, &sink, 0)) return 0;
    } else {
      skip_line(&P);
    }
  }
  return !sink.bad && sink.at == count;
}

// One abbreviation: its code, tag and children flag, then its pairs of
// attribute name and form up to the pair 0, 0. With specsP null it counts.
static int load_abbrev_entry(char **atPP, dwarf_abbrevT *entryP,
                             dwarf_abbrev_attrT *specsP, size_t *usedP, size_t limit) {
  uint32T tag, name, form;
  uint8T children;
  if (!load_uleb128(atPP, &tag) || !load_uint8(atPP, &children)) return 0;
  if (entryP) {
    if (entryP->attributesP || children > DW_CHILDREN_yes) return 0;
    entryP->tag = (dw_tagE)tag;
    entryP->children = (dw_childrenE)children;
    entryP->attributesP = specsP + *usedP;
    entryP->attributes = 0;
  }
  for (;;) {
    if (!load_uleb128(atPP, &name) || !load_uleb128(atPP, &form)) return 0;
    if (name == 0 && form == 0) return 1;
    if (entryP) {
      if (*usedP >= limit) return 0;
      specsP[*usedP].name = (dw_atE)name;
      specsP[*usedP].form = (dw_formE)form;
      ++entryP->attributes;
    }
    ++*usedP;
  }
}

int Cdwarf::load_debug_abbrev(char *debug_abbrevP) {
  size_t entries = 0, pairs = 0;
  uint32T max = 0, code;
  for (char *P = debug_abbrevP;;) {
    if (!load_uleb128(&P, &code)) return 0;
    if (code == 0) break;
    if (!load_abbrev_entry(&P, NULL, NULL, &pairs, 0)) return 0;
    ++entries;
    if (code > max) max = code;
  }
  if (max > entries + abbrev_code_slack) return 0;
  size_t need = ((size_t)max + 1) * sizeof(dwarf_abbrevT) + pairs * sizeof(dwarf_abbrev_attrT);
  if (need > max_table_size) return 0;
  if (!m_abbrevP || m_abbrev_need < need) {
    m_abbrevP = static_cast<dwarf_abbrevT *>(grow_buffer(m_abbrevP, need));
    m_abbrev_need = (unsigned)need;
  }
  m_abbrev_max = max;
  memset(m_abbrevP, 0, ((size_t)max + 1) * sizeof(dwarf_abbrevT));
  dwarf_abbrev_attrT *specsP = reinterpret_cast<dwarf_abbrev_attrT *>(m_abbrevP + max + 1);
  size_t used = 0;
  for (char *P = debug_abbrevP;;) {
    if (!load_uleb128(&P, &code)) return 0;
    if (code == 0) break;
    if (code > max || !load_abbrev_entry(&P, &m_abbrevP[code], specsP, &used, pairs))
      return 0;
  }
  return used == pairs;
}

int Cdwarf::load_header(char **atPP) {
  return load_uint12(atPP, &m_header.unit_length) && load_uint16(atPP, &m_header.version) &&
         (m_header.version == 2 || m_header.version == 3) &&
         load_uint12(atPP, &m_header.debug_abbrev_offset) &&
         load_uint8(atPP, &m_header.address_size) &&
         (m_header.address_size == 4 || m_header.address_size == 8);
}

int Cdwarf::load_debug_info(char *debug_infoP) {
  char *P = debug_infoP;
  g_offset = 0;
  if (!load_header(&P)) return 0;
  int first = g_offset;
  char *textP = P;
  sinkT size = {NULL, 0, 0, 0};
  m_depth = 0;
  if (load_node(&textP, &size, NULL) != 1) return 0;
  int end = g_offset;
  g_offset = first;
  if (size.at > max_table_size) return 0;
  if (m_nodes_lth < size.at) {
    m_nodeP = static_cast<dwarf_nodeT *>(grow_buffer(m_nodeP, size.at));
    m_nodes_lth = (unsigned)size.at;
  }
  sinkT store = {reinterpret_cast<char *>(m_nodeP), 0, m_nodes_lth, 0};
  dwarf_nodeT *rootP = NULL;
  textP = P;
  m_depth = 0;
  if (load_node(&textP, &store, &rootP) != 1) return 0;
  if (store.bad || store.at != size.at || g_offset != end) return 0;
  if (rootP->tag != DW_TAG_compile_unit && rootP->tag != DW_TAG_partial_unit) return 0;
  rootP->next_siblingP = NULL;
  index_entries();
  return 1;
}

// Entries in text order, which is offset order, each with the index of its
// parent; with indexP null it counts.
static uint32T list_entries(dwarf_nodeT *nodeP, dwarf_nodeT **indexP, uint32T *parentsP, uint32T at,
                            uint32T parent) {
  for (dwarf_nodeT *childP = nodeP->first_childP; childP; childP = childP->next_siblingP) {
    uint32T self = at++;
    if (indexP) {
      indexP[self] = childP;
      parentsP[self] = parent;
    }
    at = list_entries(childP, indexP, parentsP, at, self);
  }
  return at;
}

void Cdwarf::index_entries() {
  uint32T count = list_entries(m_nodeP, NULL, NULL, 0, no_parent);
  if (count > m_index_max) {
    m_indexP = static_cast<dwarf_nodeT **>(grow_buffer(m_indexP, (size_t)count * sizeof(dwarf_nodeT *)));
    m_parentsP = static_cast<uint32T *>(grow_buffer(m_parentsP, (size_t)count * sizeof(uint32T)));
    m_index_max = count;
  }
  m_index_lth = list_entries(m_nodeP, m_indexP, m_parentsP, 0, no_parent);
}

uint32T Cdwarf::index_of(urefT offset) {
  uint32T low = 0, high = m_index_lth;
  while (low < high) {
    uint32T middle = low + (high - low) / 2;
    if (m_indexP[middle]->offset < offset)
      low = middle + 1;
    else
      high = middle;
  }
  return low < m_index_lth && m_indexP[low]->offset == offset ? low : no_parent;
}

// A block: its length field at the next multiple of 4, then its bytes.
static int load_block_value(Cdwarf *dwarfP, char **atPP, sinkT *sinkP, uint32T lth,
                            dw_valueT *valueP) {
  sink_align(sinkP, 4);
  valueP->P = sinkP->baseP && !sinkP->bad ? sinkP->baseP + sinkP->at : NULL;
  sink_put(sinkP, &lth, sizeof(lth));
  return dwarfP->load_block(atPP, sinkP, lth);
}

int Cdwarf::load_value(char **atPP, sinkT *sinkP, dwarf_attrT *attributeP) {
  dw_valueT *valueP = &attributeP->value;
  uint32T word;
  uint16T half;
  uint8T byte;
  sint64T signed_value;
  // An indirect form names the real form first; follow it without recursion.
  while (attributeP->form == DW_FORM_indirect) {
    if (!load_uleb128(atPP, &word)) return 0;
    attributeP->form = (dw_formE)word;
  }
  valueP->uint64 = 0;
  switch (attributeP->form) {
    case DW_FORM_null:
      return 1;
    case DW_FORM_addr:
      return load_addr(atPP, &valueP->uref);
    case DW_FORM_data1:
    case DW_FORM_ref1:
      if (!load_uint8(atPP, &byte)) return 0;
      valueP->uint64 = byte;
      return 1;
    case DW_FORM_flag:
      if (!load_uint8(atPP, &byte) || byte > 1) return 0;
      valueP->uint64 = byte;
      return 1;
    case DW_FORM_data2:
    case DW_FORM_ref2:
      if (!load_uint16(atPP, &half)) return 0;
      valueP->uint64 = half;
      return 1;
    case DW_FORM_data4:
    case DW_FORM_ref4:
      if (!load_uint32(atPP, &word)) return 0;
      valueP->uint64 = word;
      return 1;
    case DW_FORM_data8:
    case DW_FORM_ref8:
      return load_uint64(atPP, &valueP->uint64);
    case DW_FORM_sdata:
      if (!load_sleb128(atPP, &signed_value)) return 0;
      valueP->sint64 = (sint32T)(uint32T)signed_value;
      return 1;
    case DW_FORM_udata:
    case DW_FORM_ref_udata:
      if (!load_uleb128(atPP, &word)) return 0;
      valueP->uint64 = word;
      return 1;
    case DW_FORM_strp:
    case DW_FORM_ref_addr:
      return load_uint12(atPP, &valueP->uref);
    case DW_FORM_string:
      valueP->P = sinkP->baseP && !sinkP->bad ? sinkP->baseP + sinkP->at : NULL;
      return load_string(atPP, sinkP, 1);
    case DW_FORM_block1:
      return load_uint8(atPP, &byte) && load_block_value(this, atPP, sinkP, byte, valueP);
    case DW_FORM_block2:
      return load_uint16(atPP, &half) && load_block_value(this, atPP, sinkP, half, valueP);
    case DW_FORM_block4:
      return load_uint32(atPP, &word) && load_block_value(this, atPP, sinkP, word, valueP);
    case DW_FORM_block:
      return load_uleb128(atPP, &word) && load_block_value(this, atPP, sinkP, word, valueP);
    default:
      return 0;
  }
}

int Cdwarf::load_node(char **atPP, sinkT *sinkP, dwarf_nodeT **nodePP) {
  uint32T offset = (uint32T)g_offset;
  char *P = *atPP;
  uint32T code;
  if (!load_uleb128(&P, &code)) return -1;
  if (code == 0) {
    *atPP = P;
    return 0;
  }
  if (code > m_abbrev_max || !m_abbrevP[code].attributesP || m_abbrevP[code].tag == DW_TAG_null)
    return -1;
  const dwarf_abbrevT *abbrevP = &m_abbrevP[code];
  sink_align(sinkP, 8);
  size_t at = sinkP->at;
  sinkP->at += sizeof(dwarf_nodeT) + (size_t)abbrevP->attributes * sizeof(dwarf_attrT);
  if (sinkP->at > max_table_size) return -1;
  dwarf_nodeT *nodeP = NULL;
  if (sinkP->baseP) {
    if (sinkP->at > sinkP->cap) return -1;
    nodeP = reinterpret_cast<dwarf_nodeT *>(sinkP->baseP + at);
    nodeP->tag = abbrevP->tag;
    nodeP->offset = offset;
    nodeP->attributes = abbrevP->attributes;
    nodeP->attributesP = reinterpret_cast<dwarf_attrT *>(nodeP + 1);
    nodeP->next_siblingP = NULL;
    nodeP->first_childP = NULL;
    *nodePP = nodeP;
    if (g_debug_dwarf) fprintf(stderr, "%*s%u: %s", 2 * m_depth, "", offset, get_tag_name(nodeP->tag));
  }
  for (int i = 0; i < abbrevP->attributes; ++i) {
    dwarf_attrT attribute = {abbrevP->attributesP[i].name, abbrevP->attributesP[i].form, {0}};
    if (!load_value(&P, sinkP, &attribute)) return -1;
    if (!nodeP) continue;
    nodeP->attributesP[i] = attribute;
    if (g_debug_dwarf) print_attribute(&nodeP->attributesP[i]);
  }
  if (nodeP && g_debug_dwarf) fputc('\n', stderr);
  if (abbrevP->children == DW_CHILDREN_yes) {
    if (++m_depth > dwarf_max_depth) return -1;
    dwarf_nodeT *lastP = NULL;
    for (int children = 0;;) {
      dwarf_nodeT *childP = NULL;
      int result = load_node(&P, sinkP, nodeP ? &childP : NULL);
      if (result < 0) return -1;
      if (result == 0) {
        if (children) break;
        continue;
      }
      ++children;
      if (!nodeP) continue;
      if (lastP)
        lastP->next_siblingP = childP;
      else
        nodeP->first_childP = childP;
      lastP = childP;
    }
    --m_depth;
  }
  *atPP = P;
  return 1;
}

int Cdwarf::get_uref(cursorT *cursorP, urefT *valueP) {
  return get_bytes(cursorP, m_header.address_size, valueP);
}

urefT Cdwarf::get_uref(const dw_valueT *valueP) {
  return m_header.address_size == 4 ? (urefT)valueP->uint32 : valueP->uref;
}

// Prints one operand of an operation; 0 when it runs past the block's end.
static int print_operand(Cdwarf *dwarfP, cursorT *cursorP, dw_formE form) {
  uint64T value;
  sint64T signed_value;
  switch (form) {
    case DW_FORM_addr:
      if (!dwarfP->get_uref(cursorP, &value)) return 0;
      fprintf(stderr, " %lld", (long long)value);
      return 1;
    case DW_FORM_data1:
    case DW_FORM_data2:
      if (!get_bytes(cursorP, form == DW_FORM_data1 ? 1 : 2, &value)) return 0;
      fprintf(stderr, " %d", (int)value);
      return 1;
    case DW_FORM_data4:
    case DW_FORM_indirect:
      if (!get_bytes(cursorP, 4, &value)) return 0;
      fprintf(stderr, " %d", (int)(sint32T)(uint32T)value);
      return 1;
    case DW_FORM_data8:
      if (!get_bytes(cursorP, 8, &value)) return 0;
      fprintf(stderr, " %lld", (long long)value);
      return 1;
    case DW_FORM_udata:
      if (!decode_uleb128(cursorP, &value)) return 0;
      fprintf(stderr, " %llu", (unsigned long long)value);
      return 1;
    case DW_FORM_sdata:
      if (!decode_sleb128(cursorP, &signed_value)) return 0;
      fprintf(stderr, " %lld", (long long)signed_value);
      return 1;
    default:
      return 0;
  }
}

void Cdwarf::print_ops(uint32T lth, const uint8T *blockP) {
  cursorT cursor = {blockP, blockP + lth};
  while (cursor.P < cursor.endP) {
    uint8T op = *cursor.P++;
    if (op >= 0x9e || !op_table[op].nameP) {
      fprintf(stderr, " [0x%02x?]", op);
      return;
    }
    fprintf(stderr, " [%s", op_table[op].nameP);
    for (const dw_formE *formP = op_table[op].argsP; formP && *formP != DW_FORM_null; ++formP) {
      fprintf(stderr, " %s", get_form_name(*formP));
      if (!print_operand(this, &cursor, *formP)) return;
    }
    fputc(']', stderr);
  }
}

void Cdwarf::print_attribute(dwarf_attrT *attributeP) {
  const dw_valueT &value = attributeP->value;
  fprintf(stderr, " (%s %s ", get_attribute_name(attributeP->name), get_form_name(attributeP->form));
  switch (attributeP->form) {
    case DW_FORM_flag:
      fputs(value.uint32 ? "yes" : "no", stderr);
      break;
    case DW_FORM_data1:
    case DW_FORM_data2:
    case DW_FORM_data4:
    case DW_FORM_sdata:
    case DW_FORM_udata:
      fprintf(stderr, "%d", value.sint32);
      break;
    case DW_FORM_strp: {
      const char *textP = get_attribute_string(attributeP);
      fprintf(stderr, "%llu", (unsigned long long)value.uint64);
      if (textP)
        fprintf(stderr, "\"%s\"", textP);
      else
        fputs("NULL", stderr);
      break;
    }
    case DW_FORM_data8:
      fprintf(stderr, "%lld", (long long)value.sint64);
      break;
    case DW_FORM_string:
      fprintf(stderr, "\"%s\"", static_cast<const char *>(value.P));
      break;
    case DW_FORM_block1:
    case DW_FORM_block2:
    case DW_FORM_block4:
    case DW_FORM_block: {
      cursorT cursor = block_cursor(value.P);
      uint32T lth = (uint32T)(cursor.endP - cursor.P);
      if (attributeP->name == DW_AT_location)
        print_ops(lth, cursor.P);
      else
        fprintf(stderr, "%d...", (int)lth);
      break;
    }
    case DW_FORM_null:
      break;
    default:
      fprintf(stderr, "%llu", (unsigned long long)value.uint64);
      break;
  }
  fputc(')', stderr);
}

char *Cdwarf::get_attribute_string(dwarf_attrT *attributeP) {
  if (attributeP->form == DW_FORM_string) return static_cast<char *>(attributeP->value.P);
  if (attributeP->form == DW_FORM_strp && attributeP->value.uint64 < m_strings_lth)
    return m_stringsP + attributeP->value.uint64;
  return NULL;
}

// ===========================================================================
// Queries
// ===========================================================================

namespace {

dwarf_attrT *first_attribute(dwarf_nodeT *nodeP, dw_atE name) {
  for (int i = 0; i < nodeP->attributes; ++i)
    if (nodeP->attributesP[i].name == name) return &nodeP->attributesP[i];
  return NULL;
}

int is_name(dwarf_attrT *attributeP) { return attributeP->name == DW_AT_name; }
int is_signature(dwarf_attrT *attributeP) { return attributeP->name == DW_AT_signature; }
int is_frame_base(dwarf_attrT *attributeP) { return attributeP->name == DW_AT_frame_base; }

// A vtable slot is evaluated in place once, so later questions see the constant.
int is_vtable_slot(dwarf_attrT *attributeP) {
  if (attributeP->name != DW_AT_vtable_elem_location) return 0;
  if (is_block_form(attributeP->form)) evaluate_block(attributeP);
  if (attributeP->form == DW_FORM_data4) return attributeP->value.sint32 >= 0;
  return attributeP->form == DW_FORM_ref4;
}

location_typeE location_type(dw_tagE tag) {
  if (tag == DW_TAG_formal_parameter) return LOCATION_parameter;
  if (tag == DW_TAG_variable) return LOCATION_variable;
  return LOCATION_unknown;
}

int attribute_int(dwarf_nodeT *nodeP, dw_atE name) {
  dwarf_attrT *attributeP = first_attribute(nodeP, name);
  return attributeP ? (int)attributeP->value.uint32 : -1;
}

int is_class_scope(dw_tagE tag) {
  return tag == DW_TAG_class_type || tag == DW_TAG_structure_type || tag == DW_TAG_union_type;
}

// Whether the parameter list that begins at the '(' ends the plain name: in
// "f(int)::{lambda(int)#1}::operator()(int) const" the list of f does not,
// the name is of an entity local to f.
int ends_the_name(const char *P) {
  int depth = 0;
  for (; *P; ++P) {
    if (*P == '(') ++depth;
    if (*P == ')' && --depth == 0) break;
  }
  return *P && !strstr(P, "::");
}

// The name with its namespace prefix ("ns::") taken off, or null when it lacks it.
const char *after_namespace(const char *nameP, const char *namespaceP) {
  size_t lth = strlen(namespaceP);
  if (strncmp(nameP, namespaceP, lth) != 0 || nameP[lth] != ':' || nameP[lth + 1] != ':')
    return NULL;
  return nameP + lth + 2;
}

}  // namespace

// Without namespaces to note, a binary search of the index: a unit that
// includes the standard headers has thousands of entries at its top level,
// and a walk along them for every specification made collecting the
// locations of one function cost milliseconds.
dwarf_nodeT *Cdwarf::find_node(urefT offset, char **namespacePP) {
  if (!namespacePP && m_nodeP) {
    uint32T at = index_of(offset);
    return at == no_parent ? NULL : m_indexP[at];
  }
  for (dwarf_nodeT *nodeP = m_nodeP; nodeP;) {
    if (namespacePP && nodeP->tag == DW_TAG_namespace) *namespacePP = recover_name(nodeP, NULL);
    dwarf_nodeT *childP = nodeP->first_childP;
    if (!childP || childP->offset > offset) return NULL;
    while (childP->next_siblingP && childP->next_siblingP->offset <= offset)
      childP = childP->next_siblingP;
    if (childP->offset == offset) return childP;
    nodeP = childP;
  }
  return NULL;
}

dwarf_nodeT *Cdwarf::find_specification(dwarf_attrT *attributeP, int offset, char **namespacePP) {
  if (!attributeP) return NULL;
  if (attributeP->form != DW_FORM_ref1 && attributeP->form != DW_FORM_ref2 &&
      attributeP->form != DW_FORM_ref4)
    return NULL;
  if (attributeP->value.sint32 == offset) return NULL;
  return find_node(attributeP->value.uint32, namespacePP);
}

// The first attribute that answers, on the node or along its DW_AT_specification
// chain; a cycle in the chain ends at the hop limit.
dwarf_attrT *Cdwarf::recover_attribute(dwarf_nodeT *nodeP, int (*answersP)(dwarf_attrT *),
                                       char **namespacePP, dwarf_nodeT **holderPP) {
  for (int hops = 0; nodeP && hops < dwarf_max_hops; ++hops) {
    dwarf_attrT *specificationP = NULL;
    for (int i = 0; i < nodeP->attributes; ++i) {
      dwarf_attrT *attributeP = &nodeP->attributesP[i];
      if (answersP(attributeP)) {
        if (holderPP) *holderPP = nodeP;
        return attributeP;
      }
      if (attributeP->name == DW_AT_specification) specificationP = attributeP;
    }
    nodeP = find_specification(specificationP, (int)nodeP->offset, namespacePP);
  }
  return NULL;
}

char *Cdwarf::recover_name(dwarf_nodeT *nodeP, char **namespacePP) {
  dwarf_attrT *attributeP = recover_attribute(nodeP, is_name, namespacePP);
  return attributeP ? get_attribute_string(attributeP) : NULL;
}

char *Cdwarf::recover_signature(dwarf_nodeT *nodeP) {
  dwarf_attrT *attributeP = recover_attribute(nodeP, is_signature, NULL);
  return attributeP ? get_attribute_string(attributeP) : NULL;
}

int Cdwarf::recover_vtable_elem_location(dwarf_nodeT *nodeP) {
  dwarf_attrT *attributeP = recover_attribute(nodeP, is_vtable_slot, NULL);
  return attributeP ? (int)attributeP->value.uint32 : -1;
}

dwarf_attrT *Cdwarf::recover_frame_base(dwarf_nodeT *nodeP) {
  return recover_attribute(nodeP, is_frame_base, NULL);
}

// Parameters of concrete instances (constructors and destructors at -O0)
// carry only their origin: the name and type come from there.
void Cdwarf::fill_location(dwarf_nodeT *childP, locationT *locationP) {
  locationP->name_ref = 0;
  locationP->type = location_type(childP->tag);
  locationP->is_static = 0;
  locationP->from_address = -1;
  locationP->to_address = -1;
  locationP->frame_offset = -1;
  locationP->nameP = NULL;
  locationP->typeinfo = 0;
  int named = 0, located = 0;
  dwarf_attrT *originP = NULL;
  for (int i = 0; i < childP->attributes; ++i) {
    dwarf_attrT *attributeP = &childP->attributesP[i];
    if (attributeP->name == DW_AT_name && !named) {
      named = 1;
      locationP->nameP = get_attribute_string(attributeP);
      locationP->name_ref = childP->offset;
    } else if (attributeP->name == DW_AT_location && !located) {
      located = 1;
      load_frame_offset(attributeP, locationP);
    } else if (attributeP->name == DW_AT_type) {
      locationP->typeinfo = get_uref(&attributeP->value);
    } else if (attributeP->name == DW_AT_abstract_origin && !originP) {
      originP = attributeP;
    }
  }
  dwarf_nodeT *originNodeP = !named && originP ? find_node(get_uref(&originP->value), NULL) : NULL;
  if (!originNodeP) return;
  dwarf_attrT *nameP = first_attribute(originNodeP, DW_AT_name);
  if (nameP) {
    locationP->nameP = get_attribute_string(nameP);
    locationP->name_ref = childP->offset;
  }
  dwarf_attrT *typeP = first_attribute(originNodeP, DW_AT_type);
  if (typeP && !locationP->typeinfo) locationP->typeinfo = get_uref(&typeP->value);
}

namespace {

// Larger types are not believed: no frame holds them.
const uint64T max_type_size = (uint64T)1 << 30;

// An unsigned constant of a data form.
int constant_of(dwarf_attrT *attributeP, uint64T *valueP) {
  if (!attributeP) return 0;
  switch (attributeP->form) {
    case DW_FORM_data1:
    case DW_FORM_data2:
    case DW_FORM_data4:
    case DW_FORM_data8:
    case DW_FORM_udata:
      *valueP = attributeP->value.uint64;
      return 1;
    case DW_FORM_sdata:
      *valueP = (uint64T)attributeP->value.sint64;
      return attributeP->value.sint64 >= 0;
    default:
      return 0;
  }
}

int is_qualifier(dw_tagE tag) {
  return tag == DW_TAG_typedef || tag == DW_TAG_const_type || tag == DW_TAG_volatile_type ||
         tag == DW_TAG_restrict_type;
}

}  // namespace

// The bytes of a type, through typedefs and qualifiers; 0 when DWARF does
// not tell (a declaration, an array of unknown bound) or the budget of hops
// is spent.
uint64T Cdwarf::type_size(urefT typeinfo, int *budgetP) {
  while (typeinfo && --*budgetP > 0) {
    dwarf_nodeT *typeP = find_node(typeinfo, NULL);
    if (!typeP) return 0;
    uint64T size;
    if (constant_of(first_attribute(typeP, DW_AT_byte_size), &size)) return size <= max_type_size ? size : 0;
    if (typeP->tag == DW_TAG_array_type) return array_size(typeP, budgetP);
    dwarf_attrT *nextP = is_qualifier(typeP->tag) ? first_attribute(typeP, DW_AT_type) : NULL;
    typeinfo = nextP ? get_uref(&nextP->value) : 0;
  }
  return 0;
}

// GCC gives an array no size of its own: the element's times each bound.
uint64T Cdwarf::array_size(dwarf_nodeT *arrayP, int *budgetP) {
  dwarf_attrT *elementP = first_attribute(arrayP, DW_AT_type);
  uint64T size = elementP ? type_size(get_uref(&elementP->value), budgetP) : 0;
  for (dwarf_nodeT *childP = arrayP->first_childP; childP && size; childP = childP->next_siblingP) {
    if (childP->tag != DW_TAG_subrange_type) continue;
    uint64T count;
    if (constant_of(first_attribute(childP, DW_AT_upper_bound), &count) && count < max_type_size)
      ++count;
    else if (!constant_of(first_attribute(childP, DW_AT_count), &count) || count >= max_type_size)
      return 0;
    size *= count;
    if (size > max_type_size) return 0;
  }
  return size;
}

void Cdwarf::load_subprogram(dwarf_nodeT *nodeP, int *cursorP, int load, unsigned depth) {
  if (depth > dwarf_max_depth) return;
  for (dwarf_nodeT *childP = nodeP->first_childP; childP; childP = childP->next_siblingP) {
    if (location_type(childP->tag) != LOCATION_unknown) {
      if (load) {
        assert(*cursorP < m_locations);
        locationT *locationP = &m_locationsP[*cursorP];
        fill_location(childP, locationP);
        int budget = dwarf_max_hops;
        locationP->byte_size = (int)type_size(locationP->typeinfo, &budget);
      }
      ++*cursorP;
    } else if (childP->tag == DW_TAG_lexical_block) {
      int start = *cursorP;
      load_subprogram(childP, cursorP, load, depth + 1);
      if (!load) continue;
      int low = attribute_int(childP, DW_AT_low_pc), high = attribute_int(childP, DW_AT_high_pc);
      for (int i = start; i < *cursorP; ++i) {
        if (m_locationsP[i].from_address != -1) continue;
        m_locationsP[i].from_address = low;
        m_locationsP[i].to_address = high;
      }
    }
  }
}

// The plain name with the scopes that enclose the entry at the offset taken
// off, outermost first; null when the name lies in other scopes. Classes are
// taken off only when asked, else a class on the way gives null: a member
// that has a linkage name matches by it alone, so that overloaded methods
// keep their own records.
const char *Cdwarf::after_scopes(urefT offset, const char *plainP, int classes) {
  dwarf_nodeT *scopesPP[max_scopes];
  int scopes = 0;
  uint32T at = index_of(offset);
  for (uint32T up = at == no_parent ? no_parent : m_parentsP[at]; up != no_parent; up = m_parentsP[up]) {
    if (scopes == max_scopes) return NULL;
    scopesPP[scopes++] = m_indexP[up];
  }
  const char *P = plainP;
  while (scopes > 0 && P) {
    dwarf_nodeT *scopeP = scopesPP[--scopes];
    if (scopeP->tag == DW_TAG_namespace) {
      P = after_namespace(P, namespace_name(scopeP));
    } else if (is_class_scope(scopeP->tag)) {
      const char *nameP = classes ? recover_name(scopeP, NULL) : NULL;
      P = nameP ? after_namespace(P, nameP) : NULL;
    }
  }
  return P;
}

// The demangler's name of a namespace; an unnamed one is "(anonymous namespace)".
const char *Cdwarf::namespace_name(dwarf_nodeT *nodeP) {
  const char *nameP = recover_name(nodeP, NULL);
  return nameP ? nameP : "(anonymous namespace)";
}

// The places where a subprogram's own name can begin in a plain name: its
// start and after each "::", each up to the next '('. A name that is none of
// them cannot match, and each is looked up in the index of names.
static void find_segments(const char *plainP, plain_segmentsT *segmentsP) {
  segmentsP->count = 0;
  for (const char *P = plainP;;) {
    if (segmentsP->count == max_segments) {
      segmentsP->count = -1;
      return;
    }
    const char *endP = strchr(P, '(');
    segmentsP->startP[segmentsP->count] = P;
    segmentsP->lth[segmentsP->count++] = endP ? (size_t)(endP - P) : strlen(P);
    const char *nextP = strstr(P, "::");
    if (!nextP) return;
    P = nextP + 2;
  }
}

// GCC 12 writes no linkage name for what has internal linkage: the members of
// classes in unnamed namespaces among them, which then match by their scopes.
int Cdwarf::matches_plain_name(const subprogramT *subprogramP, const char *plainP) {
  const char *P = after_scopes(subprogramP->holderP->offset, plainP, !subprogramP->signatureP);
  if (!P) return 0;
  const char *endP = strchr(P, '(');
  size_t lth = endP ? (size_t)(endP - P) : strlen(P);
  const char *nameP = subprogramP->nameP;
  return strlen(nameP) == lth && strncmp(nameP, P, lth) == 0 && (!endP || ends_the_name(endP));
}

namespace {

int is_definition(dwarf_nodeT *nodeP) {
  if (nodeP->tag != DW_TAG_subprogram) return 0;
  dwarf_attrT *declarationP = first_attribute(nodeP, DW_AT_declaration);
  return !declarationP || !declarationP->value.uint64;
}

}  // namespace

void Cdwarf::list_definition(dwarf_nodeT *nodeP, subprogramT *subprogramP, int nested) {
  subprogramP->nodeP = nodeP;
  subprogramP->signatureP = recover_signature(nodeP);
  subprogramP->holderP = NULL;
  dwarf_attrT *nameP = recover_attribute(nodeP, is_name, NULL, &subprogramP->holderP);
  subprogramP->nameP = nameP ? get_attribute_string(nameP) : NULL;
  subprogramP->nested = nested;
  subprogramP->low = attribute_int(nodeP, DW_AT_low_pc);
  subprogramP->high = attribute_int(nodeP, DW_AT_high_pc);
}

// The definitions at the top level and in every namespace, nested and
// unnamed ones included, with what their specification chains give them,
// each followed by those nested inside it; with listP null it counts.
uint32T Cdwarf::list_subprograms(dwarf_nodeT *nodeP, subprogramT *listP, uint32T at, unsigned depth) {
  if (depth > dwarf_max_depth) return at;
  for (dwarf_nodeT *childP = nodeP->first_childP; childP; childP = childP->next_siblingP) {
    if (childP->tag == DW_TAG_namespace) {
      at = list_subprograms(childP, listP, at, depth + 1);
      continue;
    }
    if (!is_definition(childP)) continue;
    if (listP) list_definition(childP, &listP[at], 0);
    at = list_nested(childP, listP, at + 1, depth + 1);
  }
  return at;
}

// Lambdas and the methods of local classes: GCC 12 writes their definitions
// inside the enclosing function's entry, in its blocks and classes, and
// without linkage names.
uint32T Cdwarf::list_nested(dwarf_nodeT *nodeP, subprogramT *listP, uint32T at, unsigned depth) {
  if (depth > dwarf_max_depth) return at;
  for (dwarf_nodeT *childP = nodeP->first_childP; childP; childP = childP->next_siblingP) {
    if (is_definition(childP)) {
      if (listP) list_definition(childP, &listP[at], 1);
      ++at;
    }
    if (childP->tag == DW_TAG_subprogram || childP->tag == DW_TAG_lexical_block || is_class_scope(childP->tag))
      at = list_nested(childP, listP, at, depth + 1);
  }
  return at;
}

// Gathered on the first question of a load: every function asked about
// compares its names with the same definitions.
void Cdwarf::list_subprograms() {
  uint32T count = list_subprograms(m_nodeP, NULL, 0, 0);
  if (count > m_subprograms_max) {
    size_t words = (size_t)count * sizeof(uint32T);
    m_subprogramsP = static_cast<subprogramT *>(grow_buffer(m_subprogramsP, (size_t)count * sizeof(subprogramT)));
    m_matchedP = static_cast<uint32T *>(grow_buffer(m_matchedP, words));
    m_by_signatureP = static_cast<uint32T *>(grow_buffer(m_by_signatureP, words));
    m_by_nameP = static_cast<uint32T *>(grow_buffer(m_by_nameP, words));
    m_stampsP = static_cast<uint32T *>(grow_buffer(m_stampsP, words));
    m_nestedP = static_cast<uint32T *>(grow_buffer(m_nestedP, words));
    m_subprograms_max = count;
  }
  m_subprograms = list_subprograms(m_nodeP, m_subprogramsP, 0, 0);
  index_subprograms();
  index_origins();
  m_subprograms_listed = 1;
}

namespace {

// Orders a NUL-terminated text against a key of lth characters.
int compare_text(const char *textP, const char *keyP, size_t lth) {
  int order = strncmp(textP, keyP, lth);
  return order ? order : textP[lth] ? 1 : 0;
}

typedef char *subprogramT::*textFieldT;

// The first place in the ordered index whose text is not below the key.
uint32T first_not_below(const subprogramT *listP, const uint32T *indexP, uint32T count, textFieldT fieldP,
                        const char *keyP, size_t lth) {
  uint32T low = 0, high = count;
  while (low < high) {
    uint32T middle = low + (high - low) / 2;
    if (compare_text(listP[indexP[middle]].*fieldP, keyP, lth) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

// A nested definition is found by its code, not by a name that it shares
// with no plain name.
uint32T order_by(const subprogramT *listP, uint32T count, textFieldT fieldP, uint32T *indexP) {
  uint32T n = 0;
  for (uint32T i = 0; i < count; ++i)
    if (listP[i].*fieldP && !(listP[i].nested && fieldP == &subprogramT::nameP)) indexP[n++] = i;
  std::sort(indexP, indexP + n,
            [listP, fieldP](uint32T a, uint32T b) { return strcmp(listP[a].*fieldP, listP[b].*fieldP) < 0; });
  return n;
}

}  // namespace

// A function asks by its linkage name and by the parts of its plain name
// where a definition's own name may stand; both are looked up, not scanned.
void Cdwarf::index_subprograms() {
  m_by_signature = order_by(m_subprogramsP, m_subprograms, &subprogramT::signatureP, m_by_signatureP);
  m_by_name = order_by(m_subprogramsP, m_subprograms, &subprogramT::nameP, m_by_nameP);
  m_nested = 0;
  for (uint32T i = 0; i < m_subprograms; ++i)
    if (m_subprogramsP[i].nested && m_subprogramsP[i].low != -1 && m_subprogramsP[i].high != -1)
      m_nestedP[m_nested++] = i;
  const subprogramT *listP = m_subprogramsP;
  std::sort(m_nestedP, m_nestedP + m_nested, [listP](uint32T a, uint32T b) { return listP[a].low < listP[b].low; });
  memset(m_stampsP, 0, (size_t)m_subprograms * sizeof(uint32T));
  m_stamp = 0;
}

// A definition whose linkage name is another than the function's is another
// function: an overload of the same name, whose records must not answer.
int Cdwarf::by_plain_name(const subprogramT *subprogramP, const char *linkageP) {
  return m_stampsP[subprogramP - m_subprogramsP] != m_stamp && (!subprogramP->signatureP || !linkageP);
}

// The nested definition whose code holds the statement, or no_parent; the
// code of two functions never overlaps.
uint32T Cdwarf::nested_at(int lineno) {
  uint32T low = 0, high = m_nested;
  while (low < high) {
    uint32T middle = low + (high - low) / 2;
    if (m_subprogramsP[m_nestedP[middle]].low <= lineno)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == 0) return no_parent;
  const subprogramT *subprogramP = &m_subprogramsP[m_nestedP[low - 1]];
  return subprogramP->high >= lineno ? m_nestedP[low - 1] : no_parent;
}

void Cdwarf::add_candidate(uint32T subprogram, uint32T *matchedP) {
  if (m_stampsP[subprogram] == m_stamp) return;
  m_stampsP[subprogram] = m_stamp;
  m_matchedP[(*matchedP)++] = subprogram;
}

// The definitions that match the function's names, in tree order, into
// m_matchedP; their number.
uint32T Cdwarf::match_subprograms(char *linkageP, char *plainP, const plain_segmentsT *segmentsP, int lineno) {
  if (++m_stamp == 0) {
    memset(m_stampsP, 0, (size_t)m_subprograms * sizeof(uint32T));
    m_stamp = 1;
  }
  uint32T matched = 0;
  if (linkageP) {
    size_t lth = strlen(linkageP);
    for (uint32T at = first_not_below(m_subprogramsP, m_by_signatureP, m_by_signature, &subprogramT::signatureP,
                                      linkageP, lth);
         at < m_by_signature && strcmp(m_subprogramsP[m_by_signatureP[at]].signatureP, linkageP) == 0; ++at)
      add_candidate(m_by_signatureP[at], &matched);
  }
  if (plainP) {
    // Too many parts to list: every named definition is a candidate.
    int parts = segmentsP->count < 0 ? 1 : segmentsP->count;
    for (int part = 0; part < parts; ++part) {
      uint32T at = 0, end = m_by_name;
      if (segmentsP->count >= 0) {
        const char *keyP = segmentsP->startP[part];
        size_t lth = segmentsP->lth[part];
        at = first_not_below(m_subprogramsP, m_by_nameP, m_by_name, &subprogramT::nameP, keyP, lth);
        for (end = at; end < m_by_name && compare_text(m_subprogramsP[m_by_nameP[end]].nameP, keyP, lth) == 0;)
          ++end;
      }
      for (; at < end; ++at)
        if (by_plain_name(&m_subprogramsP[m_by_nameP[at]], linkageP) &&
            matches_plain_name(&m_subprogramsP[m_by_nameP[at]], plainP))
          add_candidate(m_by_nameP[at], &matched);
    }
  }
  uint32T nested = nested_at(lineno);
  if (nested != no_parent) add_candidate(nested, &matched);
  if (matched > 1) std::sort(m_matchedP, m_matchedP + matched);
  return matched;
}

void Cdwarf::load_locations(uint32T matched, int *cursorP, int load) {
  for (uint32T i = 0; i < matched; ++i) {
    dwarf_nodeT *nodeP = m_subprogramsP[m_matchedP[i]].nodeP;
    dwarf_attrT *frameP = load ? recover_frame_base(nodeP) : NULL;
    if (frameP) m_frame_base = get_frame_base(frameP);
    load_subprogram(nodeP, cursorP, load, 1);
  }
}

static int wants_origins(const locationT *locationsP, int locations) {
  for (int i = 0; i < locations; ++i)
    if (locationsP[i].frame_offset == -1 && locationsP[i].name_ref != 0) return 1;
  return 0;
}

// With listP null it counts.
uint32T Cdwarf::list_origins(originT *listP) {
  uint32T at = 0, order = 0;
  for (dwarf_nodeT *subP = m_nodeP->first_childP; subP; subP = subP->next_siblingP) {
    if (subP->tag != DW_TAG_subprogram || !first_attribute(subP, DW_AT_abstract_origin)) continue;
    dwarf_attrT *frameP = first_attribute(subP, DW_AT_frame_base);
    for (dwarf_nodeT *childP = subP->first_childP; childP; childP = childP->next_siblingP) {
      location_typeE type = location_type(childP->tag);
      dwarf_attrT *originP = first_attribute(childP, DW_AT_abstract_origin);
      dwarf_attrT *placeP = first_attribute(childP, DW_AT_location);
      if (type == LOCATION_unknown || !originP || !placeP) continue;
      if (listP) listP[at] = {get_uref(&originP->value), order, type, placeP, frameP};
      ++at;
    }
    ++order;
  }
  return at;
}

// A function static is a record without a frame offset, so nearly every
// function looks for concrete instances: a walk of the unit's top level for
// each made reading quadratic in the functions of a file.
void Cdwarf::index_origins() {
  uint32T count = list_origins(NULL);
  if (count > m_origins_max) {
    m_originsP = static_cast<originT *>(grow_buffer(m_originsP, (size_t)count * sizeof(originT)));
    m_origins_max = count;
  }
  m_origins = list_origins(m_originsP);
  std::stable_sort(m_originsP, m_originsP + m_origins,
                   [](const originT &a, const originT &b) { return a.origin < b.origin; });
}

// The first located child of the origin and type, in the instance of the
// order or (order no_parent) in the first instance that has one.
const originT *Cdwarf::first_origin(urefT origin, location_typeE type, uint32T order) {
  uint32T low = 0, high = m_origins;
  while (low < high) {
    uint32T middle = low + (high - low) / 2;
    if (m_originsP[middle].origin < origin)
      low = middle + 1;
    else
      high = middle;
  }
  for (; low < m_origins && m_originsP[low].origin == origin; ++low) {
    const originT *originP = &m_originsP[low];
    if (originP->type == type && (order == no_parent || originP->order == order)) return originP;
  }
  return NULL;
}

// The first instance that serves a record serves all it can; no other does.
void Cdwarf::load_abstract_origins() {
  uint32T first = no_parent;
  for (int i = 0; i < m_locations; ++i) {
    const locationT *locationP = &m_locationsP[i];
    if (locationP->frame_offset != -1 || !locationP->name_ref) continue;
    const originT *originP = first_origin(locationP->name_ref, locationP->type, no_parent);
    if (originP && originP->order < first) first = originP->order;
  }
  if (first == no_parent) return;
  for (int i = 0; i < m_locations; ++i) {
    locationT *locationP = &m_locationsP[i];
    if (locationP->frame_offset != -1 || !locationP->name_ref) continue;
    const originT *originP = first_origin(locationP->name_ref, locationP->type, first);
    if (!originP) continue;
    load_frame_offset(originP->placeP, locationP);
    if (originP->frameP && m_frame_base == DW_OP_unknown) m_frame_base = get_frame_base(originP->frameP);
  }
}

void Cdwarf::collect_locations(Cfunction *functionP, char *linkageP, char *plainP, int lineno) {
  if (!linkageP || strncmp(linkageP, "_Z", 2) != 0) plainP = linkageP;
  if (!m_subprograms_listed) list_subprograms();
  plain_segmentsT segments = {-1, {}, {}};
  if (plainP) find_segments(plainP, &segments);
  m_frame_base = DW_OP_unknown;
  uint32T matched = match_subprograms(linkageP, plainP, &segments, lineno);
  int count = 0;
  load_locations(matched, &count, 0);
  m_locations = count;
  if (count) {
    if (count > m_max_locations) {
      size_t size = (size_t)count * sizeof(locationT);
      if (size > UINT32_MAX) outofmemory();
      m_locationsP = static_cast<locationT *>(grow_buffer(m_locationsP, size));
      m_max_locations = count;
    }
    int filled = 0;
    load_locations(matched, &filled, 1);
    assert(filled == count);
    if (wants_origins(m_locationsP, m_locations)) load_abstract_origins();
  }
  m_functionP = functionP;
}

locationT *Cdwarf::resolve(Cfunction *functionP, int lineno, const char *operandP) {
  return resolve_names(functionP, functionP->m_nameP, functionP->m_demangleP, lineno, operandP);
}

locationT *Cdwarf::resolve_names(Cfunction *functionP, char *linkageP, char *plainP, int lineno,
                                 const char *operandP) {
  if (!m_nodeP) return NULL;
  if (functionP != m_functionP) collect_locations(functionP, linkageP, plainP, lineno);
  if (m_locations == 0) return NULL;
  const char *P = operandP;
  int state = 1, negative = 0;
  uint32T value = 0;
  for (;; ++P) {
    if (*P == '-' && state == 1) {
      negative = 1;
      state = 2;
    } else if (is_digit(*P)) {
      if (state != 3) value = 0;
      state = 3;
      value = value * 10 + (uint32T)(*P - '0');
    } else if (*P == '(' && state == 3) {
      break;
    } else {
      return NULL;
    }
  }
  int adjust;
  if (strncmp(P, "(%ebp)", 6) == 0)
    adjust = m_frame_base == DW_OP_reg5 ? 0 : -8;
  else if (strncmp(P, "(%rbp)", 6) == 0)
    adjust = m_frame_base == DW_OP_reg6 ? 0 : -16;
  else
    return NULL;
  uint32T offset = (negative ? 0 - value : value) + (uint32T)adjust;
  return resolve_offset(functionP, lineno, (int)offset);
}

static int in_range(const locationT *locationP, int lineno) {
  return (locationP->from_address == -1 || locationP->from_address <= lineno) &&
         (locationP->to_address == -1 || locationP->to_address >= lineno);
}

// A variable's first byte first; else the variable whose bytes hold the
// offset (a member of a structure passed or held by value, an element).
// A record without a frame offset holds no bytes.
locationT *Cdwarf::resolve_offset(Cfunction *, int lineno, int frame_offset) {
  for (int i = m_locations - 1; i >= 0; --i) {
    locationT *locationP = &m_locationsP[i];
    if (locationP->is_static == 0 && locationP->frame_offset == frame_offset && in_range(locationP, lineno))
      return locationP;
  }
  for (int i = m_locations - 1; i >= 0; --i) {
    locationT *locationP = &m_locationsP[i];
    if (locationP->is_static != 0 || locationP->frame_offset == -1 || !in_range(locationP, lineno)) continue;
    int64_t inside = (int64_t)frame_offset - locationP->frame_offset;
    if (inside > 0 && inside < locationP->byte_size) return locationP;
  }
  return NULL;
}

// Follows pointer, reference and const types from typeinfo to a class,
// counting the levels: a call through a reference loads the vtable as one
// through a pointer does.
dwarf_nodeT *Cdwarf::find_class(urefT typeinfo, int *levelsP) {
  int levels = 0;
  for (int hops = 0; hops < dwarf_max_hops; ++hops) {
    dwarf_nodeT *nodeP = find_node(typeinfo, NULL);
    if (!nodeP) return NULL;
    if (nodeP->tag == DW_TAG_class_type || nodeP->tag == DW_TAG_structure_type) {
      *levelsP = levels;
      return nodeP;
    }
    if (nodeP->tag == DW_TAG_pointer_type || nodeP->tag == DW_TAG_reference_type ||
        nodeP->tag == DW_TAG_rvalue_reference_type)
      ++levels;
    else if (nodeP->tag != DW_TAG_const_type)
      return NULL;
    dwarf_attrT *typeP = first_attribute(nodeP, DW_AT_type);
    if (!typeP || get_uref(&typeP->value) == nodeP->offset) return NULL;
    typeinfo = get_uref(&typeP->value);
  }
  return NULL;
}

namespace {

// Vtable slots that a class chain may name; a slot beyond them is not inferred.
const int max_inferred_slots = 1024;

// GCC 12 names a virtual destructor by its unified D4 name and gives it no
// slot; the vtable holds the complete-object (D1) and deleting (D0) ones.
int is_unified_destructor(const char *nameP, const char *signatureP) {
  size_t lth = strlen(signatureP);
  return nameP && nameP[0] == '~' && lth > 4 && strcmp(signatureP + lth - 4, "D4Ev") == 0;
}

int is_virtual(dwarf_nodeT *nodeP) {
  dwarf_attrT *attributeP = first_attribute(nodeP, DW_AT_virtuality);
  return attributeP && attributeP->value.uint64 != 0;
}

}  // namespace

// The class's own virtual destructor in its unified name, or null.
dwarf_nodeT *Cdwarf::find_destructor(dwarf_nodeT *classP) {
  for (dwarf_nodeT *childP = classP->first_childP; childP; childP = childP->next_siblingP) {
    if (childP->tag != DW_TAG_subprogram || !is_virtual(childP)) continue;
    char *signatureP = recover_signature(childP);
    if (signatureP && is_unified_destructor(recover_name(childP, NULL), signatureP)) return childP;
  }
  return NULL;
}

// Whether the class has a vtable: a virtual method of its own or of a base.
// The budget bounds the classes visited, however the bases of a hostile
// file branch.
int Cdwarf::is_dynamic(dwarf_nodeT *classP, int *budgetP) {
  if (--*budgetP < 0) return 0;
  for (dwarf_nodeT *childP = classP->first_childP; childP; childP = childP->next_siblingP) {
    if (childP->tag == DW_TAG_subprogram && is_virtual(childP)) return 1;
    dwarf_nodeT *baseP = childP->tag == DW_TAG_inheritance ? base_class(childP) : NULL;
    if (baseP && is_dynamic(baseP, budgetP)) return 1;
  }
  return 0;
}

dwarf_nodeT *Cdwarf::base_class(dwarf_nodeT *inheritanceP) {
  dwarf_attrT *typeP = first_attribute(inheritanceP, DW_AT_type);
  dwarf_nodeT *baseP = typeP ? find_node(get_uref(&typeP->value), NULL) : NULL;
  if (baseP && (baseP->tag == DW_TAG_class_type || baseP->tag == DW_TAG_structure_type)) return baseP;
  return NULL;
}

// The first base that is not virtual and has a vtable: the class's vtable
// begins with that base's, slot for slot.
dwarf_nodeT *Cdwarf::primary_base(dwarf_nodeT *classP) {
  for (dwarf_nodeT *childP = classP->first_childP; childP; childP = childP->next_siblingP) {
    if (childP->tag != DW_TAG_inheritance || is_virtual(childP)) continue;
    dwarf_nodeT *baseP = base_class(childP);
    int budget = dwarf_max_hops;
    if (baseP && is_dynamic(baseP, &budget)) return baseP;
  }
  return NULL;
}

// The linkage name of the class's own method at the slot, or null.
char *Cdwarf::method_at(dwarf_nodeT *classP, unsigned entry) {
  for (dwarf_nodeT *childP = classP->first_childP; childP; childP = childP->next_siblingP) {
    if (childP->tag != DW_TAG_subprogram) continue;
    char *signatureP = recover_signature(childP);
    if (!signatureP) continue;
    int slot = recover_vtable_elem_location(childP);
    if (slot != -1 && (unsigned)slot == entry) return signatureP;
  }
  return NULL;
}

// Along the chain of primary bases every vtable slot but the destructor's
// two is named by the method that brought it in, so the destructor's first
// slot is the lowest that no method of the chain names.
int Cdwarf::destructor_slot(dwarf_nodeT *classP) {
  unsigned char named[max_inferred_slots] = {0};
  for (int hops = 0; classP && hops < dwarf_max_hops; ++hops, classP = primary_base(classP)) {
    for (dwarf_nodeT *childP = classP->first_childP; childP; childP = childP->next_siblingP) {
      if (childP->tag != DW_TAG_subprogram) continue;
      int slot = recover_vtable_elem_location(childP);
      if (slot >= 0 && slot < max_inferred_slots) named[slot] = 1;
    }
  }
  for (int slot = 0; slot + 1 < max_inferred_slots; ++slot)
    if (!named[slot]) return slot;
  return -1;
}

// The destructor's linkage name with D4 replaced by the given variant.
char *Cdwarf::destructor_name(const char *signatureP, char variant) {
  size_t lth = strlen(signatureP);
  if (lth + 1 > m_destructor_max) {
    m_destructorP = static_cast<char *>(grow_buffer(m_destructorP, lth + 1));
    m_destructor_max = lth + 1;
  }
  memcpy(m_destructorP, signatureP, lth + 1);
  m_destructorP[lth - 3] = variant;
  return m_destructorP;
}

char *Cdwarf::resolve_vfunction(locationT *locationP, unsigned offset) {
  if (!m_nodeP || !locationP || !locationP->typeinfo) return NULL;
  int levels = 0;
  dwarf_nodeT *classP = find_class(locationP->typeinfo, &levels);
  if (!classP || levels != 1 || !recover_name(classP, NULL)) return NULL;
  unsigned entry = offset / m_header.address_size;
  // A slot that the class does not declare again holds what its primary base has there.
  dwarf_nodeT *scopeP = classP;
  for (int hops = 0; scopeP && hops < dwarf_max_hops; ++hops, scopeP = primary_base(scopeP)) {
    char *signatureP = method_at(scopeP, entry);
    if (signatureP) return signatureP;
  }
  dwarf_nodeT *destructorP = find_destructor(classP);
  int slot = destructorP ? destructor_slot(classP) : -1;
  if (slot < 0 || (entry != (unsigned)slot && entry != (unsigned)slot + 1)) return NULL;
  return destructor_name(recover_signature(destructorP), entry == (unsigned)slot ? '1' : '0');
}
