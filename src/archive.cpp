// Archives: the directories of the archive's path, then the archive itself.
#include "archive.h"
#include "qel_ta.h"

#include <stdio.h>

Carchive *Carchive::g_headP = NULL;
Carchive *Carchive::g_tailP = NULL;
uint32_t Carchive::g_cnt = 0;

Carchive::Carchive(char *pathP) : m_nextP(NULL) {
  if (g_tailP)
    g_tailP->m_nextP = this;
  else
    g_headP = this;
  g_tailP = this;
  ++g_cnt;
  m_parentP = Cdirectory::locate(pathP, NULL);
  name(last_component(pathP));
}

void Carchive::emit_id() const { printf("A%p", (const void *)this); }

objectE Carchive::type() const { return archiveE; }

void Carchive::print() const { printf("Archive %s\n", m_nameP); }

void Carchive::emit_instance() const { printf("$INSTANCE A%p A\n", (const void *)this); }

void Carchive::emit_attributes() const {
  emit_id();
  fputs(" {label=\"", stdout);
  emit_escaped(m_nameP);
  fputs("\" file=\"./", stdout);
  emit_escaped(m_nameP);
  fputs("\"}\n", stdout);
}

// Members of an archive follow its path directly, without a separator.
int Carchive::full_path(char *bufferP, int size) const {
  int lth = m_parentP ? m_parentP->full_path(bufferP, size) : append_path(bufferP, size, 0, "");
  return append_path(bufferP, size, lth, m_nameP);
}
