// Relations: the table keyed by the two ends, the relation codes and the
// records. The chains, bucketed by the ends' addresses, give the written
// order; an index of its own finds the edge of a pair in constant time.
#include "edge.h"
#include "file.h"
#include "member_index.h"
#include "record.h"
#include "xmalloc.h"

#include <stdio.h>
#include <string.h>

Cedge *Cedge::g_hash[HASH_BUCKETS];
unsigned int Cedge::g_hash_cnt = 0;

// Open addressing over the pair, doubled at half load. Each slot keeps the
// pair's hash, so that probing and growing touch the edges only on a likely
// match: at a million edges every edge touched is a cache miss.
struct pairT {
  uint32_t hash;
  Cedge *edgeP;
};

static pairT *g_pairsP = NULL;
static uint32_t g_pairs_size = 0;

static uint32_t pair_hash(const Centity *fromP, const Cclassmember *toP) {
  uint64_t value = (uint64_t)(uintptr_t)fromP * 0x9e3779b97f4a7c15ull ^ (uint64_t)(uintptr_t)toP;
  return (uint32_t)Cmember_index::mix(value);
}

// The slot of the pair's edge, or the empty slot where it belongs.
static pairT *pair_slot(uint32_t hash, const Centity *fromP, const Cclassmember *toP) {
  uint32_t mask = g_pairs_size - 1;
  for (uint32_t at = hash & mask;; at = (at + 1) & mask) {
    pairT *slotP = g_pairsP + at;
    if (!slotP->edgeP) return slotP;
    if (slotP->hash == hash && slotP->edgeP->m_fromP == fromP && slotP->edgeP->m_toP == toP) return slotP;
  }
}

// Pairs are unique, so a moved entry only needs the first empty slot.
static void grow_pairs() {
  pairT *oldP = g_pairsP;
  uint32_t old_size = g_pairs_size;
  if (old_size >= UINT32_MAX / 2 / sizeof(pairT)) outofmemory();
  g_pairs_size = old_size ? old_size * 2 : 1024;
  g_pairsP = static_cast<pairT *>(XMALLOC(g_pairs_size * (uint32_t)sizeof(pairT)));
  memset(g_pairsP, 0, g_pairs_size * sizeof(pairT));
  uint32_t mask = g_pairs_size - 1;
  for (uint32_t old = 0; old < old_size; ++old) {
    if (!oldP[old].edgeP) continue;
    uint32_t at = oldP[old].hash & mask;
    while (g_pairsP[at].edgeP) at = (at + 1) & mask;
    g_pairsP[at] = oldP[old];
  }
  xfree2(&oldP);
}

unsigned int Cedge::hash(const Centity *fromP, const Cclassmember *toP) {
  uint64_t sum = (uint64_t)(uintptr_t)fromP + (uint64_t)(uintptr_t)toP;
  return (unsigned int)(sum >> 3) & 0x1ff;
}

Cedge::Cedge(Centity *fromP, Cclassmember *toP, int lineno, Cfile *fileP)
    : m_hashP(NULL), m_fileP(fileP), m_lineno(lineno), m_fromP(fromP), m_toP(toP), m_freq(0), m_flags(0) {
  unsigned int bucket = hash(fromP, toP);
  m_hashP = g_hash[bucket];
  g_hash[bucket] = this;
  ++g_hash_cnt;
  if ((g_hash_cnt + 1) * 2 > g_pairs_size) grow_pairs();
  uint32_t value = pair_hash(fromP, toP);
  pairT *slotP = pair_slot(value, fromP, toP);
  slotP->hash = value;
  slotP->edgeP = this;
}

// The position of the first use stays; later uses only count.
Cedge *Cedge::locate(Centity *fromP, Cclassmember *toP, int lineno, Cfile *fileP) {
  if (g_pairs_size) {
    Cedge *edgeP = pair_slot(pair_hash(fromP, toP), fromP, toP)->edgeP;
    if (edgeP) return edgeP;
  }
  return new Cedge(fromP, toP, lineno, fileP);
}

struct edge_codeT {
  int target;  // member flags of the target, all of them set
  int edge;    // edge flags, all of them set
  int lacks;   // member flags the target must not have
  const char *codeP;
};

// First rule that applies, for a variable target.
static const edge_codeT variable_codes[] = {
    {FLAG_function_address, 0, 0, "CIF"},
    {FLAG_address, 0, 0, "UVA"},
    {FLAG_external, EDGE_update, 0, "UEV"},
    {FLAG_frame | FLAG_local, EDGE_update, 0, "ULV"},
    {FLAG_frame, EDGE_update, 0, "UPV"},
    {0, EDGE_update, FLAG_static, "UGV"},
    {FLAG_function_scope, EDGE_update, 0, "UFV"},
    {0, EDGE_update, 0, "USV"},
    {FLAG_external, 0, 0, "REV"},
    {FLAG_frame | FLAG_local, 0, 0, "RLV"},
    {FLAG_frame, 0, 0, "RPV"},
    {0, 0, FLAG_static, "RGV"},
    {FLAG_function_scope, 0, 0, "RFV"},
    {0, 0, 0, "RSV"},
};

// First rule that applies, for a function target.
static const edge_codeT function_codes[] = {
    {0, EDGE_virtual, 0, "CVF"},
    {FLAG_external, 0, 0, "CEF"},
    {0, 0, FLAG_static, "CGF"},
    {0, 0, 0, "CLF"},
};

template <size_t N>
static const char *first_code(const edge_codeT (&rowsA)[N], int target, int edge) {
  for (const edge_codeT &rowR : rowsA)
    if ((target & rowR.target) == rowR.target && (edge & rowR.edge) == rowR.edge && !(target & rowR.lacks))
      return rowR.codeP;
  return NULL;  // not reached: the last row takes everything
}

const char *Cedge::get_type() const {
  if (m_toP->type() == variableE) return first_code(variable_codes, m_toP->m_flags, m_flags);
  return first_code(function_codes, m_toP->m_flags, m_flags);
}

void Cedge::emit_id() const {
  printf("%s ", get_type());
  m_fromP->emit_id();
  putchar(' ');
  m_toP->emit_id();
}

objectE Cedge::type() const { return edgeE; }

void Cedge::print() const {
  putchar('(');
  emit_id();
  putchar(')');
}

// Relations are written as records only.
void Cedge::emit_edges() {}

void Cedge::emit_attributes() const {
  if ((m_fromP->m_flags & FLAG_hidden) || (m_toP->m_flags & FLAG_hidden)) return;
  print();
  fputs(" {", stdout);
  if (m_fileP) {
    emit_position(m_fileP, m_lineno, m_fromP);
    putchar(' ');
  }
  printf("freq=%d}\n", (int)m_freq);
}
