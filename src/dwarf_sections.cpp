// The section loaders of the DWARF reader: the string table, the
// abbreviation table and the entry tree of the first compile unit, read from
// the directive lines of .debug_str, .debug_abbrev and .debug_info, and the
// trace that prints the tree as it is read.
#include "dwarf.h"
#include "dwarf_layers.h"
#include "xmalloc.h"

#include <stdio.h>
#include <string.h>

// The driver owns the trace switch; this weak definition serves what links
// the reader without the driver (the tests, the fuzz target).
__attribute__((weak)) int g_debug_dwarf = 0;
// The single shared reader. Its constructor allocates nothing, so the object costs little until
// load() is called.
Cdwarf g_dwarf;

namespace {

// Tables larger than this are refused: no honest compile unit comes near it,
// and a hostile one must not make the reader ask for gigabytes.
const size_t max_table_size = (size_t)1 << 30;
// Codes are numbered densely by GCC; a table may leave this many unused.
const uint32T abbrev_code_slack = 1024;

// Takes the section name and then the name of the assembler text, in that order; load() puts "?"
// where no name is set.
const char load_failed_message[] = "** Dwarf section %s not read, no DWARF in %s\n";

// The accepted set decides where a label ends: a colon, a blank, a line end or the closing NUL
// stops the scan in label_length().
int is_label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '.';
}

// FNV-1a in 32 bits; the product wraps modulo 2^32 by design. The cast to uint8T keeps the result
// the same whether plain char is signed or not. set_labels() and find_label() must both use this
// function, or look-ups miss.
uint32T hash_text(const char *textP, size_t lth) {
  uint32T hash = 2166136261u;
  for (size_t i = 0; i < lth; ++i) hash = (hash ^ (uint8T)textP[i]) * 16777619u;
  return hash;
}

}  // namespace

// Measures the label in the text and checks the result against the stored label_lth, which is
// compared as a signed char. A label of 200 characters therefore matches when label_lth holds -56
// (200 - 256). An empty label and a mismatch both give 0, which the callers take as "no usable
// label".
size_t label_length(const labelT *labelP) {
  size_t lth = 0;
  while (is_label_char(labelP->labelP[lth])) ++lth;
  return (signed char)lth == labelP->label_lth ? lth : 0;
}

// The caller's variable holds the old block until the new one is there, so
// that an end for want of memory leaves it a live block to release.
void *grow_buffer(void *oldP, size_t size) {
  // The old contents are not carried over, so a caller has to fill the new block from the start.
  // The size is cut to 32 bits here; callers keep it within that range before they call.
  void *newP = xmalloc2((uint32_t)size, __FILE__, __LINE__);
  xfree2(&oldP);
  return newP;
}

// Buffers start null and capacities at zero, so the first load takes the growth path for what it
// needs. The value-initialised header leaves address_size 0 until load_header() has run.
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
      m_madeP(NULL),
      m_made_max(0),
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
      m_declaredP(NULL),
      m_declared(0),
      m_declared_max(0),
      m_declared_listed(0),
      m_originsP(NULL),
      m_origins(0),
      m_origins_max(0),
      m_definedP(NULL),
      m_defined(0),
      m_defined_max(0),
      m_defined_listed(0),
      m_startsP(NULL),
      m_starts_max(0) {}

// Frees the buffers the reader allocates. m_labelsP, m_assemblerP and m_functionP are left alone;
// the label table belongs to the caller of load().
Cdwarf::~Cdwarf() {
  xfree2(&m_abbrevP);
  xfree2(&m_nodeP);
  xfree2(&m_stringsP);
  xfree2(&m_locationsP);
  xfree2(&m_label_slotsP);
  xfree2(&m_madeP);
  xfree2(&m_indexP);
  xfree2(&m_parentsP);
  xfree2(&m_subprogramsP);
  xfree2(&m_matchedP);
  xfree2(&m_by_signatureP);
  xfree2(&m_by_nameP);
  xfree2(&m_stampsP);
  xfree2(&m_nestedP);
  xfree2(&m_declaredP);
  xfree2(&m_originsP);
  xfree2(&m_definedP);
  xfree2(&m_startsP);
}

// Two words per slot: the table index of the label plus 1 (0: empty), and the
// label's whole length. Only the first of equal labels is entered, so a
// look-up finds what a scan from the first entry would find.
void Cdwarf::set_labels(labelT *labelsP) {
  // Keeps the caller's pointer, not a copy: the table must outlive the look-ups and stay in place,
  // because the slots hold indices into it. The entry with a null labelP ends it.
  m_labelsP = labelsP;
  size_t labels = 0;
  while (m_labelsP && m_labelsP[labels].labelP) ++labels;
  // A power of two lets the mask replace a division, and twice the label count leaves at least
  // half of the slots empty, which is what ends the probe loops. With 20 labels the size goes 16,
  // 32, 64 and the mask is 63.
  size_t slots = 16;
  while (slots < 2 * labels) slots *= 2;
  // A larger table from an earlier load is kept. That is why the clearing and the mask below use
  // m_label_slots and not the local slots.
  if (slots > m_label_slots) {
    if (slots * 2 * sizeof(uint32T) > max_table_size) outofmemory();
    m_label_slotsP = static_cast<uint32T *>(grow_buffer(m_label_slotsP, slots * 2 * sizeof(uint32T)));
    m_label_slots = (uint32T)slots;
  }
  memset(m_label_slotsP, 0, (size_t)m_label_slots * 2 * sizeof(uint32T));
  uint32T mask = m_label_slots - 1;
  for (size_t i = 0; i < labels; ++i) {
    size_t lth = label_length(&m_labelsP[i]);
    // Such a label is not entered, so find_label() cannot return it.
    if (!lth) continue;
    const char *textP = m_labelsP[i].labelP;
    uint32T slot = hash_text(textP, lth) & mask;
    // Linear probing: a taken slot with another text moves on to the next one, wrapping at the end
    // of the table.
    for (;; slot = (slot + 1) & mask) {
      uint32T *slotP = &m_label_slotsP[2 * slot];
      if (!slotP[0]) {
        slotP[0] = (uint32T)i + 1;
        slotP[1] = (uint32T)lth;
        break;
      }
      // An equal label is already present, so the later one is dropped. The lengths are compared
      // first, so memcmp stays within both texts.
      if (slotP[1] == lth && memcmp(m_labelsP[slotP[0] - 1].labelP, textP, lth) == 0) break;
    }
  }
}

// Probes in the same order as set_labels(), so the first empty slot proves that the label is
// absent. The token needs no terminating NUL, since lth bounds it. The result points into the
// caller's table.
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

// The order matters: the abbreviations must be there before the entries, which look their codes
// up, and the strings before both, so that the trace can print them. The string pass also writes
// offsets into the caller's label table.
void Cdwarf::load(labelT *labelsP, char *debug_abbrevP, char *debug_infoP, char *debug_strP) {
  set_labels(labelsP);
  // With the length at 0, a load without .debug_str finds no string for a DW_FORM_strp offset,
  // even if the buffer still holds text from an earlier load.
  m_strings_lth = 0;
  m_functionP = NULL;
  m_subprograms_listed = 0;
  m_declared_listed = 0;
  m_defined_listed = 0;
  // A text without these two sections is not an error: the old tree is dropped and no message is
  // printed.
  if (!debug_abbrevP || !debug_infoP) {
    unload();
    return;
  }
  // The chain stops at the first loader that fails, and that one is named in the message.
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

// Drops the tree and what refers to it, but keeps the other buffers for the next load. m_nodes_lth
// is the capacity of m_nodeP and has to fall to 0 with it; m_index_lth has to fall as well, or
// index_of() would follow pointers into the freed block.
void Cdwarf::unload() {
  xfree2(&m_nodeP);
  m_nodes_lth = 0;
  m_index_lth = 0;
  m_subprograms_listed = 0;
  m_declared_listed = 0;
  m_defined_listed = 0;
  m_functionP = NULL;
}

// Label lines that stand directly before the given text (a reader that
// skipped them after the section line) name its first string.
static void label_first_string(labelT *labelsP, char *debug_strP) {
  // Finds the first label at or after the section text, then walks back from there. This relies on
  // the label table being in text order.
  labelT *labelP = labelsP;
  while (labelP->labelP && labelP->labelP < debug_strP) ++labelP;
  for (char *endP = debug_strP; labelP > labelsP; endP = labelP->labelP) {
    --labelP;
    size_t lth = label_length(labelP);
    // A label line directly before endP is its name plus two characters, the colon and the line
    // end: ".LASF0:" with its newline takes 6 + 2 bytes. Any gap ends the walk, so labels further
    // up keep their line numbers.
    if (!lth || labelP->labelP + lth + 2 != endP) return;
    // Offset 0 is that of the first string; from here on lineno holds a string offset for this
    // label.
    labelP->lineno = 0;
  }
}

// What a line of the .debug_str text is. Only .string and .ascii lines hold
// strings; every other directive (visibility of declarations, .ident, .set,
// .size, .symver) is passed over, and .section ends the table.
enum string_lineE { String_line, End_line, Other_directive, Label_line };

static string_lineE string_line(const char *P) {
  // The specific directives are tested before the general " .", which would match them too.
  // Whatever is left counts as a label line, and load_string_table() verifies that against the
  // label table.
  if (begins(P, " .section")) return End_line;
  if (begins(P, " .string") || begins(P, " .ascii")) return String_line;
  if (begins(P, " .")) return Other_directive;
  return Label_line;
}

int Cdwarf::load_string_table(labelT *labelsP, char *debug_strP) {
  // First pass: measure, and give each label the offset of its string.
  label_first_string(labelsP, debug_strP);
  // Moves forward only, so one walk over the labels serves the whole section, provided they are in
  // text order.
  labelT *labelP = labelsP;
  size_t count = 0;
  for (char *P = debug_strP;;) {
    // The table must be closed by a .section line; running into the end of the text is a failure.
    if (*P == '\0') return 0;
    string_lineE kind = string_line(P);
    if (kind == End_line) break;
    if (kind == Other_directive) {
      skip_line(&P);
    } else if (kind == String_line) {
      // A sink without a base only counts: its at field gives the size of this line's strings.
      sinkT sink = {NULL, 0, 0, 0};
      if (!load_string(&P, &sink, 0)) return 0;
      count += sink.at;
      // The offset goes into lineno as an int, so the total must fit in one. This also bounds the
      // doubling below to 2^31, which still fits the 32-bit capacity.
      if (count > INT32_MAX) return 0;
    } else {
      while (labelP->labelP && labelP->labelP < P) ++labelP;
      if (labelP->labelP != P) return 0;
      // Replaces the label's line number by the offset of the string that follows. Several labels
      // in a row get the same offset.
      labelP->lineno = (int)count;
      skip_line(&P);
    }
  }
  m_strings_lth = (uint32T)count;
  if (m_strings_max < count) {
    // Grows by doubling to spare later loads a new block. For 5000 bytes and no buffer yet, 1024
    // goes to 2048, 4096 and then 8192.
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
  // Both passes must arrive at the same size; a difference or an overrun of the sink fails the
  // load.
  return !sink.bad && sink.at == count;
}

// One abbreviation: its code, tag and children flag, then its pairs of
// attribute name and form up to the pair 0, 0. With specsP null it counts.
static int load_abbrev_entry(char **atPP, dwarf_abbrevT *entryP, dwarf_abbrev_attrT *specsP, size_t *usedP,
                             size_t limit) {
  // The caller has already read the code and chosen the slot, so reading starts at the tag here.
  // *usedP runs on across entries and is both the count of pairs and the next free place in
  // specsP.
  uint32T tag, name, form;
  uint8T children;
  if (!load_uleb128(atPP, &tag) || !load_uint8(atPP, &children)) return 0;
  if (entryP) {
    // attributesP doubles as the mark of a defined slot, so a code that appears twice is refused.
    // It is set even when the abbreviation has no attributes.
    if (entryP->attributesP || children > DW_CHILDREN_yes) return 0;
    entryP->tag = (dw_tagE)tag;
    entryP->children = (dw_childrenE)children;
    entryP->attributesP = specsP + *usedP;
    entryP->attributes = 0;
  }
  for (;;) {
    if (!load_uleb128(atPP, &name) || !load_uleb128(atPP, &form)) return 0;
    // The closing pair is neither stored nor counted. A pair with just one zero does not end the
    // list.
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

// Two passes over the same text: the first finds the highest code and the number of pairs, the
// second fills one block sized from them. A code of 0 ends the table.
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
  // Slots are indexed by code, so one huge code would demand a huge table. With 2 entries, code
  // 1026 still passes and 1027 is refused.
  if (max > entries + abbrev_code_slack) return 0;
  // The block holds the slots for codes 0 to max, followed by the pairs of all entries. For codes
  // 1 to 3 with 5 pairs that is 4 slots and then 5 pairs, so specsP starts at slot 4.
  size_t need = ((size_t)max + 1) * sizeof(dwarf_abbrevT) + pairs * sizeof(dwarf_abbrev_attrT);
  if (need > max_table_size) return 0;
  if (!m_abbrevP || m_abbrev_need < need) {
    m_abbrevP = static_cast<dwarf_abbrevT *>(grow_buffer(m_abbrevP, need));
    m_abbrev_need = (unsigned)need;
  }
  m_abbrev_max = max;
  // Clearing the slots is essential, because a null attributesP tells load_node() that a code is
  // undefined. The pairs need no clearing, as they are overwritten before use.
  memset(m_abbrevP, 0, ((size_t)max + 1) * sizeof(dwarf_abbrevT));
  dwarf_abbrev_attrT *specsP = reinterpret_cast<dwarf_abbrev_attrT *>(m_abbrevP + max + 1);
  size_t used = 0;
  for (char *P = debug_abbrevP;;) {
    if (!load_uleb128(&P, &code)) return 0;
    if (code == 0) break;
    if (code > max || !load_abbrev_entry(&P, &m_abbrevP[code], specsP, &used, pairs)) return 0;
  }
  return used == pairs;
}

// Reads the fields in the order DWARF 2 and 3 lay them out; version 5 orders them differently, so
// another version cannot simply be let through. The address size is limited to the two widths that
// get_uref() distinguishes.
int Cdwarf::load_header(char **atPP) {
  return load_uint12(atPP, &m_header.unit_length) && load_uint16(atPP, &m_header.version) &&
         (m_header.version == 2 || m_header.version == 3) && load_uint12(atPP, &m_header.debug_abbrev_offset) &&
         load_uint8(atPP, &m_header.address_size) && (m_header.address_size == 4 || m_header.address_size == 8);
}

// Reads the entries twice with the same code: first to measure, then to store into one block of
// exactly known need. Until index_entries() runs, the index may still refer to the previous tree,
// so a failure must lead to unload(), as it does in load().
int Cdwarf::load_debug_info(char *debug_infoP) {
  char *P = debug_infoP;
  g_offset = 0;
  if (!load_header(&P)) return 0;
  int first = g_offset;
  char *textP = P;
  sinkT size = {NULL, 0, 0, 0};
  // Reset before each pass, since a load_node() that fails returns without lowering the depth
  // again.
  m_depth = 0;
  if (load_node(&textP, &size, NULL) != 1) return 0;
  int end = g_offset;
  // Back to the offset after the header, so that the second pass gives the entries the same
  // offsets as the first.
  g_offset = first;
  if (size.at > max_table_size) return 0;
  // m_nodes_lth counts bytes, not entries.
  if (m_nodes_lth < size.at) {
    m_nodeP = static_cast<dwarf_nodeT *>(grow_buffer(m_nodeP, size.at));
    m_nodes_lth = (unsigned)size.at;
  }
  // Nodes, strings and blocks point at one another inside this block, so it must not be moved once
  // it is filled.
  sinkT store = {reinterpret_cast<char *>(m_nodeP), 0, m_nodes_lth, 0};
  dwarf_nodeT *rootP = NULL;
  textP = P;
  m_depth = 0;
  if (load_node(&textP, &store, &rootP) != 1) return 0;
  // Size and final offset must equal those of the measuring pass before the tree is accepted.
  if (store.bad || store.at != size.at || g_offset != end) return 0;
  if (rootP->tag != DW_TAG_compile_unit && rootP->tag != DW_TAG_partial_unit) return 0;
  rootP->next_siblingP = NULL;
  index_entries();
  return 1;
}

// Entries in text order, which is offset order, each with the index of its
// parent; with indexP null it counts.
static uint32T list_entries(dwarf_nodeT *nodeP, dwarf_nodeT **indexP, uint32T *parentsP, uint32T at, uint32T parent) {
  // Preorder walk that leaves out the node it starts from. For a root with children A and C, where
  // A has a child B, the index is A, B, C and the parents are no_parent, 0, no_parent. The
  // recursion is no deeper than load_node() let the tree become.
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
  // One capacity covers both arrays, so they grow together and m_index_max changes after both are
  // in place.
  if (count > m_index_max) {
    m_indexP = static_cast<dwarf_nodeT **>(grow_buffer(m_indexP, (size_t)count * sizeof(dwarf_nodeT *)));
    m_parentsP = static_cast<uint32T *>(grow_buffer(m_parentsP, (size_t)count * sizeof(uint32T)));
    m_index_max = count;
  }
  m_index_lth = list_entries(m_nodeP, m_indexP, m_parentsP, 0, no_parent);
}

// Binary search for the first entry whose offset is not below the wanted one, which works because
// the index is in ascending offset order. With offsets 20, 35 and 50, looking for 35 gives 1,
// while 36 stops at 50 and gives no_parent. The root is not in the index, so its offset is not
// found either.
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
static int load_block_value(Cdwarf *dwarfP, char **atPP, sinkT *sinkP, uint32T lth, dw_valueT *valueP) {
  // The value points at the length word, not at the bytes, so a reader can find the end of the
  // block. From position 13 the word goes to 16 and the bytes start at 20. In the measuring pass
  // the pointer stays null.
  sink_align(sinkP, 4);
  valueP->P = sinkP->baseP && !sinkP->bad ? sinkP->baseP + sinkP->at : NULL;
  sink_put(sinkP, &lth, sizeof(lth));
  return dwarfP->load_block(atPP, sinkP, lth);
}

// Returns 1 on success and 0 on a bad value. Numbers land in the attribute itself, while strings
// and blocks go to the sink behind the node, with a pointer in the attribute.
int Cdwarf::load_value(char **atPP, sinkT *sinkP, dwarf_attrT *attributeP) {
  dw_valueT *valueP = &attributeP->value;
  uint32T word;
  uint16T half;
  uint8T byte;
  sint64T signed_value;
  // An indirect form names the real form first; follow it without recursion.
  while (attributeP->form == DW_FORM_indirect) {
    // Each turn consumes text, so a chain of indirect forms ends with the text. The real form
    // replaces the indirect one in the attribute, and later readers see just that.
    if (!load_uleb128(atPP, &word)) return 0;
    attributeP->form = (dw_formE)word;
  }
  // Clears the full 64 bits, so that a form that stores nothing reads as zero.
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
      // Keeps the low 32 bits and extends their sign, so -1 is stored as -1 in 64 bits.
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
      // Taken before load_string() advances the sink, so that it marks the first character.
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
    // The length of an unknown form is unknown too, so the text after it could not be interpreted;
    // the load has to fail.
    default:
      return 0;
  }
}

// Gives 1 for an entry, 0 for the null entry that closes a list of children, and -1 on failure;
// *atPP moves on for the first two only. In the sink, a node is followed by its attribute array,
// then the strings and blocks of its attributes, then its children.
int Cdwarf::load_node(char **atPP, sinkT *sinkP, dwarf_nodeT **nodePP) {
  uint32T offset = (uint32T)g_offset;
  char *P = *atPP;
  uint32T code;
  if (!load_uleb128(&P, &code)) return -1;
  if (code == 0) {
    *atPP = P;
    return 0;
  }
  // The bound is checked first because the code indexes the table; undefined codes and null tags
  // are refused.
  if (code > m_abbrev_max || !m_abbrevP[code].attributesP || m_abbrevP[code].tag == DW_TAG_null) return -1;
  const dwarf_abbrevT *abbrevP = &m_abbrevP[code];
  sink_align(sinkP, 8);
  size_t at = sinkP->at;
  // Reserves the node and its attributes in the measuring pass as well, so both passes place
  // everything at the same positions.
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
    // Read into a local, because the measuring pass has no node to write to yet must consume the
    // same text and sink space.
    dwarf_attrT attribute = {abbrevP->attributesP[i].name, abbrevP->attributesP[i].form, {0}};
    if (!load_value(&P, sinkP, &attribute)) return -1;
    if (!nodeP) continue;
    nodeP->attributesP[i] = attribute;
    if (g_debug_dwarf) print_attribute(&nodeP->attributesP[i]);
  }
  if (nodeP && g_debug_dwarf) fputc('\n', stderr);
  if (abbrevP->children == DW_CHILDREN_yes) {
    // Bounds the recursion, so that deeply nested input fails instead of exhausting the stack.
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
      // Appends at the tail, which keeps siblings in text order; list_entries() and index_of()
      // depend on that.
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

int Cdwarf::get_uref(cursorT *cursorP, urefT *valueP) { return get_bytes(cursorP, m_header.address_size, valueP); }

urefT Cdwarf::get_uref(const dw_valueT *valueP) {
  // With 4-byte addresses just the 32-bit member counts, and the rest of the stored value is
  // ignored.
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
    // In the operand lists of op_table this form marks a signed 4-byte operand, not an indirect
    // form as in load_value().
    case DW_FORM_indirect:
      if (!get_bytes(cursorP, 4, &value)) return 0;
      // Going through 32 bits restores the sign: 0xfffffffc prints as -4.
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
    // The bound comes before the table access. An unknown operation ends the output, because
    // without its operand sizes the start of the next one cannot be found.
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
      // Gives null for an offset outside the string table, and the trace then shows NULL after the
      // offset.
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
      // Location blocks are decoded into operations; for other blocks the length is enough, such
      // as "12..." for 12 bytes.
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

// The text stays owned by the reader: a DW_FORM_string lies in the node block and is gone after
// unload(), a DW_FORM_strp lies in the string table, which a later load overwrites or replaces.
// Other forms and offsets beyond the table give null.
char *Cdwarf::get_attribute_string(dwarf_attrT *attributeP) {
  if (attributeP->form == DW_FORM_string) return static_cast<char *>(attributeP->value.P);
  if (attributeP->form == DW_FORM_strp && attributeP->value.uint64 < m_strings_lth)
    return m_stringsP + attributeP->value.uint64;
  return NULL;
}
