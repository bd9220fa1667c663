// Numbered files, newest first, so that a renumbered entry wins its look-up.
#include "file.h"

#include <stdio.h>

Cfile *Cfile::g_headP = NULL;
int Cfile::g_cnt = 0;

Cfile::Cfile(Centity *sourceP, int number, const char *filenameP) : m_nextP(g_headP), m_number(number) {
  name(filenameP);
  m_parentP = sourceP;
  g_headP = this;
  ++g_cnt;
}

// Files have no identifier, instance or record of their own.
void Cfile::emit_id() const {}
void Cfile::emit_instance() const {}
void Cfile::emit_attributes() const {}

objectE Cfile::type() const { return fileE; }

void Cfile::print() const { printf("File %d %s\n", m_number, m_nameP); }

Cfile *Cfile::locate(Centity *sourceP, int number) {
  for (Cfile *fileP = g_headP; fileP; fileP = fileP->m_nextP)
    if (fileP->m_parentP == sourceP && fileP->m_number == number) return fileP;
  return NULL;
}
