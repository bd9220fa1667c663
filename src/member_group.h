// Classes and templates: the entities that group the functions and variables
// of a C++ code base by a text of their mangled names, created only as a side
// effect of creating or placing a member. The two are one shape that differs
// only in its kind and the letter of its lines, so the shape is written once
// here and class.h and template.h give it its two names; each derives from
// Centity directly, with the fields in the same order.
#ifndef QEL_MEMBER_GROUP_H
#define QEL_MEMBER_GROUP_H

#include "object.h"

class Cfile;
class Cmember_index;

template <objectE TYPE, char LETTER>
class Cmember_group : public Centity {
 public:
  Cmember_group *m_nextP;
  Cfile *m_fileP;
  int m_lineno;
  // A flag word of its own: only FLAG_stale is ever set in it.
  int m_flags;

  static Cmember_group *g_headP;
  static unsigned int g_cnt;

  explicit Cmember_group(char *nameP);

  void emit_id() const override;
  objectE type() const override;
  void print() const override;
  void emit_edges() override;
  void emit_attributes() const override;
  virtual void emit_instance() const;

  static void reset();
  static Cmember_group *find(char *nameP);
  // The newest object of the name, stale or not, or NULL.
  static Cmember_group *newest(char *nameP);
  static Cmember_group *locate(char *nameP);

 private:
  // From a name to the newest object of that name. A reset marks every object
  // stale at once, so when the newest of a name is stale, all are.
  static Cmember_index g_index;
};

#endif
