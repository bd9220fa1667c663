// The shared header of the fact model: the root classes of every fact, the
// kinds of fact objects, the variable detail levels, the flag bits of members
// and relations and one label of an assembler file. It passes on the
// report-line protocol, which its readers of report lines use too.
#ifndef QEL_OBJECT_H
#define QEL_OBJECT_H

#include <stdint.h>

#include "report_line.h"

enum objectE {
  entityE = 0,
  directoryE = 1,
  archiveE = 2,
  sourceE = 3,
  unitE = 4,
  fileE = 5,
  functionE = 6,
  variableE = 7,
  edgeE = 8,
  classE = 9,
  templateE = 10,
};

enum variablesE {
  No_variables,
  Global_variables,
  Static_variables,
  Static_function_variables,
  Function_parameters,
  All_variables,
};

// Member flags: the flag word of functions and variables, and the request
// flags that the readers pass to their lookups.
const int FLAG_static = 0x1;
const int FLAG_function_scope = 0x2;
const int FLAG_frame = 0x4;
const int FLAG_local = 0x8;
const int FLAG_weak = 0x10;
const int FLAG_address = 0x100;
const int FLAG_function_address = 0x400;
const int FLAG_virtual = 0x1000;
const int FLAG_thunk = 0x2000;
const int FLAG_external = 0x4000;
// Entity flags, in the upper half of every entity's flag word.
const int FLAG_hidden = 0x10000;
const int FLAG_stale = 0x20000;
// Request only: the name was met as a reference.
const int FLAG_no_source = 0x40000;

// Relation flags.
const int EDGE_update = 0x1;
const int EDGE_virtual = 0x1000;

class Cobject {
 public:
  Cobject *m_emitted_nextP;

  static Cobject *g_emitted_headP;
  static Cobject *g_emitted_tailP;
  static uint32_t g_cnt;

  Cobject();
  virtual ~Cobject() {}
  virtual void emit_id() const = 0;
  virtual objectE type() const = 0;
  virtual void print() const = 0;
  virtual void emit_edges() = 0;
  virtual void emit_attributes() const = 0;

  void add_emitted();
};

class Centity : public Cobject {
 public:
  Centity *m_parentP;
  char *m_nameP;
  int m_flags;

  Centity();
  ~Centity() override;
  void emit_edges() override;
  // Writes as much of the entity's path as fits in size bytes, always
  // NUL-terminated, and returns the length of the whole path, as snprintf does.
  virtual int full_path(char *bufferP, int size) const;

  void name(const char *nameP);
};

// One label of the current assembler file.
struct labelT {
  signed char label_lth;
  char *labelP;
  int lineno;
  int string_lth;
  char *stringP;
};

#endif
