// Classes: the list, newest first, and their TA lines.
#include "class.h"
#include "named_list.h"
#include "record.h"

#include <stdio.h>

Cclass *Cclass::g_headP = NULL;
unsigned int Cclass::g_cnt = 0;

static named_listT<Cclass> g_classes;

// The name is set before add(), so the list receives an entry that already carries its name.
Cclass::Cclass(char *nameP) : m_nextP(NULL), m_fileP(NULL), m_lineno(0), m_flags(0) {
  name(nameP);
  g_classes.add(this);
}

// Calls the list type's static reset, not a method of the g_classes object.
void Cclass::reset() { named_listT<Cclass>::reset(); }

Cclass *Cclass::find(char *nameP) { return g_classes.find(nameP); }

Cclass *Cclass::newest(char *nameP) { return g_classes.newest(nameP); }

Cclass *Cclass::locate(char *nameP) {
  return g_classes.locate(nameP);
}

void Cclass::emit_id() const { printf("C%p", (const void *)this); }

objectE Cclass::type() const { return classE; }

void Cclass::print() const { printf("%s::", m_nameP); }

void Cclass::emit_instance() const { printf("$INSTANCE C%p C\n", (const void *)this); }

// Relates the class to the fixed name C, using the same address-based id as emit_id().
void Cclass::emit_edges() { printf("contain C C%p\n", (void *)this); }

// emit_id() writes no line end, so the label record continues directly after the id.
void Cclass::emit_attributes() const {
  emit_id();
  emit_label_record(m_nameP);
}
