// The DWARF reader. It never opens an object file: it reads the .debug_str,
// .debug_abbrev and .debug_info data directives that GCC writes into its
// assembler output (tabs already blanks, comments blanked), builds a string
// table, an abbreviation table and the entry tree of the first compile unit,
// and answers two questions of pass 2 from them: which parameter or local a
// frame operand denotes, and which method a vtable slot of a pointer reaches.
// Code addresses are statement numbers here: every label operand reads the
// statement number that pass 1 stored for that label.
#ifndef QEL_DWARF_H
#define QEL_DWARF_H

#include "object.h"

#include <stddef.h>
#include <stdint.h>

class Cfunction;

typedef uint64_t uint64T;
typedef int64_t sint64T;
typedef uint32_t uint32T;
typedef int32_t sint32T;
typedef uint16_t uint16T;
typedef uint8_t uint8T;
typedef uint64_t urefT;

// Fixed underlying types: a hostile file may name any code, and every value
// of the type must be a valid enumeration value.
enum dw_tagE : uint32_t {
  DW_TAG_null = 0x00,
  DW_TAG_array_type = 0x01,
  DW_TAG_class_type = 0x02,
  DW_TAG_entry_point = 0x03,
  DW_TAG_enumeration_type = 0x04,
  DW_TAG_formal_parameter = 0x05,
  DW_TAG_imported_declaration = 0x08,
  DW_TAG_label = 0x0a,
  DW_TAG_lexical_block = 0x0b,
  DW_TAG_member = 0x0d,
  DW_TAG_pointer_type = 0x0f,
  DW_TAG_reference_type = 0x10,
  DW_TAG_compile_unit = 0x11,
  DW_TAG_string_type = 0x12,
  DW_TAG_structure_type = 0x13,
  DW_TAG_subroutine_type = 0x15,
  DW_TAG_typedef = 0x16,
  DW_TAG_union_type = 0x17,
  DW_TAG_unspecified_parameters = 0x18,
  DW_TAG_variant = 0x19,
  DW_TAG_common_block = 0x1a,
  DW_TAG_common_inclusion = 0x1b,
  DW_TAG_inheritance = 0x1c,
  DW_TAG_inlined_subroutine = 0x1d,
  DW_TAG_module = 0x1e,
  DW_TAG_ptr_to_member_type = 0x1f,
  DW_TAG_set_type = 0x20,
  DW_TAG_subrange_type = 0x21,
  DW_TAG_with_stmt = 0x22,
  DW_TAG_access_declaration = 0x23,
  DW_TAG_base_type = 0x24,
  DW_TAG_catch_block = 0x25,
  DW_TAG_const_type = 0x26,
  DW_TAG_constant = 0x27,
  DW_TAG_enumerator = 0x28,
  DW_TAG_file_type = 0x29,
  DW_TAG_friend = 0x2a,
  DW_TAG_namelist = 0x2b,
  DW_TAG_namelist_item = 0x2c,
  DW_TAG_packed_type = 0x2d,
  DW_TAG_subprogram = 0x2e,
  DW_TAG_template_type_parameter = 0x2f,
  DW_TAG_template_value_parameter = 0x30,
  DW_TAG_thrown_type = 0x31,
  DW_TAG_try_block = 0x32,
  DW_TAG_variant_part = 0x33,
  DW_TAG_variable = 0x34,
  DW_TAG_volatile_type = 0x35,
  DW_TAG_dwarf_procedure = 0x36,
  DW_TAG_restrict_type = 0x37,
  DW_TAG_interface_type = 0x38,
  DW_TAG_namespace = 0x39,
  DW_TAG_imported_module = 0x3a,
  DW_TAG_unspecified_type = 0x3b,
  DW_TAG_partial_unit = 0x3c,
  DW_TAG_imported_unit = 0x3d,
  DW_TAG_condition = 0x3f,
  DW_TAG_shared_type = 0x40,
  DW_TAG_rvalue_reference_type = 0x42,
};

enum dw_atE : uint32_t {
  DW_AT_sibling = 0x01,
  DW_AT_location = 0x02,
  DW_AT_name = 0x03,
  DW_AT_ordering = 0x09,
  DW_AT_byte_size = 0x0b,
  DW_AT_bit_offset = 0x0c,
  DW_AT_bit_size = 0x0d,
  DW_AT_stmt_list = 0x10,
  DW_AT_low_pc = 0x11,
  DW_AT_high_pc = 0x12,
  DW_AT_language = 0x13,
  DW_AT_discr = 0x15,
  DW_AT_discr_value = 0x16,
  DW_AT_visibility = 0x17,
  DW_AT_import = 0x18,
  DW_AT_string_length = 0x19,
  DW_AT_common_reference = 0x1a,
  DW_AT_comp_dir = 0x1b,
  DW_AT_const_value = 0x1c,
  DW_AT_containing_type = 0x1d,
  DW_AT_default_value = 0x1e,
  DW_AT_inline = 0x20,
  DW_AT_is_optional = 0x21,
  DW_AT_lower_bound = 0x22,
  DW_AT_producer = 0x25,
  DW_AT_prototyped = 0x27,
  DW_AT_return_addr = 0x2a,
  DW_AT_start_scope = 0x2c,
  DW_AT_bit_stride = 0x2e,
  DW_AT_upper_bound = 0x2f,
  DW_AT_abstract_origin = 0x31,
  DW_AT_accessibility = 0x32,
  DW_AT_address_class = 0x33,
  DW_AT_artificial = 0x34,
  DW_AT_base_types = 0x35,
  DW_AT_calling_convention = 0x36,
  DW_AT_count = 0x37,
  DW_AT_data_member_location = 0x38,
  DW_AT_decl_column = 0x39,
  DW_AT_decl_file = 0x3a,
  DW_AT_decl_line = 0x3b,
  DW_AT_declaration = 0x3c,
  DW_AT_discr_list = 0x3d,
  DW_AT_encoding = 0x3e,
  DW_AT_external = 0x3f,
  DW_AT_frame_base = 0x40,
  DW_AT_friend = 0x41,
  DW_AT_identifier_case = 0x42,
  DW_AT_macro_info = 0x43,
  DW_AT_namelist_item = 0x44,
  DW_AT_priority = 0x45,
  DW_AT_segment = 0x46,
  DW_AT_specification = 0x47,
  DW_AT_static_link = 0x48,
  DW_AT_type = 0x49,
  DW_AT_use_location = 0x4a,
  DW_AT_variable_parameter = 0x4b,
  DW_AT_virtuality = 0x4c,
  DW_AT_vtable_elem_location = 0x4d,
  DW_AT_allocated = 0x4e,
  DW_AT_associated = 0x4f,
  DW_AT_data_location = 0x50,
  DW_AT_byte_stride = 0x51,
  DW_AT_entry_pc = 0x52,
  DW_AT_use_UTF8 = 0x53,
  DW_AT_extension = 0x54,
  DW_AT_ranges = 0x55,
  DW_AT_trampoline = 0x56,
  DW_AT_call_column = 0x57,
  DW_AT_call_file = 0x58,
  DW_AT_call_line = 0x59,
  DW_AT_description = 0x5a,
  DW_AT_binary_scale = 0x5b,
  DW_AT_decimal_scale = 0x5c,
  DW_AT_small = 0x5d,
  DW_AT_decimal_sign = 0x5e,
  DW_AT_digit_count = 0x5f,
  DW_AT_picture_string = 0x60,
  DW_AT_mutable = 0x61,
  DW_AT_threads_scaled = 0x62,
  DW_AT_explicit = 0x63,
  DW_AT_object_pointer = 0x64,
  DW_AT_endianity = 0x65,
  DW_AT_elemental = 0x66,
  DW_AT_pure = 0x67,
  DW_AT_recursive = 0x68,
  // GCC's linkage (mangled) name of a function or variable.
  DW_AT_signature = 0x2007,
};

enum dw_formE : uint32_t {
  DW_FORM_null = 0x00,
  DW_FORM_addr = 0x01,
  DW_FORM_block2 = 0x03,
  DW_FORM_block4 = 0x04,
  DW_FORM_data2 = 0x05,
  DW_FORM_data4 = 0x06,
  DW_FORM_data8 = 0x07,
  DW_FORM_string = 0x08,
  DW_FORM_block = 0x09,
  DW_FORM_block1 = 0x0a,
  DW_FORM_data1 = 0x0b,
  DW_FORM_flag = 0x0c,
  DW_FORM_sdata = 0x0d,
  DW_FORM_strp = 0x0e,
  DW_FORM_udata = 0x0f,
  DW_FORM_ref_addr = 0x10,
  DW_FORM_ref1 = 0x11,
  DW_FORM_ref2 = 0x12,
  DW_FORM_ref4 = 0x13,
  DW_FORM_ref8 = 0x14,
  DW_FORM_ref_udata = 0x15,
  DW_FORM_indirect = 0x16,
};

// The operations that the reader acts on by name; op_table names them all.
enum dw_opE : uint32_t {
  DW_OP_unknown = 0x00,
  DW_OP_addr = 0x03,
  DW_OP_deref = 0x06,
  DW_OP_const1u = 0x08,
  DW_OP_const1s = 0x09,
  DW_OP_const2u = 0x0a,
  DW_OP_const2s = 0x0b,
  DW_OP_const4u = 0x0c,
  DW_OP_const4s = 0x0d,
  DW_OP_const8u = 0x0e,
  DW_OP_const8s = 0x0f,
  DW_OP_constu = 0x10,
  DW_OP_consts = 0x11,
  DW_OP_lit0 = 0x30,
  DW_OP_lit31 = 0x4f,
  DW_OP_reg0 = 0x50,
  DW_OP_reg5 = 0x55,
  DW_OP_reg6 = 0x56,
  DW_OP_reg31 = 0x6f,
  DW_OP_breg0 = 0x70,
  DW_OP_breg31 = 0x8f,
  DW_OP_regx = 0x90,
  DW_OP_fbreg = 0x91,
  DW_OP_bregx = 0x92,
  DW_OP_piece = 0x93,
  DW_OP_call_frame_cfa = 0x9c,
  DW_OP_bit_piece = 0x9d,
  DW_OP_lo_user = 0xe0,
  DW_OP_hi_user = 0xff,
};

enum dw_childrenE : uint32_t {
  DW_CHILDREN_no = 0,
  DW_CHILDREN_yes = 1,
};

union dw_valueT {
  uint64T uint64;
  sint64T sint64;
  uint32T uint32;
  sint32T sint32;
  urefT uref;
  void *P;
};

struct dwarf_attrT {
  dw_atE name;
  dw_formE form;
  dw_valueT value;
};

struct dwarf_headerT {
  urefT unit_length;
  uint16T version;
  urefT debug_abbrev_offset;
  uint8T address_size;
};

struct dwarf_abbrev_attrT {
  dw_atE name;
  dw_formE form;
};

struct dwarf_abbrevT {
  dw_tagE tag;
  dw_childrenE children;
  int attributes;
  dwarf_abbrev_attrT *attributesP;  // null while the code is not defined
};

struct dwarf_nodeT {
  dw_tagE tag;
  uint32T offset;
  int attributes;
  dwarf_attrT *attributesP;
  dwarf_nodeT *next_siblingP;
  dwarf_nodeT *first_childP;
};

enum location_typeE {
  LOCATION_unknown = 0,
  LOCATION_parameter = 1,
  LOCATION_variable = 2,
};

// One parameter or local of the function asked about; -1 and 0 mark "none".
struct locationT {
  urefT name_ref;
  location_typeE type;
  int is_static;
  int from_address;
  int to_address;
  int frame_offset;
  char *nameP;
  urefT typeinfo;
  // Bytes of the variable's type; 0: not known. An operand inside them
  // (a member, an element) is a use of the variable.
  int byte_size;
};

// The output of a two-pass loader: with baseP null it only counts bytes (the
// size pass); with baseP set it writes, and a write past cap only marks the
// sink bad, so that the caller's size check catches it.
struct sinkT {
  char *baseP;
  size_t at;
  size_t cap;
  int bad;
};

// One definition of the unit's top level or of its namespaces, with the
// linkage name and the name that its specification chain gives it, and the
// entry that carries the name; or one nested inside a function's entry (a
// lambda, a local class's method), with the statements of its code.
struct subprogramT {
  dwarf_nodeT *nodeP;
  char *signatureP;
  char *nameP;
  dwarf_nodeT *holderP;
  int nested;
  int low;
  int high;
};

// A parameter or variable of a concrete instance that names its origin and
// has a location, with the order of its subprogram among the unit's
// concrete instances and that subprogram's frame base.
struct originT {
  urefT origin;
  uint32T order;
  location_typeE type;
  dwarf_attrT *placeP;
  dwarf_attrT *frameP;
};

// A declaration that a definition with code specifies, and the symbol label
// that the code starts with (no_parent: none found, or definitions that start
// at different labels).
struct definedT {
  uint32T declaration;
  uint32T label;
};

// The places in a plain name where a subprogram's own name may stand;
// count -1: too many to list, every name may.
const int max_segments = 64;
struct plain_segmentsT {
  int count;
  const char *startP[max_segments];
  size_t lth[max_segments];
};

// Reads stored bytes (a block, an operand) and never past endP.
struct cursorT {
  const uint8T *P;
  const uint8T *endP;
};

// Deepest entry nesting that is loaded, and the longest chain of
// specifications or types that is followed.
const unsigned dwarf_max_depth = 4096;
const int dwarf_max_hops = 256;
// The deepest nesting of scopes around a name that is compared with a plain
// name, and the index of no entry.
const int max_scopes = 64;
const uint32T no_parent = 0xffffffffu;

extern int g_offset;
extern int g_debug_dwarf;

// Directive loaders: 1 on success, 0 on text of another form.
int load_unsigned(char **atPP, uint64T *valueP);
int load_signed(char **atPP, sint64T *valueP);
int load_uint8(char **atPP, uint8T *valueP);
int load_uint16(char **atPP, uint16T *valueP);
int load_uleb128(char **atPP, uint32T *valueP);
int load_sleb128(char **atPP, sint64T *valueP);
int load_string1(char **atPP, sinkT *sinkP, int escape);
int load_string(char **atPP, sinkT *sinkP, int escape);
void encode_uleb128(uint64T value, sinkT *sinkP);
void encode_sleb128(sint64T value, sinkT *sinkP);
int decode_uleb128(cursorT *cursorP, uint64T *valueP);
int decode_sleb128(cursorT *cursorP, sint64T *valueP);
int get_bytes(cursorT *cursorP, unsigned lth, uint64T *valueP);
cursorT block_cursor(const void *blockP);
int evaluate_block(dwarf_attrT *attributeP);
const char *get_tag_name(uint32T tag);
const char *get_attribute_name(uint32T attribute);
const char *get_form_name(uint32T form);
dw_opE get_frame_base(dwarf_attrT *attributeP);
void load_frame_offset(dwarf_attrT *attributeP, locationT *locationP);

class Cdwarf {
 public:
  labelT *m_labelsP;
  dwarf_headerT m_header;
  unsigned m_abbrev_max;
  unsigned m_abbrev_need;
  dwarf_abbrevT *m_abbrevP;
  unsigned m_nodes_lth;
  dwarf_nodeT *m_nodeP;
  unsigned m_depth;
  uint32T m_strings_lth;
  uint32T m_strings_max;
  char *m_stringsP;
  Cfunction *m_functionP;
  dw_opE m_frame_base;
  int m_locations;
  int m_max_locations;
  locationT *m_locationsP;
  // The label index of the current load: open hashing of the whole label
  // texts, each slot the table index of the first entry with that text plus 1.
  uint32T *m_label_slotsP;
  uint32T m_label_slots;
  // The assembler file being read, named when its DWARF cannot be loaded;
  // set by the driver around each read, null outside one.
  const char *m_assemblerP;
  // The name that resolve_vfunction made last (D1 or D0 in place of GCC's
  // unified D4, or the text of a label), valid until its next answer.
  char *m_madeP;
  size_t m_made_max;
  // Every entry of the held unit but the root, in offset order, and the
  // index of each one's parent (no_parent under the root).
  dwarf_nodeT **m_indexP;
  uint32T *m_parentsP;
  uint32T m_index_lth;
  uint32T m_index_max;
  // The definitions that a function's names are compared with, listed on
  // the first question of a load, and the indexes of those that matched.
  subprogramT *m_subprogramsP;
  uint32T *m_matchedP;
  uint32T m_subprograms;
  uint32T m_subprograms_max;
  int m_subprograms_listed;
  // The listed definitions with a linkage name, ordered by it, and those
  // that match by their name (named, no linkage name, not nested), ordered
  // by it; a stamp per definition marks the candidates of the current
  // question.
  uint32T *m_by_signatureP;
  uint32T m_by_signature;
  uint32T *m_by_nameP;
  uint32T m_by_name;
  uint32T *m_stampsP;
  uint32T m_stamp;
  // The nested definitions with code, ordered by its first statement.
  uint32T *m_nestedP;
  uint32T m_nested;
  // The names of the subprograms that the unit declares, ordered, listed on
  // the first question of a load about one.
  char **m_declaredP;
  uint32T m_declared;
  uint32T m_declared_max;
  int m_declared_listed;
  // The located children of the unit's concrete instances, ordered by
  // origin and then by instance.
  originT *m_originsP;
  uint32T m_origins;
  uint32T m_origins_max;
  // The declarations that definitions with code specify, ordered, and the
  // symbol labels of the file ordered by statement, listed on the first
  // question of a load about a slot whose method has no linkage name.
  definedT *m_definedP;
  uint32T m_defined;
  uint32T m_defined_max;
  int m_defined_listed;
  uint32T *m_startsP;
  uint32T m_starts_max;

  Cdwarf();
  ~Cdwarf();

  // The label table of the current load, with its index.
  void set_labels(labelT *labelsP);

  // Directive loaders that read label operands.
  int load_label(char **atPP, urefT *valueP);
  int load_uint32(char **atPP, uint32T *valueP);
  int load_uint64(char **atPP, uint64T *valueP);
  int load_addr(char **atPP, urefT *valueP);
  int load_uint12(char **atPP, urefT *valueP);
  int load_block(char **atPP, sinkT *sinkP, uint32T lth);

  // Section loaders.
  void load(labelT *labelsP, char *debug_abbrevP, char *debug_infoP, char *debug_strP);
  void unload();
  int load_string_table(labelT *labelsP, char *debug_strP);
  int load_debug_abbrev(char *debug_abbrevP);
  int load_debug_info(char *debug_infoP);
  int load_header(char **atPP);
  void index_entries();
  uint32T index_of(urefT offset);
  int load_node(char **atPP, sinkT *sinkP, dwarf_nodeT **nodePP);
  int load_value(char **atPP, sinkT *sinkP, dwarf_attrT *attributeP);
  int get_uref(cursorT *cursorP, urefT *valueP);
  urefT get_uref(const dw_valueT *valueP);
  void print_ops(uint32T lth, const uint8T *blockP);
  void print_attribute(dwarf_attrT *attributeP);
  char *get_attribute_string(dwarf_attrT *attributeP);

  // Queries.
  locationT *resolve(Cfunction *functionP, int lineno, const char *operandP);
  // resolve with the function's two names given; functionP is only the key
  // of the location cache and is not read.
  locationT *resolve_names(Cfunction *functionP, char *linkageP, char *plainP, int lineno, const char *operandP);
  // Whether the unit declares a subprogram of the symbol name from nameP
  // of lth characters: by its linkage name, or, at the unit's top level,
  // by the name of one that has none.
  int declares_subprogram(const char *nameP, size_t lth);
  // The linkage name of the method at the vtable slot of the pointer's or
  // reference's class, or null; a destructor's name (D1, D0) and that of a
  // method without a linkage name (its code's label) stay valid only until
  // the next question, every other until the next load.
  char *resolve_vfunction(locationT *locationP, unsigned offset);
  dwarf_nodeT *find_node(urefT offset, char **namespacePP);
  dwarf_nodeT *find_specification(dwarf_attrT *attributeP, int offset, char **namespacePP);
  char *recover_name(dwarf_nodeT *nodeP, char **namespacePP);
  char *recover_signature(dwarf_nodeT *nodeP);
  int recover_vtable_elem_location(dwarf_nodeT *nodeP);
  dwarf_attrT *recover_frame_base(dwarf_nodeT *nodeP);
  // The cursor counts records; with load 1 it also indexes m_locationsP.
  void load_subprogram(dwarf_nodeT *nodeP, int *cursorP, int load, unsigned depth);
  uint32T match_subprograms(char *linkageP, char *plainP, const plain_segmentsT *segmentsP, int lineno);
  // The cursor counts records; with load 1 it also indexes m_locationsP.
  void load_locations(uint32T matched, int *cursorP, int load);
  uint32T list_subprograms(dwarf_nodeT *nodeP, subprogramT *listP, uint32T at, unsigned depth);
  uint32T list_nested(dwarf_nodeT *nodeP, subprogramT *listP, uint32T at, unsigned depth);
  void list_definition(dwarf_nodeT *nodeP, subprogramT *subprogramP, int nested);
  uint32T nested_at(int lineno);
  void list_subprograms();
  void index_subprograms();
  void clear_stamps();
  uint32T list_declared(dwarf_nodeT *nodeP, char **listP, uint32T at, unsigned depth, bool in_class);
  void list_declared();
  uint32T list_origins(originT *listP);
  void index_origins();
  void load_abstract_origins();
  locationT *resolve_offset(Cfunction *functionP, int lineno, int frame_offset);

 private:
  labelT *find_label(const char *tokenP, size_t lth);
  void collect_locations(Cfunction *functionP, char *linkageP, char *plainP, int lineno);
  void fill_location(dwarf_nodeT *childP, locationT *locationP);
  dwarf_attrT *recover_attribute(dwarf_nodeT *nodeP, int (*answersP)(dwarf_attrT *), char **namespacePP,
                                 dwarf_nodeT **holderPP = NULL);
  const char *after_scopes(urefT offset, const char *plainP);
  const char *namespace_name(dwarf_nodeT *nodeP);
  int matches_plain_name(const subprogramT *subprogramP, const char *plainP);
  void add_candidate(uint32T subprogram, uint32T *matchedP);
  const originT *first_origin(urefT origin, location_typeE type, uint32T order);
  dwarf_nodeT *find_class(urefT typeinfo, int *levelsP);
  uint64T type_size(urefT typeinfo, int *budgetP);
  uint64T array_size(dwarf_nodeT *arrayP, int *budgetP);
  dwarf_nodeT *find_destructor(dwarf_nodeT *classP);
  int is_dynamic(dwarf_nodeT *classP, int *budgetP);
  dwarf_nodeT *base_class(dwarf_nodeT *inheritanceP);
  dwarf_nodeT *primary_base(dwarf_nodeT *classP);
  char *method_at(dwarf_nodeT *classP, unsigned entry, dwarf_nodeT **declarationPP);
  dwarf_nodeT *specified_declaration(dwarf_nodeT *definitionP);
  uint32T index_starts();
  uint32T start_label(uint32T starts, int lineno);
  void list_defined();
  char *defined_method(dwarf_nodeT *declarationP);
  char *made_name(const char *textP, size_t lth);
  int destructor_slot(dwarf_nodeT *classP);
  char *destructor_name(const char *signatureP, char variant);
};

extern Cdwarf g_dwarf;

#endif
