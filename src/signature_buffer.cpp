// The text views of a parse. Each is built from the finished tree when it is
// first asked for, with every substitution written out as the text it stands
// for in the context where it stands, and kept until the next parse.
// Substitutions may nest so that a view grows exponentially with the name:
// a view that would pass its size or work bound is absent.
#include "signature_buffer.h"
#include "signature_node.h"
#include "xmalloc.h"

#include <assert.h>
#include <stdio.h>
#include <string.h>

buffer_modeE Csignature_buffer::m_mode = buffer_unknownE;

namespace {

const size_t work_per_view = 4 * SIGNATURE_max_view;  // nodes visited and bytes written
const int max_expand_depth = 4 * SIGNATURE_max_depth;

bool is_nested_component(signature_typeE type) {
  return type == SIGNATURE_prefix || type == SIGNATURE_template_prefix || type == SIGNATURE_nested_name;
}

// The classes that a standard abbreviation stands for, written out: a class
// view of the abbreviation alone, such as "_ZNSiE", is no mangled name.
const char *const abbreviations[][2] = {
    {"Sa", "St9allocator"},
    {"Sb", "St12basic_string"},
    {"Ss", "St12basic_stringIcSt11char_traitsIcESaIcEE"},
    {"Si", "St13basic_istreamIcSt11char_traitsIcEE"},
    {"So", "St13basic_ostreamIcSt11char_traitsIcEE"},
    {"Sd", "St14basic_iostreamIcSt11char_traitsIcEE"},
};

// The written-out class of a prefix that is one standard abbreviation, or null.
const char *lone_abbreviation(const Csignature_node *prefixP) {
  const Csignature_node *childP = prefixP->m_childP;
  if (prefixP->m_type != SIGNATURE_prefix || childP->m_siblingP || childP->m_type != SIGNATURE_substitution ||
      childP->m_childP)
    return NULL;
  for (const auto &row : abbreviations)
    if (strncmp(childP->m_startP, row[0], 2) == 0) return row[1];
  return NULL;
}

bool is_member_qualifier(const Csignature_node *nodeP) {
  return nodeP && (nodeP->m_type == SIGNATURE_cv_qualifiers || nodeP->m_type == SIGNATURE_ref_qualifier);
}

// A name of an unscoped class: not one written with "St", which stands
// for the namespace std and has no class view of its own.
bool is_unscoped_class(const Csignature_node *nameP) {
  const Csignature_node *childP = nameP->m_childP;
  if (childP->m_type == SIGNATURE_unscoped_template_name) childP = childP->m_childP;
  return childP->m_type == SIGNATURE_unscoped_name && childP->m_childP->m_type != SIGNATURE_St;
}

// The first component of a nested name, past its own qualifiers.
Csignature_node *first_component(Csignature_node *nestedP) {
  Csignature_node *childP = nestedP->m_childP;
  while (is_member_qualifier(childP)) childP = childP->m_siblingP;
  return childP;
}

}  // namespace

Csignature_buffer::Csignature_buffer() : m_lth(-1), m_max(0), m_bufferP(NULL), m_work(0) {}

Csignature_buffer::~Csignature_buffer() { xfree2(&m_bufferP); }

void Csignature_buffer::append(const char *startP, int lth) {
  if (lth == 0) return;
  assert(lth > 0);
  if ((size_t)m_lth + (size_t)lth > SIGNATURE_max_view || (size_t)lth > m_work) {
    m_work = 0;
    return;
  }
  m_work -= (size_t)lth;
  if (m_lth + lth >= m_max) {
    int max = m_max ? m_max : 64;
    do max *= 2;
    while (max <= m_lth + lth);
    m_bufferP = static_cast<char *>(XREALLOC(m_bufferP, (uint32_t)max));
    m_max = max;
  }
  memcpy(m_bufferP + m_lth, startP, (size_t)lth);
  m_lth += lth;
}

void Csignature_buffer::append(const char *textP) { append(textP, (int)strlen(textP)); }

// True when the view must be built now: a built view is returned as it is.
bool Csignature_buffer::begin() {
  if (m_lth != -1) return false;
  m_lth = 0;
  m_work = work_per_view;
  return true;
}

char *Csignature_buffer::finish() {
  append("", 1);
  if (m_work == 0) m_lth = -2;
  return built();
}

char *Csignature_buffer::built() { return m_lth >= 0 ? m_bufferP : NULL; }

char *Csignature_buffer::absent() {
  m_lth = -2;
  return NULL;
}

// The characters of a node's range with each child's range replaced by the
// child's expansion, from startP to endP, beginning with the child firstP.
void Csignature_buffer::expand_range(Csignature_node *nodeP, Csignature_node *firstP, const char *startP,
                                     const char *endP, int depth) {
  bool in_prefix = is_nested_component(nodeP->m_type);
  const char *atP = startP;
  for (Csignature_node *childP = firstP; childP && m_work; childP = childP->m_siblingP) {
    append(atP, (int)(childP->m_startP - atP));
    if (childP->m_type != SIGNATURE_substitution) {
      expand(childP, depth + 1);
    } else if (in_prefix) {
      expand_as_prefix(childP, depth + 1);
    } else {
      childP = expand_as_type(childP, depth + 1);
    }
    atP = childP->m_endP;
  }
  append(atP, (int)(endP - atP));
}

void Csignature_buffer::expand(Csignature_node *nodeP, int depth) {
  if (!m_work) return;
  if (depth > max_expand_depth) {
    m_work = 0;
    return;
  }
  --m_work;
  if (nodeP->m_type == SIGNATURE_abi_tags && nodeP->m_value && m_mode != buffer_functionE) return;
  if (m_mode == buffer_templateE) {
    if (nodeP->m_type == SIGNATURE_template_args) return;
    if (nodeP->m_type == SIGNATURE_template_param) {
      char paramA[32];
      int lth = snprintf(paramA, sizeof paramA, "T%ld", (long)nodeP->m_value);
      char lthA[16];
      snprintf(lthA, sizeof lthA, "%d", lth);
      append(lthA);
      append(paramA);
      return;
    }
  }
  expand_range(nodeP, nodeP->m_childP, nodeP->m_startP, nodeP->m_endP, depth);
}

// A nested name without its "N", qualifiers and "E".
void Csignature_buffer::expand_components(Csignature_node *nestedP, int depth) {
  Csignature_node *firstP = first_component(nestedP);
  expand_range(nestedP, firstP, firstP->m_startP, nestedP->m_endP - 1, depth);
}

// A substitution that stands for a type. An entry of several components
// that was read as a prefix, or that is given template arguments, becomes a
// nested name, with the template arguments that follow the substitution
// inside it. Returns the last node written, the substitution or those
// arguments.
Csignature_node *Csignature_buffer::expand_as_type(Csignature_node *substitutionP, int depth) {
  Csignature_node *targetP = substitutionP->m_childP;
  if (!targetP) {
    append(substitutionP->m_startP, 2);
    return substitutionP;
  }
  Csignature_node *argsP = substitutionP->m_siblingP;
  bool with_args = argsP && argsP->m_type == SIGNATURE_template_args && argsP->m_startP == substitutionP->m_endP;
  bool read_as_prefix = targetP->m_type == SIGNATURE_prefix || targetP->m_type == SIGNATURE_template_prefix;
  if (targetP->m_value < 2 || (!read_as_prefix && !with_args)) {
    expand(targetP, depth);
    return substitutionP;
  }
  append("N");
  expand_as_prefix(substitutionP, depth);
  if (with_args) expand(argsP, depth);
  append("E");
  return with_args ? argsP : substitutionP;
}

// A substitution that stands for a component of a nested name: an entry that
// was read as a nested type loses its "N" and "E".
void Csignature_buffer::expand_as_prefix(Csignature_node *substitutionP, int depth) {
  Csignature_node *targetP = substitutionP->m_childP;
  if (!targetP) {
    append(substitutionP->m_startP, 2);
    return;
  }
  if (targetP->m_type != SIGNATURE_type || targetP->m_value < 2) {
    expand(targetP, depth);
    return;
  }
  Csignature_node *firstP = targetP->m_childP;
  if (firstP->m_type == SIGNATURE_class_enum_type) {
    expand_components(firstP->m_childP->m_childP, depth);
    return;
  }
  // A substitution of several components with template arguments.
  expand_as_prefix(firstP, depth + 1);
  for (Csignature_node *argsP = firstP->m_siblingP; argsP; argsP = argsP->m_siblingP) expand(argsP, depth + 1);
}

Csignature_node *Csignature_buffer::classname_root(Csignature_node *rootP) {
  bool special = false;
  Csignature_node *nodeP = rootP;
  while (nodeP) {
    switch (nodeP->m_type) {
      case SIGNATURE_nested_name: {
        if (special) return nodeP;
        Csignature_node *childP = first_component(nodeP);
        if (childP && childP->m_type == SIGNATURE_prefix) return childP;
        if (childP && childP->m_type == SIGNATURE_template_prefix && childP->m_childP &&
            childP->m_childP->m_type == SIGNATURE_prefix)
          return childP->m_childP;
        return NULL;
      }
      case SIGNATURE_source_name:
        return special ? nodeP : NULL;
      case SIGNATURE_name:
        // A class outside any nested name is written with its template
        // arguments and ABI tags, as its members' class view has them.
        if (special && is_unscoped_class(nodeP)) return nodeP;
        nodeP = nodeP->m_childP;
        break;
      case SIGNATURE_local_name:
        // A local class has no nested-name text; the walk would otherwise
        // end at its enclosing function and take that for the class.
        if (special) return NULL;
        nodeP = nodeP->m_childP;
        break;
      case SIGNATURE_special_name: {
        if (*nodeP->m_startP != 'T') return NULL;
        Csignature_node *lastP = nodeP->m_childP;
        while (lastP && lastP->m_siblingP) lastP = lastP->m_siblingP;
        // A thread_local variable's wrapper and initialisation function
        // belong where the variable does: its name is read as a member's.
        if (nodeP->m_startP[1] == 'W' || nodeP->m_startP[1] == 'H') {
          nodeP = lastP;
          break;
        }
        special = true;
        nodeP = lastP ? lastP->m_childP : NULL;
        break;
      }
      default:
        nodeP = nodeP->m_childP;
    }
  }
  return NULL;
}

Csignature_node *Csignature_buffer::template_root1(Csignature_node *rootP) {
  for (Csignature_node *nodeP = rootP; nodeP; nodeP = nodeP->m_childP) {
    if (nodeP->m_type == SIGNATURE_template_prefix) return nodeP;
    if (nodeP->m_type == SIGNATURE_nested_name) {
      Csignature_node *childP = first_component(nodeP);
      return childP && childP->m_type == SIGNATURE_template_prefix ? childP : NULL;
    }
  }
  return NULL;
}

Csignature_node *Csignature_buffer::template_root2(Csignature_node *rootP) {
  for (Csignature_node *nodeP = rootP; nodeP; nodeP = nodeP->m_childP) {
    if (nodeP->m_type == SIGNATURE_name) return nodeP->m_siblingP;
    if (nodeP->m_type == SIGNATURE_special_name) return NULL;
  }
  return NULL;
}

Csignature_node *Csignature_buffer::function_root(Csignature_node *rootP) {
  for (Csignature_node *nodeP = rootP; nodeP; nodeP = nodeP->m_childP) {
    if (nodeP->m_type == SIGNATURE_special_name) return NULL;
    Csignature_node *localP = nodeP->m_childP;
    if (nodeP->m_type == SIGNATURE_name && localP && localP->m_type == SIGNATURE_local_name && localP->m_childP &&
        localP->m_childP->m_type == SIGNATURE_encoding)
      return localP->m_childP;
  }
  return rootP;
}

// A member's class is written "_ZN" class "E"; the qualifiers of a member
// function are its own and stay out.
char *Csignature_buffer::get_classname(Csignature_node *rootP) {
  if (!begin()) return built();
  Csignature_node *nodeP = classname_root(rootP);
  if (!nodeP) return absent();
  m_mode = buffer_classnameE;
  append("_ZN");
  const char *classP = lone_abbreviation(nodeP);
  if (classP)
    append(classP);
  else if (nodeP->m_type == SIGNATURE_nested_name)
    expand_components(nodeP, 0);
  else
    expand(nodeP, 0);
  append("E");
  return finish();
}

// The cv- and ref-qualifiers of a member function template are part of its
// key.
char *Csignature_buffer::get_template(Csignature_node *rootP) {
  if (!begin()) return built();
  Csignature_node *prefixP = template_root1(rootP);
  if (!prefixP) return absent();
  m_mode = buffer_templateE;
  append("_ZN");
  Csignature_node *nestedP = prefixP->m_parentP;
  if (nestedP->m_type == SIGNATURE_nested_name)
    for (Csignature_node *childP = nestedP->m_childP; is_member_qualifier(childP); childP = childP->m_siblingP)
      expand(childP, 0);
  expand(prefixP, 0);
  append("IEE");
  Csignature_node *parametersP = template_root2(rootP);
  if (parametersP) expand(parametersP, 0);
  return finish();
}

char *Csignature_buffer::get_function(Csignature_node *rootP) { return get_function1(rootP, buffer_functionE); }

// The enclosing function of a local name is written as its own label stands
// in the assembler text, substitutions and all: its encoding is mangled with
// the same dictionary as the label, so the text is the label itself.
char *Csignature_buffer::get_function1(Csignature_node *rootP, buffer_modeE mode) {
  if (!begin()) return built();
  Csignature_node *nodeP = function_root(rootP);
  if (!nodeP) return absent();
  m_mode = mode;
  if (nodeP == rootP) {
    expand(nodeP, 0);
  } else {
    append("_Z");
    append(nodeP->m_startP, (int)(nodeP->m_endP - nodeP->m_startP));
  }
  return finish();
}
