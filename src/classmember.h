// The common base of functions and variables: where a member is defined, its
// vtable slot, the name hash that both member tables share, and the class and
// template that a member's mangled name places it in.
#ifndef QEL_CLASSMEMBER_H
#define QEL_CLASSMEMBER_H

#include "class.h"
#include "object.h"
#include "template.h"

class Cfile;

// Buckets of every member and relation table; the written order follows them.
const unsigned int HASH_BUCKETS = 512;

class Cclassmember : public Centity {
 public:
  Cfile *m_fileP;
  int m_lineno;
  int m_vtable;

  explicit Cclassmember(const char *nameP);

  static unsigned int hash(const char *nameP);
  static void find_class(char *mangled_nameP, Cclass **classPP, Ctemplate **templatePP);

  void emit_class() const;
};

#endif
