// The tree of a parsed mangled name: one node per grammar production, each
// covering the stretch of the caller's input that it consumed, and the bounds
// that keep hostile input small. The parser builds it; the text views only
// read it, so both stand on this and neither on the other.
#ifndef QEL_SIGNATURE_NODE_H
#define QEL_SIGNATURE_NODE_H

#include <stddef.h>
#include <stdint.h>

enum signature_typeE {
  SIGNATURE_substitution = 0,
  SIGNATURE_number = 1,
  SIGNATURE_compact_number = 2,
  SIGNATURE_discriminator = 3,
  SIGNATURE_call_offset = 4,
  SIGNATURE_identifier = 5,
  SIGNATURE_data_member_prefix = 6,
  SIGNATURE_source_name = 7,
  SIGNATURE_digit = 8,
  SIGNATURE_operator_name = 9,
  SIGNATURE_ctor_dtor_name = 10,
  SIGNATURE_closure_type_name = 11,
  SIGNATURE_unnamed_type_name = 12,
  SIGNATURE_unqualified_name = 13,
  SIGNATURE_template_template_param = 14,
  SIGNATURE_template_param = 15,
  SIGNATURE_expr_primary = 16,
  SIGNATURE_template_prefix = 17,
  SIGNATURE_template_arg = 18,
  SIGNATURE_template_args = 19,
  SIGNATURE_simple_id = 20,
  SIGNATURE_destructor_name = 21,
  SIGNATURE_base_unresolved_name = 22,
  SIGNATURE_decltype = 23,
  SIGNATURE_unresolved_type = 24,
  SIGNATURE_unresolved_qualifier_level = 25,
  SIGNATURE_unresolved_name = 26,
  SIGNATURE_cv_qualifiers = 27,
  SIGNATURE_function_param = 28,
  SIGNATURE_initializer = 29,
  SIGNATURE_expression = 30,
  SIGNATURE_prefix = 31,
  SIGNATURE_nested_name = 32,
  SIGNATURE_local_name = 33,
  SIGNATURE_St = 34,
  SIGNATURE_unscoped_name = 35,
  SIGNATURE_unscoped_template_name = 36,
  SIGNATURE_name = 37,
  SIGNATURE_class_enum_type = 38,
  SIGNATURE_function_type = 39,
  SIGNATURE_array_type = 40,
  SIGNATURE_pointer_to_member_type = 41,
  SIGNATURE_fixed_point_type = 42,
  SIGNATURE_vector_type = 43,
  SIGNATURE_type = 44,
  SIGNATURE_bare_function_type = 45,
  SIGNATURE_java_resource = 46,
  SIGNATURE_special_name = 47,
  SIGNATURE_encoding = 48,
  SIGNATURE_mangled_name = 49,
  SIGNATURE_root = 50,
  SIGNATURE_abi_tags = 51,
  SIGNATURE_ref_qualifier = 52,
};

// Bounds on hostile input. Real names stay far below each of them.
const size_t SIGNATURE_max_name = 65536;    // bytes of one name
const int SIGNATURE_max_depth = 400;        // depth of the tree
const int SIGNATURE_max_nodes = 1 << 22;    // capacity the pool may reach
const size_t SIGNATURE_max_view = 1 << 18;  // bytes of one view, the NUL included

class Csignature_node {
 public:
  signature_typeE m_type;
  const char *m_startP;
  const char *m_endP;
  Csignature_node *m_parentP;
  // First child; for a substitution the dictionary entry it stands for
  // (null for a standard abbreviation).
  Csignature_node *m_childP;
  Csignature_node *m_siblingP;
  Csignature_node *m_nextP;  // next entry of the substitution dictionary
  // Numbers, indexes and operators as the productions define them; for a
  // prefix, template prefix or dictionary type the number of name components
  // it stands for, up to 2; for ABI tags 1 when they tag the name that an
  // encoding gives its entity, else 0.
  int64_t m_value;

  void reverse();
};

#endif
