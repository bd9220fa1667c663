// Functions: one table of every function met, keyed by its symbol name, the
// look-ups that decide which function a name means in a source, the end-of-run
// placement of thunks and undefined functions, and the TA class code.
#ifndef QEL_FUNCTION_H
#define QEL_FUNCTION_H

#include "classmember.h"

class Cfunction : public Cclassmember {
 public:
  Cfunction *m_hashP;
  char *m_demangleP;
  // Look-up bookkeeping: the chain slot that holds this function, and the
  // previous function of the same name that was not static when indexed.
  Cfunction **m_slotPP;
  Cfunction *m_earlierP;

  static Cfunction *g_hash[HASH_BUCKETS];
  static unsigned int g_hash_cnt;

  explicit Cfunction(const char *nameP);

  void emit_id() const override;
  objectE type() const override;
  void print() const override;
  void emit_edges() override;
  void emit_attributes() const override;
  virtual void emit_instance() const;

  static void reset();
  static Cfunction **exists(const char *nameP, int flags, const Centity *sourceP);
  static Cfunction *locate(char *nameP, int flags, Centity *sourceP);
  static void resolve();

  const char *get_type() const;
};

#endif
