// The root classes of every fact: the emitted list, and the name, parent and
// containment line that all entities share.
#include "object.h"
#include "util.h"
#include "xmalloc.h"

#include <assert.h>
#include <stdio.h>

// Marks an object that is not on the emitted list yet.
static Cobject *const not_emitted = reinterpret_cast<Cobject *>(~(uintptr_t)0);

Cobject *Cobject::g_emitted_headP = NULL;
Cobject *Cobject::g_emitted_tailP = NULL;
uint32_t Cobject::g_cnt = 0;

Cobject::Cobject() : m_emitted_nextP(not_emitted) {}

void Cobject::add_emitted() {
  assert(m_emitted_nextP == not_emitted);
  m_emitted_nextP = NULL;
  if (g_emitted_tailP)
    g_emitted_tailP->m_emitted_nextP = this;
  else
    g_emitted_headP = this;
  g_emitted_tailP = this;
  ++g_cnt;
}

Centity::Centity() : m_parentP(NULL), m_nameP(NULL), m_flags(0) {}

Centity::~Centity() { xfree2(&m_nameP); }

// The new name is copied before the old one goes: the argument may be the old name.
void Centity::name(const char *nameP) {
  char *copyP = nameP ? dupstring(nameP) : NULL;
  xfree2(&m_nameP);
  m_nameP = copyP;
}

void Centity::emit_edges() {
  if (!m_parentP) return;
  fputs("contain ", stdout);
  m_parentP->emit_id();
  putchar(' ');
  emit_id();
  putchar('\n');
}

int Centity::full_path(char *bufferP, int size) const {
  if (m_parentP) return m_parentP->full_path(bufferP, size);
  if (size > 0) *bufferP = '\0';
  return 0;
}
