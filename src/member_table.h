// The fixed bucket chains of a member table with the end slot of each chain,
// so that a new member is appended without walking its chain. The chains hold
// every member in creation order and give the written order of the fact base.
#ifndef QEL_MEMBER_TABLE_H
#define QEL_MEMBER_TABLE_H

#include "classmember.h"

template <class T>
struct member_tableT {
  T **m_headsP;
  T **m_tailPP[HASH_BUCKETS];

  // The empty slot at the end of the name's chain.
  T **end_slot(const char *nameP) {
    unsigned int bucket = Cclassmember::hash(nameP);
    return m_tailPP[bucket] ? m_tailPP[bucket] : &m_headsP[bucket];
  }

  // Stores a new member in the end slot of its chain.
  void append(T **slotPP, T *memberP) {
    unsigned int bucket = Cclassmember::hash(memberP->m_nameP);
    *slotPP = memberP;
    memberP->m_slotPP = slotPP;
    m_tailPP[bucket] = &memberP->m_hashP;
  }
};

#endif
