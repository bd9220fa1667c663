// Archives: the directories of the archive's path, then the archive itself.
#include "archive.h"

#include <stdio.h>

Carchive *Carchive::g_headP = NULL;
Carchive *Carchive::g_tailP = NULL;
uint32_t Carchive::g_cnt = 0;

// Construction itself registers the archive, and the list keeps this pointer, so the object must
// outlive every walk of the list.
Carchive::Carchive(char *pathP) : m_nextP(NULL) {
  append_to_list(this, &g_headP, &g_tailP);
  ++g_cnt;
  place(pathP, NULL);
}

// The id is the object's address, the same text that emit_instance() writes after $INSTANCE.
void Carchive::emit_id() const { printf("A%p", (const void *)this); }

objectE Carchive::type() const { return archiveE; }

void Carchive::print() const { printf("Archive %s\n", m_nameP); }

void Carchive::emit_instance() const { printf("$INSTANCE A%p A\n", (const void *)this); }

void Carchive::emit_attributes() const {
  emit_record_head(m_nameP, "./");
  fputs("}\n", stdout);
}
