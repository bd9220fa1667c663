// Sources and their look-up by path: a path names a source when its
// components, read backwards, spell the source's directory chain up to a
// root entity.
#include "source.h"
#include "record.h"

#include <stdio.h>
#include <string.h>

Csource *Csource::g_headP = NULL;
Csource *Csource::g_tailP = NULL;
uint32_t Csource::g_cnt = 0;

Csource::Csource(char *pathP, Centity *rootP) : m_nextP(NULL), m_argsPP(NULL) {
  append_to_list(this, &g_headP, &g_tailP);
  ++g_cnt;
  place(pathP, rootP);
}

void Csource::emit_id() const { printf("S%p", (const void *)this); }

objectE Csource::type() const { return sourceE; }

void Csource::print() const {
  printf("Source %s in %s\n", m_nameP, m_parentP && m_parentP->type() == directoryE ? m_parentP->m_nameP : "-");
}

void Csource::emit_instance() const { printf("$INSTANCE S%p S\n", (const void *)this); }

void Csource::emit_attributes() const {
  emit_record_head(m_nameP, "./");
  if (m_argsPP) {
    fputs(" args=(", stdout);
    for (char **wordPP = m_argsPP; *wordPP; ++wordPP) {
      if (wordPP != m_argsPP) fputs(", ", stdout);
      putchar('"');
      emit_escaped(*wordPP);
      putchar('"');
    }
    putchar(')');
  }
  fputs("}\n", stdout);
}

// Walks the candidate's directories upwards while the position walks the
// path backwards, one component at a time.
static bool spells(const Csource *sourceP, const char *pathP, const char *positionP) {
  for (const Centity *parentP = sourceP->m_parentP;; parentP = parentP->m_parentP) {
    if (!parentP || parentP->type() != directoryE) return positionP == pathP;
    if (positionP == pathP) return false;
    const char *endP = positionP - 1;
    const char *startP = endP;
    while (startP > pathP && startP[-1] != '/') --startP;
    size_t lth = (size_t)(endP - startP);
    if (strlen(parentP->m_nameP) != lth || strncmp(parentP->m_nameP, startP, lth)) return false;
    positionP = startP;
  }
}

Csource *Csource::lookup(const char *pathP) {
  const char *fileP = last_component(pathP);
  for (Csource *sourceP = g_headP; sourceP; sourceP = sourceP->m_nextP)
    if (!strcmp(sourceP->m_nameP, fileP) && spells(sourceP, pathP, fileP)) return sourceP;
  return NULL;
}

Csource *Csource::locate(char *pathP, Centity *rootP) {
  Csource *sourceP = lookup(pathP);
  return sourceP ? sourceP : new Csource(pathP, rootP);
}
