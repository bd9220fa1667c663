// Numbered files of a source: the file entries of its assembler text, or
// number 0 for the file of a report. Functions and relations point to them
// for their position; they are never written themselves.
#ifndef QEL_FILE_H
#define QEL_FILE_H

#include "object.h"

class Cfile : public Centity {
 public:
  Cfile *m_nextP;
  int m_number;

  static Cfile *g_headP;
  static int g_cnt;

  Cfile(Centity *sourceP, int number, const char *filenameP);
  void emit_id() const override;
  objectE type() const override;
  void print() const override;
  void emit_attributes() const override;
  virtual void emit_instance() const;

  static Cfile *locate(Centity *sourceP, int number);
};

#endif
