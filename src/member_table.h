// A member table: the fixed bucket chains with the end slot of each chain, so
// that a new member is appended without walking its chain, and the index that
// finds members in them. The chains hold every member in creation order and
// give the written order of the fact base. Members enter the chains and the
// index together, through `append`, and a look-up turns what the index
// answers into a chain slot, so the two cannot disagree.
#ifndef QEL_MEMBER_TABLE_H
#define QEL_MEMBER_TABLE_H

#include "classmember.h"
#include "member_index.h"

template <class T>
struct member_tableT {
  T **m_headsP;
  unsigned int *m_countP;
  T **m_tailPP[HASH_BUCKETS];
  Cmember_index m_index;

  // The empty slot at the end of the name's chain.
  T **end_slot(const char *nameP) {
    unsigned int bucket = Cclassmember::hash(nameP);
    return m_tailPP[bucket] ? m_tailPP[bucket] : &m_headsP[bucket];
  }

  // The chain slot of a member that the index gave, or where a new member of
  // the name goes when it gave none.
  T **slot(T *memberP, const char *nameP) { return memberP ? memberP->m_slotPP : end_slot(nameP); }

  index_slotT *find(const char *nameP, const void *ownerP) const { return m_index.find(nameP, ownerP); }

  // The index key of a member under an owner, made when new.
  index_slotT *enter(T *memberP, const void *ownerP) { return m_index.enter(memberP->m_nameP, ownerP); }

  // Stores a new member in the end slot of its chain, counts it and enters its
  // key under the owner; the caller says which entry of the key it is.
  index_slotT *append(T **slotPP, T *memberP, const void *ownerP) {
    unsigned int bucket = Cclassmember::hash(memberP->m_nameP);
    *slotPP = memberP;
    memberP->m_slotPP = slotPP;
    m_tailPP[bucket] = &memberP->m_hashP;
    ++*m_countP;
    return enter(memberP, ownerP);
  }

  // Every member gathered so far becomes stale and no look-up finds it.
  void reset() {
    for (unsigned int bucket = 0; bucket < HASH_BUCKETS; ++bucket)
      for (T *memberP = m_headsP[bucket]; memberP; memberP = memberP->m_hashP) memberP->m_flags |= FLAG_stale;
    m_index.clear();
  }
};

#endif
