// Variables and address variables: the two tables, the look-ups by scope and
// target, the end-of-run resolution and the TA class code.
//
// The index of the plain table keeps, per name and parent, the first
// function-scope variable and the last static one of that parent, and per
// name the first variable that any scope may take; that of the address table
// keeps, per name and target, the first address variable. Together they
// answer exactly what a walk of the name's chain would.
#include "variable.h"
#include "class.h"
#include "collection.h"
#include "function.h"
#include "member_table.h"
#include "record.h"
#include "signature.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

Cvariable *Cvariable::g_hash[HASH_BUCKETS];
unsigned int Cvariable::g_hash_cnt = 0;
Cvariable *Cvariable::g_addr_hash[HASH_BUCKETS];
unsigned int Cvariable::g_addr_hash_cnt = 0;

typedef member_tableT<Cvariable> tableT;

static tableT g_table = {Cvariable::g_hash, &Cvariable::g_hash_cnt, {}, {}};
static tableT g_addr_table = {Cvariable::g_addr_hash, &Cvariable::g_addr_hash_cnt, {}, {}};

Cvariable::Cvariable(const char *nameP) : Cclassmember(nameP), m_hashP(NULL), m_slotPP(NULL) {}

void Cvariable::reset() {
  g_table.reset();
  g_addr_table.reset();
}

// A static name holding a '.' is a compiler-made local of some function.
static int dot_rule(const char *nameP, int flags) {
  if ((flags & FLAG_static) && !(flags & FLAG_function_scope) && strchr(nameP, '.')) flags |= FLAG_function_scope;
  return flags;
}

static Cvariable *indexed(const tableT &table, const char *nameP, const Centity *ownerP, bool last) {
  if (!ownerP && last) return NULL;
  index_slotT *slotP = table.find(nameP, ownerP);
  return slotP ? static_cast<Cvariable *>(last ? slotP->secondP : slotP->firstP) : NULL;
}

// A function-scope variable only under its own function, else the last static
// one of the source, else, for a request that is neither, the first variable
// that belongs to no such scope.
static Cvariable *plain_match(const char *nameP, int flags, const Centity *sourceP, const Centity *functionP) {
  Cvariable *variableP = NULL;
  if (functionP) variableP = indexed(g_table, nameP, functionP, false);
  if (!variableP) variableP = indexed(g_table, nameP, sourceP, true);
  if (!variableP && !(flags & (FLAG_static | FLAG_function_scope))) variableP = indexed(g_table, nameP, NULL, false);
  return variableP;
}

// An address variable is found only for its own target, so that one source's
// address of a name never binds to another source's static of that name.
Cvariable **Cvariable::exists(const char *nameP, int flags, const Centity *sourceP, const Centity *functionP,
                              const Centity *addressesP) {
  flags = dot_rule(nameP, flags);
  if (flags & FLAG_address) return g_addr_table.slot(indexed(g_addr_table, nameP, addressesP, false), nameP);
  return g_table.slot(plain_match(nameP, flags, sourceP, functionP), nameP);
}

// The parent of a new plain variable.
static Centity *owner(int flags, Centity *sourceP, Centity *functionP) {
  if (functionP && (flags & (FLAG_function_scope | FLAG_frame))) return functionP;
  if (sourceP && ((flags & (FLAG_static | FLAG_function_scope)) || !(flags & FLAG_no_source))) return sourceP;
  return NULL;
}

// A new plain variable, keyed under its parent when it is function-scope (the
// first one kept) or static (the last one kept), else under no owner (the
// first one kept).
static void append_plain(Cvariable **slotPP, Cvariable *variableP) {
  Centity *parentP = variableP->m_parentP;
  int flags = variableP->m_flags;
  bool scoped = parentP && (flags & (FLAG_function_scope | FLAG_static));
  index_slotT *slotP = g_table.append(slotPP, variableP, scoped ? parentP : NULL);
  if (scoped && !(flags & FLAG_function_scope))
    slotP->secondP = variableP;
  else if (!slotP->firstP)
    slotP->firstP = variableP;
}

// A definition adopts a variable that a reference created without a parent,
// so that the fact base does not depend on the order of compiles. Only a
// request that is neither static nor function-scope reaches such a variable,
// and the variable stays one that any scope may take.
static void adopt(Cvariable *variableP, int flags, Centity *sourceP, Centity *functionP) {
  if (variableP->m_parentP || (flags & (FLAG_no_source | FLAG_address))) return;
  if (variableP->m_flags & (FLAG_static | FLAG_function_scope)) return;
  Centity *parentP = owner(flags, sourceP, functionP);
  if (!parentP) return;
  variableP->m_parentP = parentP;
  variableP->m_flags |= flags & FLAG_weak;
}

static Cvariable *new_address(Cvariable **slotPP, const char *nameP, int flags, Centity *targetP,
                              bool function_target) {
  Cvariable *variableP = new Cvariable(nameP);
  variableP->m_parentP = targetP;
  if (function_target) flags |= FLAG_function_address;
  variableP->m_flags = flags;
  index_slotT *slotP = g_addr_table.append(slotPP, variableP, targetP);
  if (!slotP->firstP) slotP->firstP = variableP;
  return variableP;
}

Cvariable *Cvariable::locate_address(Cclassmember *targetP, int flags) {
  flags |= FLAG_address;
  Cvariable **slotPP = exists(targetP->m_nameP, flags, NULL, NULL, targetP);
  if (*slotPP) return *slotPP;
  return new_address(slotPP, targetP->m_nameP, flags, targetP, targetP->type() == functionE);
}

Cvariable *Cvariable::locate(char *nameP, int flags, Centity *sourceP, Centity *functionP) {
  flags = dot_rule(nameP, flags);
  Centity *targetP = NULL;
  bool function_target = false;
  if (flags & FLAG_address) {
    targetP = *Cfunction::exists(nameP, flags & FLAG_static, sourceP);
    function_target = targetP != NULL;
    if (!targetP) targetP = *exists(nameP, flags & FLAG_static, sourceP, functionP, NULL);
  }
  Cvariable **slotPP = exists(nameP, flags, sourceP, functionP, targetP);
  Cvariable *variableP = *slotPP;
  if (variableP) {
    adopt(variableP, flags, sourceP, functionP);
    return variableP;
  }
  if (flags & FLAG_address) return new_address(slotPP, nameP, flags, targetP, function_target);
  variableP = new Cvariable(nameP);
  variableP->m_parentP = owner(flags, sourceP, functionP);
  variableP->m_flags = flags;
  append_plain(slotPP, variableP);
  return variableP;
}

// "_ZT" followed by one of the letters.
static bool special_name(const char *nameP, const char *lettersP) {
  return !strncmp(nameP, "_ZT", 3) && nameP[3] && strchr(lettersP, nameP[3]);
}

// Step A: every address variable gets its target; vtable entries hand their
// mark and slot to their functions.
static void resolve_addresses() {
  for (unsigned int bucket = 0; bucket < HASH_BUCKETS; ++bucket)
    for (Cvariable *addressP = Cvariable::g_addr_hash[bucket]; addressP; addressP = addressP->m_hashP) {
      if (!addressP->m_parentP) {
        Cfunction *functionP = *Cfunction::exists(addressP->m_nameP, 0, NULL);
        if (!functionP && g_signature.is_function(addressP->m_nameP))
          functionP = Cfunction::locate(addressP->m_nameP, 0, NULL);
        if (functionP) {
          addressP->m_parentP = functionP;
          addressP->m_flags |= FLAG_function_address;
        } else {
          addressP->m_parentP = Cvariable::locate(addressP->m_nameP, 0, NULL, NULL);
        }
      }
      if (!(addressP->m_flags & FLAG_virtual)) continue;
      Cclassmember *targetP = static_cast<Cclassmember *>(addressP->m_parentP);
      targetP->m_flags |= FLAG_virtual;
      if ((addressP->m_flags & FLAG_function_address) && addressP->m_vtable >= 0 && targetP->m_vtable == -1)
        targetP->m_vtable = addressP->m_vtable;
    }
}

static char globals_name[] = ":globals:";

// The compiler's "__PRETTY_FUNCTION__", also as GCC names a C function's copy
// of it ("__PRETTY_FUNCTION__.0"), which the cut at '.' would otherwise bare.
static bool pretty_function(const char *nameP) {
  static const char pretty[] = "__PRETTY_FUNCTION__";
  return !strncmp(nameP, pretty, sizeof pretty - 1) && (!nameP[sizeof pretty - 1] || nameP[sizeof pretty - 1] == '.');
}

// Step B: vtables and type information under their classes, the rest of the
// parentless variables under ":globals:", function-scope names cut at '.'.
static void resolve_variables() {
  Ccollection *globalsP = NULL;
  for (unsigned int bucket = 0; bucket < HASH_BUCKETS; ++bucket)
    for (Cvariable *variableP = Cvariable::g_hash[bucket]; variableP; variableP = variableP->m_hashP) {
      if (special_name(variableP->m_nameP, "CINSTVchv")) {
        Cclass *classP;
        Cclassmember::find_class(variableP->m_nameP, &classP, NULL);
        if (classP) {
          variableP->m_parentP = classP;
          continue;
        }
      }
      if (pretty_function(variableP->m_nameP)) {
        variableP->m_flags |= FLAG_hidden;
      } else if (!variableP->m_parentP) {
        if (!globalsP) globalsP = new Ccollection(globals_name, NULL);
        variableP->m_parentP = globalsP;
        variableP->m_flags |= FLAG_external;
      } else if (variableP->m_flags & FLAG_function_scope) {
        char *dotP = strchr(variableP->m_nameP, '.');
        if (dotP) *dotP = '\0';
      }
    }
}

void Cvariable::resolve(int, int) {
  resolve_addresses();
  resolve_variables();
}

struct variable_codeT {
  int flags;             // all of them must be set
  const char *lettersP;  // with FLAG_weak: the letter after "_ZT", or NULL for any name
  const char *codeP;
};

// First rule that applies.
static const variable_codeT variable_codes[] = {
    {FLAG_function_address, NULL, "FA"},
    {FLAG_address, NULL, "VA"},
    {FLAG_frame | FLAG_local, NULL, "LV"},
    {FLAG_frame, NULL, "PV"},
    {FLAG_function_scope, NULL, "FV"},
    {FLAG_static, NULL, "SV"},
    {FLAG_weak, "CV", "TV"},
    {FLAG_weak, "I", "TI"},
    {FLAG_weak, "S", "TN"},
    {FLAG_weak, "chv", "TH"},
    {FLAG_weak, NULL, "WV"},
    {FLAG_external, NULL, "EV"},
};

const char *Cvariable::get_type() const {
  for (const variable_codeT &rowR : variable_codes)
    if ((m_flags & rowR.flags) == rowR.flags && (!rowR.lettersP || special_name(m_nameP, rowR.lettersP)))
      return rowR.codeP;
  return "GV";
}

void Cvariable::emit_id() const { printf("V%p", (const void *)this); }

objectE Cvariable::type() const { return variableE; }

void Cvariable::print() const { fputs(m_nameP, stdout); }

void Cvariable::emit_instance() const { printf("$INSTANCE V%p %s\n", (const void *)this, get_type()); }

void Cvariable::emit_edges() {
  if (m_flags & FLAG_hidden) return;
  Centity::emit_edges();
  if (Cclass::g_headP) emit_class();
}

void Cvariable::emit_attributes() const {
  emit_id();
  fputs(" {", stdout);
  char *readableP = m_nameP[0] == '_' ? readable_name(m_nameP) : NULL;
  if (readableP) {
    emit_field("mangle", "", m_nameP);
    putchar(' ');
  }
  emit_field("label", (m_flags & FLAG_address) ? "&" : "", readableP ? readableP : m_nameP);
  fputs(" file=\".\"}\n", stdout);
  free(readableP);
}
