// Open addressing with linear probing; the table doubles at half load, so a
// probe sequence stays short on average. Entries are never removed one by one:
// a reset makes every indexed entity stale at once, and the index is cleared.
#include "member_index.h"
#include "xmalloc.h"

#include <string.h>

static const uint32_t first_size = 1024;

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
  for (const unsigned char *atP = (const unsigned char *)nameP; *atP; ++atP)
    value = (value ^ *atP) * 0x100000001b3ull;
  return mix(value ^ (uint64_t)(uintptr_t)ownerP);
}

// The slot that holds the key, or the empty slot where it belongs.
index_slotT *Cmember_index::probe(uint64_t hash, const char *nameP, const void *ownerP) const {
  uint32_t mask = m_size - 1;
  for (uint32_t at = (uint32_t)hash & mask;; at = (at + 1) & mask) {
    index_slotT *slotP = m_slotsP + at;
    if (!slotP->nameP) return slotP;
    if (slotP->hash == hash && slotP->ownerP == ownerP && !strcmp(slotP->nameP, nameP)) return slotP;
  }
}

index_slotT *Cmember_index::find(const char *nameP, const void *ownerP) const {
  if (!m_used) return NULL;
  index_slotT *slotP = probe(hash(nameP, ownerP), nameP, ownerP);
  return slotP->nameP ? slotP : NULL;
}

void Cmember_index::grow() {
  index_slotT *oldP = m_slotsP;
  uint32_t old_size = m_size;
  if (old_size >= UINT32_MAX / 2 / sizeof(index_slotT)) outofmemory();
  m_size = old_size ? old_size * 2 : first_size;
  m_slotsP = static_cast<index_slotT *>(XMALLOC(m_size * (uint32_t)sizeof(index_slotT)));
  memset(m_slotsP, 0, m_size * sizeof(index_slotT));
  for (uint32_t at = 0; at < old_size; ++at)
    if (oldP[at].nameP) *probe(oldP[at].hash, oldP[at].nameP, oldP[at].ownerP) = oldP[at];
  xfree2(&oldP);
}

// The slot of the key, entered with no entries when it is new.
index_slotT *Cmember_index::enter(const char *nameP, const void *ownerP) {
  if ((m_used + 1) * 2 > m_size) grow();
  uint64_t value = hash(nameP, ownerP);
  index_slotT *slotP = probe(value, nameP, ownerP);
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

void Cmember_index::clear() {
  if (m_slotsP) memset(m_slotsP, 0, m_size * sizeof(index_slotT));
  m_used = 0;
}
