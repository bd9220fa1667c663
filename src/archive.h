// Library archives, written as class A; their members are sources under them.
#ifndef QEL_ARCHIVE_H
#define QEL_ARCHIVE_H

#include "directory.h"

class Carchive : public Cdirectory0 {
 public:
  Carchive *m_nextP;

  static Carchive *g_headP;
  static Carchive *g_tailP;
  static uint32_t g_cnt;

  explicit Carchive(char *pathP);
  void emit_id() const override;
  objectE type() const override;
  void print() const override;
  void emit_attributes() const override;
  virtual void emit_instance() const;
};

#endif
