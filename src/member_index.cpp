// The name-and-owner keys of the member tables over the open addressing of
// member_index.h. A reset makes every indexed entity stale at once, and the
// index is cleared.
#include "member_index.h"

// The finaliser of splitmix64: every input bit reaches every output bit.
uint64_t Cmember_index::mix(uint64_t value) {
  value ^= value >> 30;
  value *= 0xbf58476d1ce4e5b9ull;
  value ^= value >> 27;
  value *= 0x94d049bb133111ebull;
  value ^= value >> 31;
  return value;
}

uint64_t Cmember_index::hash(const char *nameP, const void *ownerP) {
  uint64_t value = 0xcbf29ce484222325ull;  // FNV-1a
  for (const unsigned char *atP = (const unsigned char *)nameP; *atP; ++atP) value = (value ^ *atP) * 0x100000001b3ull;
  return mix(value ^ (uint64_t)(uintptr_t)ownerP);
}

index_slotT *Cmember_index::slot_of(uint64_t hash, const char *nameP, const void *ownerP) const {
  return probe(hash, [=](const index_slotT &slotR) { return slotR.ownerP == ownerP && !strcmp(slotR.nameP, nameP); });
}

index_slotT *Cmember_index::find(const char *nameP, const void *ownerP) const {
  if (!m_used) return NULL;
  index_slotT *slotP = slot_of(hash(nameP, ownerP), nameP, ownerP);
  return slotP->nameP ? slotP : NULL;
}

// The slot of the key, entered with no entries when it is new.
index_slotT *Cmember_index::enter(const char *nameP, const void *ownerP) {
  make_room(m_used + 1);
  uint64_t value = hash(nameP, ownerP);
  index_slotT *slotP = slot_of(value, nameP, ownerP);
  if (!slotP->nameP) {
    slotP->hash = value;
    slotP->nameP = nameP;
    slotP->ownerP = ownerP;
    slotP->firstP = NULL;
    slotP->secondP = NULL;
    ++m_used;
  }
  return slotP;
}
