// Functions: the table, the look-ups by scope, the end-of-run placement and
// the TA class code. The index keeps, per name and source, the function that
// the source defines, and per name the newest function not marked static;
// both answer exactly what a walk of the name's chain would.
#include "function.h"
#include "class.h"
#include "collection.h"
#include "member_table.h"
#include "record.h"

#include <stdio.h>
#include <string.h>

Cfunction *Cfunction::g_hash[HASH_BUCKETS];
unsigned int Cfunction::g_hash_cnt = 0;

static member_tableT<Cfunction> g_table = {Cfunction::g_hash, &Cfunction::g_hash_cnt, {}, {}};

// "_ZT" followed by h, v or c: a thunk.
static bool is_thunk(const char *nameP) {
  return !strncmp(nameP, "_ZT", 3) && (nameP[3] == 'h' || nameP[3] == 'v' || nameP[3] == 'c');
}

Cfunction::Cfunction(const char *nameP)
    : Cclassmember(nameP), m_hashP(NULL), m_demangleP(NULL), m_slotPP(NULL), m_earlierP(NULL) {
  m_vtable = -1;
  if (m_nameP[0] != '_') return;
  if (is_thunk(m_nameP)) m_flags |= FLAG_thunk;
  m_demangleP = readable_name(m_nameP);
}

void Cfunction::reset() { g_table.reset(); }

// The newest function of the name that is not static. Functions become static
// after they are indexed (pass 1 ORs the bit in), so the static ones on top
// are dropped as they are met; bits are never cleared, so each is dropped once.
static Cfunction *newest_global(index_slotT *slotP) {
  Cfunction *functionP = static_cast<Cfunction *>(slotP->firstP);
  while (functionP && (functionP->m_flags & FLAG_static)) functionP = functionP->m_earlierP;
  slotP->firstP = functionP;
  return functionP;
}

// A function of the same source is taken first, static or not; else the
// newest function that is not static, unless the request is static.
Cfunction **Cfunction::exists(const char *nameP, int flags, const Centity *sourceP) {
  index_slotT *slotP;
  Cfunction *functionP = NULL;
  if (sourceP && (slotP = g_table.find(nameP, sourceP))) functionP = static_cast<Cfunction *>(slotP->firstP);
  if (!functionP && !(flags & FLAG_static) && (slotP = g_table.find(nameP, NULL))) functionP = newest_global(slotP);
  return g_table.slot(functionP, nameP);
}

static void adopt(Cfunction *functionP, Centity *sourceP) {
  functionP->m_parentP = sourceP;
  g_table.enter(functionP, sourceP)->firstP = functionP;
}

Cfunction *Cfunction::locate(char *nameP, int flags, Centity *sourceP) {
  Cfunction **slotPP = exists(nameP, flags, sourceP);
  bool adopts = !(flags & FLAG_no_source) && sourceP;
  Cfunction *functionP = *slotPP;
  if (functionP) {
    if (adopts && !functionP->m_parentP) adopt(functionP, sourceP);
    return functionP;
  }
  functionP = new Cfunction(nameP);
  index_slotT *slotP = g_table.append(slotPP, functionP, NULL);
  functionP->m_earlierP = static_cast<Cfunction *>(slotP->firstP);
  slotP->firstP = functionP;
  if (adopts) adopt(functionP, sourceP);
  return functionP;
}

static char library_name[] = ":library:";

void Cfunction::resolve() {
  Ccollection *libraryP = NULL;
  for (unsigned int bucket = 0; bucket < HASH_BUCKETS; ++bucket)
    for (Cfunction *functionP = g_hash[bucket]; functionP; functionP = functionP->m_hashP) {
      if (is_thunk(functionP->m_nameP)) {
        Cclass *classP;
        find_class(functionP->m_nameP, &classP, NULL);
        if (classP) functionP->m_parentP = classP;
      }
      if (functionP->m_parentP) continue;
      if (!libraryP) libraryP = new Ccollection(library_name, NULL);
      functionP->m_parentP = libraryP;
      functionP->m_flags |= FLAG_external;
    }
}

struct function_codeT {
  int flag;
  const char *codeP;
};

// First rule that applies.
static const function_codeT function_codes[] = {
    {FLAG_thunk, "TH"}, {FLAG_virtual, "VF"}, {FLAG_static, "LF"}, {FLAG_external, "EF"}};

const char *Cfunction::get_type() const {
  for (const function_codeT &rowR : function_codes)
    if (m_flags & rowR.flag) return rowR.codeP;
  return "GF";
}

void Cfunction::emit_id() const { printf("F%p", (const void *)this); }

objectE Cfunction::type() const { return functionE; }

void Cfunction::print() const { fputs(m_nameP, stdout); }

void Cfunction::emit_instance() const { printf("$INSTANCE F%p %s\n", (const void *)this, get_type()); }

void Cfunction::emit_edges() {
  Centity::emit_edges();
  if (Cclass::g_headP) emit_class();
}

void Cfunction::emit_attributes() const {
  emit_id();
  fputs(" {", stdout);
  if (m_demangleP) {
    emit_field("mangle", "", m_nameP);
    putchar(' ');
  }
  emit_field("label", "", m_demangleP ? m_demangleP : m_nameP);
  putchar(' ');
  if (m_vtable != -1) printf("vtable=%d ", m_vtable);
  if (m_fileP) emit_position(m_fileP, m_lineno, this);
  fputs("}\n", stdout);
}
