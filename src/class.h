// Classes: named by the mangled scope text of their members' names, created
// only as a side effect of creating or placing a member.
#ifndef QEL_CLASS_H
#define QEL_CLASS_H

#include "object.h"

class Cfile;

class Cclass : public Centity {
 public:
  Cclass *m_nextP;
  Cfile *m_fileP;
  int m_lineno;
  // A flag word of its own: only FLAG_stale is ever set in it.
  int m_flags;

  static Cclass *g_headP;
  static unsigned int g_cnt;

  explicit Cclass(char *nameP);

  void emit_id() const override;
  objectE type() const override;
  void print() const override;
  void emit_edges() override;
  void emit_attributes() const override;
  virtual void emit_instance() const;

  static void reset();
  static Cclass *find(char *nameP);
  static Cclass *newest(char *nameP);
  static Cclass *locate(char *nameP);
};

#endif
