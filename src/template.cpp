// Templates: the list, newest first, and their TA lines.
#include "template.h"
#include "named_list.h"
#include "record.h"

#include <stdio.h>

// Constructing a template enters it in one shared list, on which the look-ups by name work. The
// emitters write its instance, edge and attribute lines, tied together by the object's address as
// identifier.
Ctemplate *Ctemplate::g_headP = NULL;
unsigned int Ctemplate::g_cnt = 0;

static named_listT<Ctemplate> g_templates;

Ctemplate::Ctemplate(char *nameP) : m_nextP(NULL), m_fileP(NULL), m_lineno(0), m_flags(0) {
  name(nameP);
  // Construction itself registers the object, so whoever creates a template must not add it again.
  g_templates.add(this);
}

void Ctemplate::reset() { named_listT<Ctemplate>::reset(); }

Ctemplate *Ctemplate::find(char *nameP) { return g_templates.find(nameP); }

Ctemplate *Ctemplate::newest(char *nameP) { return g_templates.newest(nameP); }

Ctemplate *Ctemplate::locate(char *nameP) {
  return g_templates.locate(nameP);
}

void Ctemplate::emit_id() const { printf("T%p", (const void *)this); }

objectE Ctemplate::type() const { return templateE; }

void Ctemplate::print() const { printf("%s::", m_nameP); }

void Ctemplate::emit_instance() const { printf("$INSTANCE T%p T\n", (const void *)this); }

// The container is the literal T, so no parent is consulted.
void Ctemplate::emit_edges() { printf("contain T T%p\n", (void *)this); }

void Ctemplate::emit_attributes() const {
  emit_id();
  emit_label_record(m_nameP);
}
