// The productions of the mangled-name parser: recursive descent without
// backtracking, one member function per production of the Itanium C++ ABI
// name grammar. Each looks at most three characters ahead, opens a node of its
// own for what it consumes and fails the whole parse on a mismatch. The input
// ends at its NUL, which no alternative accepts, so nothing reads past it.
#include "signature.h"

#include <limits.h>
#include <stdio.h>

// clang-format off
#define OP(code, text, args) {code, text, (int)sizeof(text) - 1, args}

// In ascending byte order of the codes: the lookup searches it by halves.
const operatorT operators[] = {
    OP("aN", "&=", 2),       OP("aS", "=", 2),       OP("aa", "&&", 2),     OP("ad", "&", 1),
    OP("an", "&", 2),        OP("at", "alignof ", 1), OP("az", "alignof ", 1), OP("cl", "()", 2),
    OP("cm", ",", 2),        OP("co", "~", 1),       OP("dV", "/=", 2),     OP("da", "delete[]", 1),
    OP("de", "*", 1),        OP("dl", "delete", 1),  OP("dt", ".", 2),      OP("dv", "/", 2),
    OP("eO", "^=", 2),       OP("eo", "^", 2),       OP("eq", "==", 2),     OP("ge", ">=", 2),
    OP("gt", ">", 2),        OP("ix", "[]", 2),      OP("lS", "<<=", 2),    OP("le", "<=", 2),
    OP("ls", "<<", 2),       OP("lt", "<", 2),       OP("mI", "-=", 2),     OP("mL", "*=", 2),
    OP("mi", "-", 2),        OP("ml", "*", 2),       OP("mm", "--", 1),     OP("na", "new[]", 1),
    OP("ne", "!=", 2),       OP("ng", "-", 1),       OP("nt", "!", 1),      OP("nw", "new", 1),
    OP("oR", "|=", 2),       OP("oo", "||", 2),      OP("or", "|", 2),      OP("pL", "+=", 2),
    OP("pl", "+", 2),        OP("pm", "->*", 2),     OP("pp", "++", 1),     OP("ps", "+", 1),
    OP("pt", "->", 2),       OP("qu", "?", 3),       OP("rM", "%=", 2),     OP("rS", ">>=", 2),
    OP("rm", "%", 2),        OP("rs", ">>", 2),      OP("st", "sizeof ", 1), OP("sz", "sizeof ", 1),
    {NULL, NULL, 0, 0},
};
// clang-format on

#undef OP

namespace {

// The rows that the lookup searches: all but the closing one.
const int operator_rows = (int)(sizeof operators / sizeof operators[0]) - 1;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_qualifier(char c) { return c == 'K' || c == 'V' || c == 'r'; }
bool is_ref_qualifier(char c) { return c == 'R' || c == 'O'; }

// The letters that stand alone for a builtin type.
bool is_builtin(char c) { return is_lower(c) && c != 'k' && c != 'p' && c != 'q' && c != 'r' && c != 'u'; }

// The two-letter builtin types after "D".
bool is_builtin_d(char c) {
  switch (c) {
    case 'a':
    case 'c':
    case 'd':
    case 'e':
    case 'f':
    case 'h':
    case 'i':
    case 'n':
    case 's':
      return true;
    default:
      return false;
  }
}

bool is_code(const char *atP, const char *codeP) { return atP[0] == codeP[0] && atP[0] && atP[1] == codeP[1]; }

}  // namespace

const operatorT *Csignature::lookup_operator(char c1, char c2) {
  int low = 0, high = operator_rows;
  while (low < high) {
    int middle = low + (high - low) / 2;
    const char *codeP = operators[middle].codeP;
    if (codeP[0] == c1 && codeP[1] == c2) return &operators[middle];
    if (c1 < codeP[0] || (c1 == codeP[0] && c2 < codeP[1]))
      high = middle;
    else
      low = middle + 1;
  }
  return NULL;
}

void Csignature::require(char c) {
  if (*m_atP != c) fail();
  ++m_atP;
}

void Csignature::expressions_until(char c) {
  while (*m_atP != c) expression();
}

// Names and encodings.

void Csignature::mangled_name() {
  Cnew_node node(this, SIGNATURE_mangled_name);
  if (m_atP[0] == '_' && m_atP[1] == 'Z') {
    m_atP += 2;
    encoding();
  } else {
    m_atP = m_input_endP;
  }
}

namespace {

// An entity named in a template argument is written there as it stands.
bool in_expr_primary(const Csignature_node *nodeP) {
  for (; nodeP; nodeP = nodeP->m_parentP)
    if (nodeP->m_type == SIGNATURE_expr_primary) return true;
  return false;
}

// The unqualified name that a name gives its entity, or null. Child lists
// still run newest first while the parse is under way.
Csignature_node *own_name(Csignature_node *nameP) {
  Csignature_node *nodeP = nameP->m_childP;
  if (nodeP && nodeP->m_type == SIGNATURE_template_args) nodeP = nodeP->m_siblingP;
  if (nodeP && nodeP->m_type == SIGNATURE_unscoped_template_name) nodeP = nodeP->m_childP;
  if (!nodeP) return NULL;
  if (nodeP->m_type == SIGNATURE_unscoped_name) return nodeP->m_childP;
  if (nodeP->m_type != SIGNATURE_nested_name) return NULL;
  nodeP = nodeP->m_childP;
  if (nodeP->m_type == SIGNATURE_template_args) nodeP = nodeP->m_siblingP->m_childP;
  return nodeP->m_type == SIGNATURE_unqualified_name ? nodeP : NULL;
}

}  // namespace

void Csignature::encoding() {
  Cnew_node node(this, SIGNATURE_encoding);
  if (*m_atP == 'G' || *m_atP == 'T') {
    special_name();
    return;
  }
  name();
  if (!in_expr_primary(m_nodeP)) mark_own_tags(m_nodeP->m_childP);
  if (*m_atP != '\0' && *m_atP != 'E') bare_function_type();
}

// The tags of an entity's own name follow from its type, such as a return
// type that carries one, and not from its scope: the class and template
// views leave them out, so that they read as those of the untagged name.
void Csignature::mark_own_tags(Csignature_node *nameP) {
  Csignature_node *unqualifiedP = own_name(nameP);
  Csignature_node *tagsP = unqualifiedP ? unqualifiedP->m_childP : NULL;
  if (tagsP && tagsP->m_type == SIGNATURE_abi_tags) tagsP->m_value = 1;
}

void Csignature::special_name() {
  Cnew_node node(this, SIGNATURE_special_name);
  char kind = *m_atP++;
  char c = *m_atP;
  if (kind == 'T') {
    switch (c) {
      case 'V':
      case 'T':
      case 'I':
      case 'S':
      case 'F':
      case 'J':
        ++m_atP;
        type();
        return;
      case 'W':
      case 'H':
        // The wrapper and initialisation function of a thread_local object.
        ++m_atP;
        name();
        return;
      case 'C':
        ++m_atP;
        type();
        compact_number();
        type();
        return;
      case 'h':
      case 'v':
        call_offset();
        encoding();
        return;
      case 'c':
        ++m_atP;
        call_offset();
        call_offset();
        encoding();
        return;
    }
  } else {
    switch (c) {
      case 'V':
      case 'R':
        ++m_atP;
        name();
        return;
      case 'A':
        ++m_atP;
        encoding();
        return;
      case 'r':
        ++m_atP;
        java_resource();
        return;
    }
  }
  fail();
}

void Csignature::call_offset() {
  Cnew_node node(this, SIGNATURE_call_offset);
  char c = *m_atP;
  if (c != 'h' && c != 'v') fail();
  ++m_atP;
  number();
  require('_');
  if (c == 'v') {
    number();
    require('_');
  }
}

void Csignature::java_resource() {
  Cnew_node node(this, SIGNATURE_java_resource);
  long lth = compact_number();
  if (lth < 2) fail();
  identifier(lth - 1);
}

int Csignature::name() {
  Cnew_node node(this, SIGNATURE_name);
  char c = *m_atP;
  if (c == 'N') {
    nested_name();
    return 1;
  }
  if (c == 'Z') {
    local_name();
    return 1;
  }
  if (c == 'S' && m_atP[1] != 't') {
    substitution();
    if (*m_atP != 'I') return 0;
    template_args();
    return 1;
  }
  unscoped_name();
  if (*m_atP == 'I') {
    last_seen(SIGNATURE_unscoped_template_name);
    add_dictionary(m_nodeP->m_childP);
    template_args();
  }
  return 1;
}

void Csignature::unscoped_name() {
  Cnew_node node(this, SIGNATURE_unscoped_name);
  if (m_atP[0] == 'S' && m_atP[1] == 't') St();
  unqualified_name(0);
}

void Csignature::St() {
  Cnew_node node(this, SIGNATURE_St);
  m_atP += 2;
}

void Csignature::nested_name() {
  Cnew_node node(this, SIGNATURE_nested_name);
  require('N');
  if (is_qualifier(*m_atP)) cv_qualifiers();
  if (is_ref_qualifier(*m_atP)) ref_qualifier();
  prefix();
  require('E');
}

// Wraps the components read so far; each wrap is one level deeper in the tree.
void Csignature::wrap_prefix(signature_typeE type, bool enter) {
  if (++m_depth > SIGNATURE_max_depth) fail();
  all_seen(type);
  if (enter) add_dictionary(m_nodeP->m_childP);
}

void Csignature::prefix() {
  int depth = m_depth;
  for (;;) {
    char c = *m_atP;
    if (c == 'S') {
      substitution();
    } else if (c == 'T') {
      template_param();
    } else if (c == 'D' && (m_atP[1] == 't' || m_atP[1] == 'T')) {
      decltype1();
      break;
    } else {
      unqualified_name(1);
    }
    if (*m_atP == 'E') break;
    bool args = false;
    if (*m_atP == 'I') {
      wrap_prefix(SIGNATURE_template_prefix, c != 'S');
      template_args();
      args = true;
      if (*m_atP == 'E') break;
    }
    // A substitution with template arguments is a new entity: entered.
    wrap_prefix(SIGNATURE_prefix, c != 'S' || args);
  }
  m_depth = depth;
}

void Csignature::local_name() {
  Cnew_node node(this, SIGNATURE_local_name);
  require('Z');
  encoding();
  require('E');
  if (*m_atP == 'd') {
    ++m_atP;
    compact_number();
    name();
  } else if (*m_atP == 's') {
    ++m_atP;
  } else {
    name();
  }
  if (*m_atP == '_') discriminator();
}

void Csignature::unqualified_name(int member_prefix) {
  Cnew_node node(this, SIGNATURE_unqualified_name);
  char c = *m_atP;
  if (is_digit(c)) {
    source_name();
    if (member_prefix && *m_atP == 'M') {
      last_seen(SIGNATURE_data_member_prefix);
      ++m_atP;
    }
  } else if (c == 'C' || c == 'D') {
    ctor_dtor_name();
  } else if (c == 'L') {
    ++m_atP;
    source_name();
    if (*m_atP == '_') discriminator();
  } else if (c == 'U') {
    if (m_atP[1] != 'l' && m_atP[1] != 't') fail();
    unnamed_type_name();
  } else if (is_lower(c)) {
    operator_name();
  } else {
    fail();
  }
  if (*m_atP == 'B') abi_tags();
}

void Csignature::abi_tags() {
  Cnew_node node(this, SIGNATURE_abi_tags);
  do {
    ++m_atP;
    source_name();
  } while (*m_atP == 'B');
}

void Csignature::source_name() {
  Cnew_node node(this, SIGNATURE_source_name);
  long lth = number();
  if (lth < 1) fail();
  identifier(lth);
}

void Csignature::identifier(long lth) {
  Cnew_node node(this, SIGNATURE_identifier);
  if (lth > m_input_endP - m_atP) fail();
  m_atP += lth;
}

// Beside the variants of the grammar, GCC writes "C4" and "D4" for the
// enclosing function of a lambda in a constructor or destructor, and "C5",
// "D5" and "CI5" for the names of comdat groups, which nm lists as symbols.
void Csignature::ctor_dtor_name() {
  Cnew_node node(this, SIGNATURE_ctor_dtor_name);
  char c1 = *m_atP++;
  bool inheriting = c1 == 'C' && *m_atP == 'I';
  if (inheriting) ++m_atP;
  char c2 = *m_atP;
  bool known = c1 == 'C' ? c2 >= '1' && c2 <= '5' : (c2 >= '0' && c2 <= '2') || c2 == '4' || c2 == '5';
  if (!known) fail();
  ++m_atP;
  // An inheriting constructor names the base class whose constructor it is.
  if (inheriting) type();
}

void Csignature::unnamed_type_name() {
  Cnew_node node(this, SIGNATURE_unnamed_type_name);
  require('U');
  if (*m_atP == 't') {
    ++m_atP;
    compact_number();
  } else {
    require('l');
    closure_type_name();
  }
}

void Csignature::closure_type_name() {
  Cnew_node node(this, SIGNATURE_closure_type_name);
  bare_function_type();
  require('E');
  compact_number();
}

int Csignature::operator_name() {
  Cnew_node node(this, SIGNATURE_operator_name);
  Csignature_node *nodeP = m_nodeP;
  char c1 = m_atP[0];
  char c2 = c1 ? m_atP[1] : '\0';
  if (c1 == 'c' && c2 == 'v') {
    m_atP += 2;
    type();
    nodeP->m_value = -2;
    return -1;
  }
  if (c1 == 'l' && c2 == 'i') {
    // A literal operator, operator"" and its suffix.
    m_atP += 2;
    source_name();
    nodeP->m_value = -3;
    return 0;
  }
  if (c1 == 'v' && is_digit(c2)) {
    ++m_atP;
    int operands = digit();
    source_name();
    nodeP->m_value = -1;
    return operands;
  }
  const operatorT *operatorP = lookup_operator(c1, c2);
  if (!operatorP) fail();
  m_atP += 2;
  nodeP->m_value = operatorP - operators;
  return operatorP->args;
}

// Numbers and parameters.

namespace {

// Decimal digits into *valueP, false on overflow of a long.
bool add_digit(long *valueP, char c) {
  int d = c - '0';
  if (*valueP > (LONG_MAX - d) / 10) return false;
  *valueP = *valueP * 10 + d;
  return true;
}

}  // namespace

long Csignature::number() {
  Cnew_node node(this, SIGNATURE_number);
  bool negative = *m_atP == 'n';
  if (negative) ++m_atP;
  long value = 0;
  for (; is_digit(*m_atP); ++m_atP)
    if (!add_digit(&value, *m_atP)) fail();
  if (negative) value = -value;
  m_nodeP->m_value = value;
  return value;
}

long Csignature::compact_number() {
  Cnew_node node(this, SIGNATURE_compact_number);
  long value = 0;
  if (*m_atP != '_') {
    if (!is_digit(*m_atP)) fail();
    for (; is_digit(*m_atP); ++m_atP)
      if (!add_digit(&value, *m_atP)) fail();
    if (value == LONG_MAX) fail();
    ++value;
  }
  require('_');
  m_nodeP->m_value = value;
  return value;
}

int Csignature::digit() {
  Cnew_node node(this, SIGNATURE_digit);
  if (!is_digit(*m_atP)) fail();
  int value = *m_atP++ - '0';
  m_nodeP->m_value = value;
  return value;
}

// "_" and a number below 10, or "__", a number of 10 and more, and "_".
void Csignature::discriminator() {
  Cnew_node node(this, SIGNATURE_discriminator);
  require('_');
  if (*m_atP != '_') {
    if (number() < 0) fail();
    return;
  }
  ++m_atP;
  if (number() < 10) fail();
  require('_');
}

void Csignature::template_param() {
  Cnew_node node(this, SIGNATURE_template_param);
  require('T');
  long value = compact_number();
  m_nodeP->m_value = value;
}

// Template arguments.

void Csignature::template_args() {
  Cnew_node node(this, SIGNATURE_template_args);
  require('I');
  do template_arg();
  while (*m_atP != 'E');
  ++m_atP;
}

void Csignature::template_arg() {
  Cnew_node node(this, SIGNATURE_template_arg);
  switch (*m_atP) {
    case 'L':
      expr_primary();
      break;
    case 'J':
      ++m_atP;
      while (*m_atP != 'E') template_arg();
      ++m_atP;
      break;
    case 'X':
      ++m_atP;
      expression();
      require('E');
      break;
    default:
      type();
  }
}

void Csignature::expr_primary() {
  Cnew_node node(this, SIGNATURE_expr_primary);
  require('L');
  if (m_atP[0] == '_' && m_atP[1] == 'Z') {
    mangled_name();
  } else {
    type();
    if (*m_atP == 'n') ++m_atP;
    while (is_digit(*m_atP) || (*m_atP >= 'a' && *m_atP <= 'f')) ++m_atP;
  }
  require('E');
}

// Types.

void Csignature::type() {
  Cnew_node node(this, SIGNATURE_type);
  Csignature_node *nodeP = m_nodeP;
  char c = m_atP[0];
  char c2 = c ? m_atP[1] : '\0';
  bool enter = true;
  int count = 1;
  if (is_digit(c) || c == 'N' || c == 'Z') {
    class_enum_type();
    count = class_components(nodeP);
  } else if (c == 'S' && is_lower(c2)) {
    enter = class_enum_type();
  } else if (c == 'S') {
    substitution();
    Csignature_node *substitutionP = nodeP->m_childP;
    enter = *m_atP == 'I';
    if (enter) {
      template_args();
      count = components(substitutionP);
    }
  } else if (c == 'A') {
    array_type();
  } else if (c == 'C' || c == 'G' || c == 'O' || c == 'P' || c == 'R') {
    ++m_atP;
    type();
  } else if (is_qualifier(c)) {
    cv_qualifiers();
    type();
  } else if (c == 'F') {
    function_type();
  } else if (c == 'M') {
    pointer_to_member_type();
  } else if (c == 'T') {
    template_param();
    if (*m_atP == 'I') {
      last_seen(SIGNATURE_template_template_param);
      add_dictionary(m_nodeP->m_childP);
      template_args();
    }
  } else if (c == 'U') {
    ++m_atP;
    source_name();
    type();
  } else if (c == 'u') {
    ++m_atP;
    source_name();
  } else if (c == 'D') {
    enter = d_type(c2);
  } else if (is_builtin(c)) {
    ++m_atP;
    enter = false;
  } else {
    fail();
  }
  if (enter) {
    nodeP->m_value = count;
    add_dictionary(nodeP);
  }
}

// A class type of one child, class_enum_type, whose name is a nested name
// counts as two components; any other as one.
int Csignature::class_components(const Csignature_node *typeP) {
  const Csignature_node *nameP = typeP->m_childP->m_childP;
  return nameP->m_childP->m_type == SIGNATURE_nested_name ? 2 : 1;
}

// The types that begin with "D"; true for those that enter the dictionary:
// pack expansions, decltypes and vector types, as every type but a builtin
// does. Fixed-point types stay out, as builtins of another vendor.
bool Csignature::d_type(char c2) {
  if (is_builtin_d(c2)) {
    m_atP += 2;
    return false;
  }
  if (c2 == 'p') {
    m_atP += 2;
    type();
  } else if (c2 == 't' || c2 == 'T') {
    decltype1();
  } else if (c2 == 'v') {
    vector_type();
  } else if (c2 == 'F') {
    fixed_point_type();
    return false;
  } else {
    fail();
  }
  return true;
}

int Csignature::class_enum_type() {
  Cnew_node node(this, SIGNATURE_class_enum_type);
  return name();
}

void Csignature::function_type() {
  Cnew_node node(this, SIGNATURE_function_type);
  require('F');
  if (*m_atP == 'Y') ++m_atP;
  bare_function_type();
  if (is_ref_qualifier(*m_atP)) ref_qualifier();
  require('E');
}

// The types end at "E", at the input's end, or at the ref-qualifier of a
// function type: "R" or "O" right before the "E" begins no type.
void Csignature::bare_function_type() {
  Cnew_node node(this, SIGNATURE_bare_function_type);
  if (*m_atP == 'J') ++m_atP;
  do type();
  while (*m_atP != 'E' && *m_atP != '\0' && !(is_ref_qualifier(*m_atP) && m_atP[1] == 'E'));
}

void Csignature::array_type() {
  Cnew_node node(this, SIGNATURE_array_type);
  require('A');
  if (is_digit(*m_atP))
    number();
  else if (*m_atP != '_')
    expression();
  require('_');
  type();
}

void Csignature::pointer_to_member_type() {
  Cnew_node node(this, SIGNATURE_pointer_to_member_type);
  require('M');
  type();
  const char *atP = m_atP;
  while (is_qualifier(*atP)) ++atP;
  if (atP != m_atP && *atP == 'F') cv_qualifiers();
  type();
}

void Csignature::fixed_point_type() {
  Cnew_node node(this, SIGNATURE_fixed_point_type);
  require('D');
  require('F');
  number();
  type();
  number();
  if (*m_atP == '\0') fail();
  ++m_atP;
}

void Csignature::vector_type() {
  Cnew_node node(this, SIGNATURE_vector_type);
  require('D');
  require('v');
  if (*m_atP == '_') {
    ++m_atP;
    expression();
  } else {
    number();
  }
  require('_');
  type();
}

void Csignature::decltype1() {
  Cnew_node node(this, SIGNATURE_decltype);
  require('D');
  if (*m_atP != 't' && *m_atP != 'T') fail();
  ++m_atP;
  expression();
  require('E');
}

void Csignature::cv_qualifiers() {
  Cnew_node node(this, SIGNATURE_cv_qualifiers);
  while (is_qualifier(*m_atP)) ++m_atP;
}

void Csignature::ref_qualifier() {
  Cnew_node node(this, SIGNATURE_ref_qualifier);
  if (!is_ref_qualifier(*m_atP)) fail();
  ++m_atP;
}

// Expressions.

namespace {

// Forms of an expression, chosen by the code that begins it.
enum expression_formE {
  form_type,             // a type
  form_type_expression,  // a type, an expression
  form_call,             // expressions up to "E"
  form_conversion,       // a type, then "_" and a list, or one expression
  form_expression,       // one expression
  form_two_expressions,  // two expressions
  form_member,           // an expression, an unresolved name
  form_parameter,        // a function parameter, read from the code
  form_pack_size,        // a template parameter or a function parameter
  form_nothing,          // the code alone
  form_new,              // new and new[]
  form_unresolved,       // an unresolved name, read from the code
};

struct expression_codeT {
  const char *codeP;
  expression_formE form;
};

// clang-format off
const expression_codeT expression_codes[] = {
    {"at", form_type},           {"st", form_type},           {"ti", form_type},
    {"cc", form_type_expression}, {"dc", form_type_expression}, {"rc", form_type_expression},
    {"sc", form_type_expression}, {"cl", form_call},           {"cv", form_conversion},
    {"da", form_expression},     {"dl", form_expression},     {"sp", form_expression},
    {"te", form_expression},     {"tw", form_expression},     {"ds", form_two_expressions},
    {"dt", form_member},         {"pt", form_member},         {"fp", form_parameter},
    {"fL", form_parameter},      {"sZ", form_pack_size},      {"tr", form_nothing},
    {"nw", form_new},            {"na", form_new},            {"dn", form_unresolved},
    {"on", form_unresolved},     {"sr", form_unresolved},
};
// clang-format on

const expression_codeT *lookup_expression(const char *atP) {
  for (const expression_codeT &row : expression_codes)
    if (is_code(atP, row.codeP)) return &row;
  return NULL;
}

}  // namespace

void Csignature::expression() {
  Cnew_node node(this, SIGNATURE_expression);
  char c1 = m_atP[0];
  char c2 = c1 ? m_atP[1] : '\0';
  char c3 = c2 ? m_atP[2] : '\0';
  if (c1 == 'L') {
    expr_primary();
  } else if (c1 == 'T') {
    template_param();
  } else if ((c1 == 'm' || c1 == 'p') && c2 == c1 && c3 == '_') {
    m_atP += 3;
    expression();
  } else if (c1 == 'g' && c2 == 's') {
    if (is_code(m_atP + 2, "nw") || is_code(m_atP + 2, "na")) {
      m_atP += 2;
      new_expression();
    } else {
      unresolved_name();
    }
  } else if (const expression_codeT *rowP = lookup_expression(m_atP)) {
    coded_expression(rowP->form);
  } else if (is_lower(c1)) {
    for (int operands = operator_name(); operands > 0; --operands) expression();
  } else {
    unresolved_name();
  }
}

void Csignature::coded_expression(int form) {
  switch (form) {
    case form_parameter:
      function_param();
      return;
    case form_unresolved:
      unresolved_name();
      return;
    case form_new:
      new_expression();
      return;
  }
  m_atP += 2;
  switch (form) {
    case form_type:
      type();
      break;
    case form_type_expression:
      type();
      expression();
      break;
    case form_call:
      expressions_until('E');
      ++m_atP;
      break;
    case form_conversion:
      type();
      if (*m_atP == '_') {
        ++m_atP;
        expressions_until('E');
        ++m_atP;
      } else {
        expression();
      }
      break;
    case form_expression:
      expression();
      break;
    case form_two_expressions:
      expression();
      expression();
      break;
    case form_member:
      // GCC writes a member that it has resolved as an expr-primary.
      expression();
      if (*m_atP == 'L')
        expr_primary();
      else
        unresolved_name();
      break;
    case form_pack_size:
      if (*m_atP == 'T')
        template_param();
      else
        function_param();
      break;
  }
}

// "nw" or "na": expressions up to "_", a type, then "E" or an initializer.
void Csignature::new_expression() {
  m_atP += 2;
  expressions_until('_');
  ++m_atP;
  type();
  if (*m_atP == 'E')
    ++m_atP;
  else
    initializer();
}

void Csignature::function_param() {
  Cnew_node node(this, SIGNATURE_function_param);
  if (is_code(m_atP, "fp")) {
    m_atP += 2;
  } else if (is_code(m_atP, "fL")) {
    m_atP += 2;
    number();
    require('p');
  } else {
    fail();
  }
  if (is_qualifier(*m_atP)) cv_qualifiers();
  compact_number();
}

void Csignature::initializer() {
  Cnew_node node(this, SIGNATURE_initializer);
  require('p');
  require('i');
  expressions_until('E');
  ++m_atP;
}

// Unresolved names.

void Csignature::unresolved_name() {
  Cnew_node node(this, SIGNATURE_unresolved_name);
  bool global = *m_atP == 'g';
  if (global) {
    ++m_atP;
    require('s');
  }
  if (*m_atP == 's') {
    ++m_atP;
    require('r');
    if (global)
      qualifier_levels();
    else if (*m_atP == 'T' || *m_atP == 'D')
      unresolved_type();
    else
      // GCC writes any other scope as a type, a nested "N...E" or an "St"
      // name with its template arguments among them, and the substitutions
      // that follow count its parts as those of a type.
      type();
  }
  base_unresolved_name();
}

// Unresolved qualifier levels up to "E", and the "E".
void Csignature::qualifier_levels() {
  do unresolved_qualifier_level();
  while (*m_atP != 'E');
  ++m_atP;
}

void Csignature::unresolved_type() {
  Cnew_node node(this, SIGNATURE_unresolved_type);
  Csignature_node *nodeP = m_nodeP;
  switch (*m_atP) {
    case 'S':
      substitution();
      return;
    case 'T':
      template_param();
      break;
    case 'D':
      decltype1();
      break;
    default:
      fail();
  }
  add_dictionary(nodeP);
}

void Csignature::unresolved_qualifier_level() {
  Cnew_node node(this, SIGNATURE_unresolved_qualifier_level);
  simple_id();
}

void Csignature::base_unresolved_name() {
  Cnew_node node(this, SIGNATURE_base_unresolved_name);
  if (is_code(m_atP, "dn")) {
    m_atP += 2;
    destructor_name();
  } else if (is_code(m_atP, "on")) {
    m_atP += 2;
    operator_name();
    if (*m_atP == 'I') template_args();
  } else {
    simple_id();
  }
}

void Csignature::destructor_name() {
  Cnew_node node(this, SIGNATURE_destructor_name);
  char c = *m_atP;
  if (c == 'D' || c == 'S' || c == 'T')
    unresolved_type();
  else
    simple_id();
}

void Csignature::simple_id() {
  Cnew_node node(this, SIGNATURE_simple_id);
  source_name();
  if (*m_atP == 'I') template_args();
}
