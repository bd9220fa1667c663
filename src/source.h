// Sources: compiled and scanned sources, object files, archive members,
// executables and the sources named in an executable's line information;
// written as class S with the command that produced their facts.
#ifndef QEL_SOURCE_H
#define QEL_SOURCE_H

#include "directory.h"

class Csource : public Cdirectory0 {
 public:
  Csource *m_nextP;
  char **m_argsPP;

  static Csource *g_headP;
  static Csource *g_tailP;
  static uint32_t g_cnt;

  Csource(char *pathP, Centity *rootP);
  void emit_id() const override;
  objectE type() const override;
  void print() const override;
  void emit_attributes() const override;
  virtual void emit_instance() const;

  static Csource *lookup(const char *pathP);
  static Csource *locate(char *pathP, Centity *rootP);
};

#endif
