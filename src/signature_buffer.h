// The text views of a parsed mangled name: the class, the template key and the
// enclosing function, each written into a growing buffer of its own from the
// finished node tree, with every substitution written out in full.
#ifndef QEL_SIGNATURE_BUFFER_H
#define QEL_SIGNATURE_BUFFER_H

#include <stddef.h>

class Csignature_node;

enum buffer_modeE {
  buffer_unknownE = 0,
  buffer_classnameE = 1,
  buffer_templateE = 2,
  buffer_functionE = 3,
};

class Csignature_buffer {
 public:
  int m_lth;  // -1 not built since the last parse, -2 absent, else bytes with the NUL
  int m_max;
  char *m_bufferP;
  size_t m_work;  // bytes and nodes still allowed for the view under way

  static buffer_modeE m_mode;

  Csignature_buffer();
  ~Csignature_buffer();
  void invalidate() { m_lth = -1; }

  char *get_classname(Csignature_node *rootP);
  char *get_template(Csignature_node *rootP);
  char *get_function(Csignature_node *rootP);

  static Csignature_node *classname_root(Csignature_node *rootP);
  static Csignature_node *template_root1(Csignature_node *rootP);
  static Csignature_node *template_root2(Csignature_node *rootP);
  static Csignature_node *function_root(Csignature_node *rootP);

 private:
  char *get_function1(Csignature_node *rootP, buffer_modeE mode);
  bool begin();
  char *finish();
  char *built();
  char *absent();
  void append(const char *startP, int lth);
  void append(const char *textP);
  void expand(Csignature_node *nodeP, int depth);
  void expand_range(Csignature_node *nodeP, Csignature_node *firstP, const char *startP, const char *endP, int depth);
  void expand_components(Csignature_node *nestedP, int depth);
  Csignature_node *expand_as_type(Csignature_node *substitutionP, int depth);
  void expand_as_prefix(Csignature_node *substitutionP, int depth);
};

#endif
