// The mangled-name parser: reads one Itanium C++ ABI linkage name into a tree
// of nodes taken from a pool that is kept across parses, one node per grammar
// production, each covering the stretch of the caller's input it consumed.
// The text views (class, template key, enclosing function) are derived from
// the finished tree on request and cached until the next parse.
#ifndef QEL_SIGNATURE_H
#define QEL_SIGNATURE_H

#include "signature_buffer.h"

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
const size_t SIGNATURE_max_name = 65536;      // bytes of one name
const int SIGNATURE_max_depth = 400;          // depth of the tree
const int SIGNATURE_max_nodes = 1 << 22;      // capacity the pool may reach
const size_t SIGNATURE_max_view = 1 << 18;    // bytes of one view, the NUL included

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

class Csignature_error {};
class Csignature_expand {};

struct operatorT {
  const char *codeP;
  const char *nameP;
  int lth;
  int args;
};

class Csignature {
 public:
  Csignature_node *m_nodesP;
  Csignature_node *m_nodes_endP;
  int m_nodes_max;
  Csignature_node *m_headP;
  Csignature_node *m_tailP;
  Csignature_node *m_nodeP;
  const char *m_atP;
  Csignature_buffer m_classname;
  Csignature_buffer m_template;
  Csignature_buffer m_function;
  const char *m_input_endP;  // the input's terminating NUL
  int m_depth;               // nesting of the node under way
  // The dictionary by index, so that a substitution resolves in one step.
  Csignature_node **m_dictionaryPP;
  int m_dictionary_lth;

  Csignature();
  ~Csignature();

  const char *signature(const char *nameP);
  char *get_classname();
  char *get_template();
  char *get_function();
  int is_function(const char *nameP);

  // Internal operations of the productions, open for the tests.
  Csignature_node *get_node();
  [[noreturn]] void fail();
  void add_dictionary(Csignature_node *nodeP);
  void last_seen(signature_typeE type);
  void all_seen(signature_typeE type);
  void substitution();
  static const operatorT *lookup_operator(char c1, char c2);

 private:
  void attempt(const char *nameP);
  void grow_pool(int nodes);
  Csignature_node *new_wrap(signature_typeE type);
  static int components(const Csignature_node *nodeP);

  void mangled_name();
  void encoding();
  void special_name();
  void call_offset();
  void java_resource();
  int name();
  void unscoped_name();
  void St();
  void nested_name();
  void prefix();
  void local_name();
  void unqualified_name(int member_prefix);
  void abi_tags();
  void source_name();
  void identifier(long lth);
  long number();
  long compact_number();
  int digit();
  void discriminator();
  void ctor_dtor_name();
  void unnamed_type_name();
  void closure_type_name();
  int operator_name();
  void template_param();
  void template_args();
  void template_arg();
  void expr_primary();
  void type();
  int class_enum_type();
  void function_type();
  void bare_function_type();
  void array_type();
  void pointer_to_member_type();
  void fixed_point_type();
  void vector_type();
  void decltype1();
  void cv_qualifiers();
  void ref_qualifier();
  void expression();
  void function_param();
  void initializer();
  void unresolved_name();
  void unresolved_type();
  void unresolved_qualifier_level();
  void base_unresolved_name();
  void destructor_name();
  void simple_id();

  void wrap_prefix(signature_typeE type, bool enter);
  static void mark_own_tags(Csignature_node *nameP);
  static int class_components(const Csignature_node *typeP);
  bool d_type(char c2);
  void coded_expression(int form);
  void new_expression();
  void qualifier_levels();
  void require(char c);
  void expressions_until(char c);

  friend class Cnew_node;
};

// Opens a node for the scope of a production and closes it on the way out,
// also when a parse error or an exhausted pool unwinds the production.
class Cnew_node {
 public:
  Csignature *m_signatureP;

  Cnew_node(Csignature *signatureP, signature_typeE type);
  ~Cnew_node();
};

extern const operatorT operators[];
extern Csignature g_signature;

#endif
