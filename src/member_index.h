// The look-up index that stands beside the fixed bucket chains of the member
// tables: open addressing over a name and an owner entity, grown as entries
// arrive, so that the entries of one name under one owner are found in
// constant time however long the chains grow. The chains stay the written
// order; the index only answers which entry a look-up means.
#ifndef QEL_MEMBER_INDEX_H
#define QEL_MEMBER_INDEX_H

#include <stdint.h>

// One key and the two entries that its table keeps for it. The key's name
// points into the name of the entity that entered it, which outlives the index.
struct index_slotT {
  uint64_t hash;
  const char *nameP;
  const void *ownerP;
  void *firstP;
  void *secondP;
};

class Cmember_index {
 public:
  index_slotT *m_slotsP;
  uint32_t m_size;
  uint32_t m_used;

  constexpr Cmember_index() : m_slotsP(nullptr), m_size(0), m_used(0) {}

  index_slotT *find(const char *nameP, const void *ownerP) const;
  index_slotT *enter(const char *nameP, const void *ownerP);
  void clear();

  static uint64_t hash(const char *nameP, const void *ownerP);
  static uint64_t mix(uint64_t value);

 private:
  index_slotT *probe(uint64_t hash, const char *nameP, const void *ownerP) const;
  void grow();
};

#endif
