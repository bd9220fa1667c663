// Classes and templates: the list, newest first, its index and their TA lines.
#include "member_group.h"
#include "member_index.h"
#include "record.h"

#include <stdio.h>

// Keeps the objects of each kind on their own list and writes their TA lines. A new object becomes
// the head of the list and the index's answer for its name. A reset only marks objects, so old
// ones stay reachable through newest, while find rejects them and locate then creates a successor.
template <objectE TYPE, char LETTER>
Cmember_group<TYPE, LETTER> *Cmember_group<TYPE, LETTER>::g_headP = NULL;
template <objectE TYPE, char LETTER>
unsigned int Cmember_group<TYPE, LETTER>::g_cnt = 0;
template <objectE TYPE, char LETTER>
Cmember_index Cmember_group<TYPE, LETTER>::g_index;

template <objectE TYPE, char LETTER>
Cmember_group<TYPE, LETTER>::Cmember_group(char *nameP) : m_nextP(g_headP), m_fileP(NULL), m_lineno(0), m_flags(0) {
  name(nameP);
  g_headP = this;
  ++g_cnt;
  // The index stores this pointer as its key, so name() must run first and the caller's text won't
  // do. If the name is already indexed, the old key stays and only firstP moves to this object.
  g_index.enter(m_nameP, NULL)->firstP = this;
}

template <objectE TYPE, char LETTER>
void Cmember_group<TYPE, LETTER>::reset() {
  for (Cmember_group *objectP = g_headP; objectP; objectP = objectP->m_nextP) objectP->m_flags |= FLAG_stale;
}

template <objectE TYPE, char LETTER>
Cmember_group<TYPE, LETTER> *Cmember_group<TYPE, LETTER>::newest(char *nameP) {
  index_slotT *slotP = g_index.find(nameP, NULL);
  return slotP ? static_cast<Cmember_group *>(slotP->firstP) : NULL;
}

template <objectE TYPE, char LETTER>
Cmember_group<TYPE, LETTER> *Cmember_group<TYPE, LETTER>::find(char *nameP) {
  Cmember_group *objectP = newest(nameP);
  return objectP && !(objectP->m_flags & FLAG_stale) ? objectP : NULL;
}

template <objectE TYPE, char LETTER>
Cmember_group<TYPE, LETTER> *Cmember_group<TYPE, LETTER>::locate(char *nameP) {
  Cmember_group *objectP = find(nameP);
  // After a reset this gives a second object of the same name, ahead of the stale one.
  return objectP ? objectP : new Cmember_group(nameP);
}

template <objectE TYPE, char LETTER>
void Cmember_group<TYPE, LETTER>::emit_id() const {
  printf("%c%p", LETTER, (const void *)this);
}

template <objectE TYPE, char LETTER>
objectE Cmember_group<TYPE, LETTER>::type() const {
  return TYPE;
}

template <objectE TYPE, char LETTER>
void Cmember_group<TYPE, LETTER>::print() const {
  printf("%s::", m_nameP);
}

template <objectE TYPE, char LETTER>
void Cmember_group<TYPE, LETTER>::emit_instance() const {
  // Letter and address repeat what emit_id writes, so the lines of one object match.
  printf("$INSTANCE %c%p %c\n", LETTER, (const void *)this, LETTER);
}

template <objectE TYPE, char LETTER>
void Cmember_group<TYPE, LETTER>::emit_edges() {
  printf("contain %c %c%p\n", LETTER, LETTER, (void *)this);
}

template <objectE TYPE, char LETTER>
void Cmember_group<TYPE, LETTER>::emit_attributes() const {
  emit_id();
  emit_label_record(m_nameP);
}

// The two kinds, compiled here once.
template class Cmember_group<classE, 'C'>;
// The member bodies are visible only here, so another kind needs its own line to link.
template class Cmember_group<templateE, 'T'>;
