// Relations: one edge per (user, target) pair standing for all uses of the
// target by the user, with the position of the first use, the use count and
// the marks that decide its relation code.
#ifndef QEL_EDGE_H
#define QEL_EDGE_H

#include "classmember.h"

class Cedge : public Cobject {
 public:
  Cedge *m_hashP;
  Cfile *m_fileP;
  int m_lineno;
  Centity *m_fromP;
  Cclassmember *m_toP;
  unsigned int m_freq;
  int m_flags;

  static Cedge *g_hash[HASH_BUCKETS];
  static unsigned int g_hash_cnt;

  Cedge(Centity *fromP, Cclassmember *toP, int lineno, Cfile *fileP);

  void emit_id() const override;
  objectE type() const override;
  void print() const override;
  void emit_edges() override;
  void emit_attributes() const override;

  static unsigned int hash(const Centity *fromP, const Cclassmember *toP);
  static Cedge *locate(Centity *fromP, Cclassmember *toP, int lineno, Cfile *fileP);

  const char *get_type() const;
};

#endif
