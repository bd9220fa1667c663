// The look-up index that stands beside the fixed bucket chains of the member
// tables: open addressing over a name and an owner entity, grown as entries
// arrive, so that the entries of one name under one owner are found in
// constant time however long the chains grow. The chains stay the written
// order; the index only answers which entry a look-up means. The open
// addressing itself serves the pair index of the relations too.
#ifndef QEL_MEMBER_INDEX_H
#define QEL_MEMBER_INDEX_H

#include "xmalloc.h"

#include <stdint.h>
#include <string.h>

// Linear probing over slots that keep the hash of their key, so that probing
// and growing touch what a slot points at only on a likely match; doubled at
// half load, so a probe sequence stays short on average. Entries are never
// removed one by one, and keys are unique, so a moved entry only needs the
// first empty slot.
template <class S>
struct open_slotsT {
  S *m_slotsP;
  uint32_t m_size;
  uint32_t m_used;

  // The slot whose key matches, or the empty slot where the key belongs.
  template <class M>
  S *probe(uint64_t hash, M matches) const {
    uint32_t mask = m_size - 1;
    for (uint32_t at = (uint32_t)hash & mask;; at = (at + 1) & mask) {
      S *slotP = m_slotsP + at;
      if (!slotP->filled() || (slotP->hash == hash && matches(*slotP))) return slotP;
    }
  }

  // Grows the slots when that many entries would pass half load.
  void make_room(uint32_t entries) {
    if (entries * 2 <= m_size) return;
    S *oldP = m_slotsP;
    uint32_t old_size = m_size;
    if (old_size >= UINT32_MAX / 2 / sizeof(S)) outofmemory();
    m_size = old_size ? old_size * 2 : 1024;
    m_slotsP = static_cast<S *>(XMALLOC(m_size * (uint32_t)sizeof(S)));
    memset(m_slotsP, 0, m_size * sizeof(S));
    uint32_t mask = m_size - 1;
    for (uint32_t old = 0; old < old_size; ++old) {
      if (!oldP[old].filled()) continue;
      uint32_t at = (uint32_t)oldP[old].hash & mask;
      while (m_slotsP[at].filled()) at = (at + 1) & mask;
      m_slotsP[at] = oldP[old];
    }
    xfree2(&oldP);
  }

  void clear() {
    if (m_slotsP) memset(m_slotsP, 0, m_size * sizeof(S));
    m_used = 0;
  }
};

// One key and the two entries that its table keeps for it. The key's name
// points into the name of the entity that entered it, which outlives the index.
struct index_slotT {
  uint64_t hash;
  const char *nameP;
  const void *ownerP;
  void *firstP;
  void *secondP;

  bool filled() const { return nameP != nullptr; }
};

class Cmember_index : public open_slotsT<index_slotT> {
 public:
  constexpr Cmember_index() : open_slotsT<index_slotT>{nullptr, 0, 0} {}

  index_slotT *find(const char *nameP, const void *ownerP) const;
  index_slotT *enter(const char *nameP, const void *ownerP);

  static uint64_t hash(const char *nameP, const void *ownerP);
  static uint64_t mix(uint64_t value);

 private:
  index_slotT *slot_of(uint64_t hash, const char *nameP, const void *ownerP) const;
};

#endif
