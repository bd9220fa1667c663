// The queries of the DWARF reader over a loaded entry tree: which parameter
// or local a frame operand of a function denotes, and which method a vtable
// slot of a class reaches.
#include "dwarf.h"
#include "dwarf_layers.h"
#include "function.h"
#include "xmalloc.h"

#include <assert.h>
#include <string.h>

#include <algorithm>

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
  if (strncmp(nameP, namespaceP, lth) != 0 || nameP[lth] != ':' || nameP[lth + 1] != ':') return NULL;
  return nameP + lth + 2;
}

}  // namespace

// Without namespaces to note, a binary search of the index: a unit that
// includes the standard headers has thousands of entries at its top level,
// and a walk along them for every DW_AT_specification link made collecting the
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
    while (childP->next_siblingP && childP->next_siblingP->offset <= offset) childP = childP->next_siblingP;
    if (childP->offset == offset) return childP;
    nodeP = childP;
  }
  return NULL;
}

dwarf_nodeT *Cdwarf::find_specification(dwarf_attrT *attributeP, int offset, char **namespacePP) {
  if (!attributeP) return NULL;
  if (attributeP->form != DW_FORM_ref1 && attributeP->form != DW_FORM_ref2 && attributeP->form != DW_FORM_ref4)
    return NULL;
  if (attributeP->value.sint32 == offset) return NULL;
  return find_node(attributeP->value.uint32, namespacePP);
}

// The first attribute that answers, on the node or along its DW_AT_specification
// chain; a cycle in the chain ends at the hop limit.
dwarf_attrT *Cdwarf::recover_attribute(dwarf_nodeT *nodeP, int (*answersP)(dwarf_attrT *), char **namespacePP,
                                       dwarf_nodeT **holderPP) {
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

dwarf_attrT *Cdwarf::recover_frame_base(dwarf_nodeT *nodeP) { return recover_attribute(nodeP, is_frame_base, NULL); }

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
// off, outermost first; null when the name lies in other scopes.
const char *Cdwarf::after_scopes(urefT offset, const char *plainP) {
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
      const char *nameP = recover_name(scopeP, NULL);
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
  const char *P = after_scopes(subprogramP->holderP->offset, plainP);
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

// The places in the ordered index whose text equals the key: many classes
// may give one method name, and a walk along its entries for every function
// made reading quadratic. A run is mostly short: its end is found by doubling
// steps from its start, then halving them.
void find_equal(const subprogramT *listP, const uint32T *indexP, uint32T count, textFieldT fieldP, const char *keyP,
                size_t lth, uint32T *atP, uint32T *endP) {
  uint32T low = 0, high = count;
  while (low < high) {
    uint32T middle = low + (high - low) / 2;
    if (compare_text(listP[indexP[middle]].*fieldP, keyP, lth) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  *atP = low;
  uint64T probe = low, step = 1;
  while (probe < count && compare_text(listP[indexP[probe]].*fieldP, keyP, lth) == 0) {
    low = (uint32T)probe + 1;
    probe = low + step;
    step *= 2;
  }
  high = probe < count ? (uint32T)probe : count;
  while (low < high) {
    uint32T middle = low + (high - low) / 2;
    if (compare_text(listP[indexP[middle]].*fieldP, keyP, lth) == 0)
      low = middle + 1;
    else
      high = middle;
  }
  *endP = low;
}

int has_signature(const subprogramT *subprogramP) { return subprogramP->signatureP != NULL; }

// A definition with a linkage name matches by it alone (a function with a
// plain name always has a linkage name, and another one is another function:
// an overload, whose records must not answer), and a nested definition by its
// code: only the others are found by name.
int is_found_by_name(const subprogramT *subprogramP) {
  return subprogramP->nameP && !subprogramP->signatureP && !subprogramP->nested;
}

uint32T order_by(const subprogramT *listP, uint32T count, textFieldT fieldP, int (*keepP)(const subprogramT *),
                 uint32T *indexP) {
  uint32T n = 0;
  for (uint32T i = 0; i < count; ++i)
    if (keepP(&listP[i])) indexP[n++] = i;
  std::sort(indexP, indexP + n,
            [listP, fieldP](uint32T a, uint32T b) { return strcmp(listP[a].*fieldP, listP[b].*fieldP) < 0; });
  return n;
}

}  // namespace

// A function asks by its linkage name and by the parts of its plain name
// where a definition's own name may stand; both are looked up, not scanned.
void Cdwarf::index_subprograms() {
  m_by_signature = order_by(m_subprogramsP, m_subprograms, &subprogramT::signatureP, has_signature, m_by_signatureP);
  m_by_name = order_by(m_subprogramsP, m_subprograms, &subprogramT::nameP, is_found_by_name, m_by_nameP);
  m_nested = 0;
  for (uint32T i = 0; i < m_subprograms; ++i)
    if (m_subprogramsP[i].nested && m_subprogramsP[i].low != -1 && m_subprogramsP[i].high != -1)
      m_nestedP[m_nested++] = i;
  const subprogramT *listP = m_subprogramsP;
  std::sort(m_nestedP, m_nestedP + m_nested, [listP](uint32T a, uint32T b) { return listP[a].low < listP[b].low; });
  clear_stamps();
}

// A unit without subprograms may leave the stamps unallocated.
void Cdwarf::clear_stamps() {
  if (m_subprograms) memset(m_stampsP, 0, (size_t)m_subprograms * sizeof(uint32T));
  m_stamp = 0;
}

// With listP null it counts. A subprogram without a linkage name outside a
// class is named by its own name: C linkage gives it none, also inside a
// namespace (libstdc++'s std::__once_proxy). A method always has one.
uint32T Cdwarf::list_declared(dwarf_nodeT *nodeP, char **listP, uint32T at, unsigned depth, bool in_class) {
  if (depth > dwarf_max_depth) return at;
  for (dwarf_nodeT *childP = nodeP->first_childP; childP; childP = childP->next_siblingP) {
    if (childP->tag == DW_TAG_namespace || is_class_scope(childP->tag)) {
      at = list_declared(childP, listP, at, depth + 1, in_class || is_class_scope(childP->tag));
      continue;
    }
    if (childP->tag != DW_TAG_subprogram) continue;
    char *nameP = recover_signature(childP);
    dwarf_attrT *ownP = nameP || in_class ? NULL : first_attribute(childP, DW_AT_name);
    if (ownP) nameP = get_attribute_string(ownP);
    if (!nameP) continue;
    if (listP) listP[at] = nameP;
    ++at;
  }
  return at;
}

// The unit declares the functions whose addresses it takes: the file's
// address operands ask about each name that it does not define.
void Cdwarf::list_declared() {
  uint32T count = list_declared(m_nodeP, NULL, 0, 0, false);
  if (count > m_declared_max) {
    m_declaredP = static_cast<char **>(grow_buffer(m_declaredP, (size_t)count * sizeof(char *)));
    m_declared_max = count;
  }
  m_declared = list_declared(m_nodeP, m_declaredP, 0, 0, false);
  std::sort(m_declaredP, m_declaredP + m_declared, [](const char *a, const char *b) { return strcmp(a, b) < 0; });
  m_declared_listed = 1;
}

int Cdwarf::declares_subprogram(const char *nameP, size_t lth) {
  if (!m_nodeP) return 0;
  if (!m_declared_listed) list_declared();
  uint32T low = 0, high = m_declared;
  while (low < high) {
    uint32T middle = low + (high - low) / 2;
    if (compare_text(m_declaredP[middle], nameP, lth) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low < m_declared && compare_text(m_declaredP[low], nameP, lth) == 0;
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
    clear_stamps();
    m_stamp = 1;
  }
  uint32T matched = 0;
  if (linkageP) {
    uint32T at, end;
    find_equal(m_subprogramsP, m_by_signatureP, m_by_signature, &subprogramT::signatureP, linkageP, strlen(linkageP),
               &at, &end);
    for (; at < end; ++at) add_candidate(m_by_signatureP[at], &matched);
  }
  if (plainP) {
    // Too many parts to list: every definition found by name is a candidate.
    int parts = segmentsP->count < 0 ? 1 : segmentsP->count;
    for (int part = 0; part < parts; ++part) {
      uint32T at = 0, end = m_by_name;
      if (segmentsP->count >= 0)
        find_equal(m_subprogramsP, m_by_nameP, m_by_name, &subprogramT::nameP, segmentsP->startP[part],
                   segmentsP->lth[part], &at, &end);
      for (; at < end; ++at) {
        uint32T subprogram = m_by_nameP[at];
        if (m_stampsP[subprogram] != m_stamp && matches_plain_name(&m_subprogramsP[subprogram], plainP))
          add_candidate(subprogram, &matched);
      }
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

locationT *Cdwarf::resolve_names(Cfunction *functionP, char *linkageP, char *plainP, int lineno, const char *operandP) {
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

// The linkage name of the class's own method at the slot, or null; then
// *declarationPP is the first declaration at the slot without one, if any.
char *Cdwarf::method_at(dwarf_nodeT *classP, unsigned entry, dwarf_nodeT **declarationPP) {
  *declarationPP = NULL;
  for (dwarf_nodeT *childP = classP->first_childP; childP; childP = childP->next_siblingP) {
    if (childP->tag != DW_TAG_subprogram) continue;
    int slot = recover_vtable_elem_location(childP);
    if (slot == -1 || (unsigned)slot != entry) continue;
    char *signatureP = recover_signature(childP);
    if (signatureP) return signatureP;
    if (!*declarationPP) *declarationPP = childP;
  }
  return NULL;
}

// The declaration that a definition specifies, itself or through its
// abstract origin (an out-of-line copy of an inline method).
dwarf_nodeT *Cdwarf::specified_declaration(dwarf_nodeT *definitionP) {
  dwarf_attrT *specificationP = first_attribute(definitionP, DW_AT_specification);
  if (!specificationP) {
    dwarf_attrT *originP = first_attribute(definitionP, DW_AT_abstract_origin);
    definitionP = originP ? find_node(get_uref(&originP->value), NULL) : NULL;
    specificationP = definitionP ? first_attribute(definitionP, DW_AT_specification) : NULL;
  }
  return specificationP ? find_specification(specificationP, (int)definitionP->offset, NULL) : NULL;
}

// The file's symbol labels into m_startsP, ordered by statement; their number.
uint32T Cdwarf::index_starts() {
  uint32T labels = 0;
  while (m_labelsP && m_labelsP[labels].labelP) ++labels;
  if (labels > m_starts_max) {
    m_startsP = static_cast<uint32T *>(grow_buffer(m_startsP, (size_t)labels * sizeof(uint32T)));
    m_starts_max = labels;
  }
  uint32T starts = 0;
  for (uint32T i = 0; i < labels; ++i) {
    const labelT *labelP = &m_labelsP[i];
    size_t lth = label_length(labelP);
    if (lth && labelP->labelP[0] != '.' && labelP->labelP[lth] == ':') m_startsP[starts++] = i;
  }
  const labelT *labelsP = m_labelsP;
  std::sort(m_startsP, m_startsP + starts,
            [labelsP](uint32T a, uint32T b) { return labelsP[a].lineno < labelsP[b].lineno; });
  return starts;
}

// The symbol label at which the code of the statement starts, or no_parent:
// one on the statement, or alone on the statement before, as GCC writes a
// function's name before the label of its code's start.
uint32T Cdwarf::start_label(uint32T starts, int lineno) {
  const labelT *labelsP = m_labelsP;
  const uint32T *afterP = std::upper_bound(m_startsP, m_startsP + starts, lineno,
                                           [labelsP](int at, uint32T label) { return at < labelsP[label].lineno; });
  if (afterP == m_startsP) return no_parent;
  uint32T label = afterP[-1];
  const labelT *labelP = &m_labelsP[label];
  if (labelP->lineno == lineno) return label;
  if ((int64_t)labelP->lineno + 1 != lineno) return no_parent;
  const char *P = labelP->labelP + label_length(labelP) + 1;
  while (*P == ' ') ++P;
  return *P == '\n' || *P == ';' ? label : no_parent;
}

// Gathered on the first question of a load about a method without a linkage
// name: every definition with code of the declaration must start at one
// label, else the unit does not tell which function the method is.
void Cdwarf::list_defined() {
  if (!m_subprograms_listed) list_subprograms();
  if (m_subprograms > m_defined_max) {
    m_definedP = static_cast<definedT *>(grow_buffer(m_definedP, (size_t)m_subprograms * sizeof(definedT)));
    m_defined_max = m_subprograms;
  }
  uint32T starts = index_starts(), listed = 0;
  for (uint32T i = 0; i < m_subprograms; ++i) {
    const subprogramT *subprogramP = &m_subprogramsP[i];
    dwarf_nodeT *declarationP = subprogramP->low == -1 ? NULL : specified_declaration(subprogramP->nodeP);
    if (declarationP) m_definedP[listed++] = {declarationP->offset, start_label(starts, subprogramP->low)};
  }
  std::sort(m_definedP, m_definedP + listed, [](const definedT &a, const definedT &b) {
    return a.declaration != b.declaration ? a.declaration < b.declaration : a.label < b.label;
  });
  m_defined = 0;
  for (uint32T i = 0; i < listed; ++i) {
    definedT *lastP = m_defined ? &m_definedP[m_defined - 1] : NULL;
    if (!lastP || lastP->declaration != m_definedP[i].declaration)
      m_definedP[m_defined++] = m_definedP[i];
    else if (lastP->label != m_definedP[i].label)
      lastP->label = no_parent;
  }
  m_defined_listed = 1;
}

// The name of the function whose code the declaration's definition starts
// with, or null when the unit does not define it.
char *Cdwarf::defined_method(dwarf_nodeT *declarationP) {
  if (!m_defined_listed) list_defined();
  const definedT *beginP = m_definedP, *endP = m_definedP + m_defined;
  const definedT *atP = std::lower_bound(beginP, endP, declarationP->offset,
                                         [](const definedT &defined, uint32T at) { return defined.declaration < at; });
  if (atP == endP || atP->declaration != declarationP->offset || atP->label == no_parent) return NULL;
  const labelT *labelP = &m_labelsP[atP->label];
  return made_name(labelP->labelP, label_length(labelP));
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

// The text as a name of its own, in the buffer of the last answer.
char *Cdwarf::made_name(const char *textP, size_t lth) {
  if (lth + 1 > m_made_max) {
    m_madeP = static_cast<char *>(grow_buffer(m_madeP, lth + 1));
    m_made_max = lth + 1;
  }
  memcpy(m_madeP, textP, lth);
  m_madeP[lth] = 0;
  return m_madeP;
}

// The destructor's linkage name with D4 replaced by the given variant.
char *Cdwarf::destructor_name(const char *signatureP, char variant) {
  size_t lth = strlen(signatureP);
  char *nameP = made_name(signatureP, lth);
  nameP[lth - 3] = variant;
  return nameP;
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
    dwarf_nodeT *declarationP;
    char *signatureP = method_at(scopeP, entry, &declarationP);
    if (signatureP) return signatureP;
    // GCC 12 gives a member of internal linkage no linkage name: the code of
    // its definition names it, and the base's method at the slot is another.
    if (declarationP) return defined_method(declarationP);
  }
  dwarf_nodeT *destructorP = find_destructor(classP);
  int slot = destructorP ? destructor_slot(classP) : -1;
  if (slot < 0 || (entry != (unsigned)slot && entry != (unsigned)slot + 1)) return NULL;
  return destructor_name(recover_signature(destructorP), entry == (unsigned)slot ? '1' : '0');
}
