// Variables and address variables: two tables keyed by name, the look-ups
// that decide which variable a name means in a source and a function, the
// end-of-run resolution of address targets, vtables, type information and
// undefined variables, and the TA class code.
#ifndef QEL_VARIABLE_H
#define QEL_VARIABLE_H

#include "classmember.h"

class Cvariable : public Cclassmember {
 public:
  Cvariable *m_hashP;
  // Look-up bookkeeping: the chain slot that holds this variable.
  Cvariable **m_slotPP;

  static Cvariable *g_hash[HASH_BUCKETS];
  static unsigned int g_hash_cnt;
  static Cvariable *g_addr_hash[HASH_BUCKETS];
  static unsigned int g_addr_hash_cnt;

  explicit Cvariable(const char *nameP);

  void emit_id() const override;
  objectE type() const override;
  void print() const override;
  void emit_edges() override;
  void emit_attributes() const override;
  virtual void emit_instance() const;

  static void reset();
  static Cvariable **exists(const char *nameP, int flags, const Centity *sourceP, const Centity *functionP,
                            const Centity *addressesP);
  static Cvariable *locate(char *nameP, int flags, Centity *sourceP, Centity *functionP);
  // The address variable of a known target, found or made under it whatever
  // scope its name has in the current source: an alias's target may be
  // another source's static.
  static Cvariable *locate_address(Cclassmember *targetP, int flags);
  static void resolve(int show_variables, int no_function_calls);

  const char *get_type() const;
};

#endif
