// Templates: named by the template text of their members' mangled names,
// created only as a side effect of creating or placing a member.
#ifndef QEL_TEMPLATE_H
#define QEL_TEMPLATE_H

#include "object.h"

class Cfile;

class Ctemplate : public Centity {
 public:
  Ctemplate *m_nextP;
  Cfile *m_fileP;
  int m_lineno;
  // A flag word of its own: only FLAG_stale is ever set in it.
  int m_flags;

  static Ctemplate *g_headP;
  static unsigned int g_cnt;

  explicit Ctemplate(char *nameP);

  void emit_id() const override;
  objectE type() const override;
  void print() const override;
  void emit_edges() override;
  void emit_attributes() const override;
  virtual void emit_instance() const;

  static void reset();
  static Ctemplate *find(char *nameP);
  static Ctemplate *newest(char *nameP);
  static Ctemplate *locate(char *nameP);
};

#endif
