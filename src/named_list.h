// The class-wide list shared by classes and templates: newest first, with an
// index from a name to the newest object of that name. A reset marks every
// object stale at once, so when the newest of a name is stale, all are.
#ifndef QEL_NAMED_LIST_H
#define QEL_NAMED_LIST_H

#include "member_index.h"
#include "object.h"

#include <stdio.h>

template <class T>
struct named_listT {
  Cmember_index m_index;

  // The newest object of the name, stale or not, or NULL.
  T *newest(const char *nameP) const {
    index_slotT *slotP = m_index.find(nameP, NULL);
    return slotP ? static_cast<T *>(slotP->firstP) : NULL;
  }

  T *find(const char *nameP) const {
    T *objectP = newest(nameP);
    return objectP && !(objectP->m_flags & FLAG_stale) ? objectP : NULL;
  }

  T *locate(char *nameP) {
    T *objectP = find(nameP);
    return objectP ? objectP : new T(nameP);
  }

  void add(T *objectP) {
    objectP->m_nextP = T::g_headP;
    T::g_headP = objectP;
    ++T::g_cnt;
    m_index.enter(objectP->m_nameP, NULL)->firstP = objectP;
  }

  static void reset() {
    for (T *objectP = T::g_headP; objectP; objectP = objectP->m_nextP) objectP->m_flags |= FLAG_stale;
  }
};

#endif
