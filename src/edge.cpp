// Relations: the table keyed by the two ends, the relation codes and the
// records. The chains, bucketed by the ends' addresses, give the written
// order; a pair index over the open addressing of the member index finds the
// edge of a pair in constant time.
#include "edge.h"
#include "file.h"
#include "member_index.h"
#include "record.h"

#include <stdio.h>

Cedge *Cedge::g_hash[HASH_BUCKETS];
unsigned int Cedge::g_hash_cnt = 0;

// A pair's hash and its edge: small, for at a million edges every edge
// touched is a cache miss.
struct pairT {
  uint32_t hash;
  Cedge *edgeP;

  bool filled() const { return edgeP != nullptr; }
};

// The chains and the pair index, which an edge enters together when it is
// made.
struct edge_tableT {
  Cedge **m_headsP;
  unsigned int *m_countP;
  open_slotsT<pairT> m_pairs;

  static uint32_t pair_hash(const Centity *fromP, const Cclassmember *toP) {
    uint64_t value = (uint64_t)(uintptr_t)fromP * 0x9e3779b97f4a7c15ull ^ (uint64_t)(uintptr_t)toP;
    return (uint32_t)Cmember_index::mix(value);
  }

  pairT *slot(uint32_t hash, const Centity *fromP, const Cclassmember *toP) const {
    return m_pairs.probe(
        hash, [=](const pairT &pairR) { return pairR.edgeP->m_fromP == fromP && pairR.edgeP->m_toP == toP; });
  }

  Cedge *find(const Centity *fromP, const Cclassmember *toP) const {
    return m_pairs.m_used ? slot(pair_hash(fromP, toP), fromP, toP)->edgeP : NULL;
  }

  // Puts a new edge at the head of its bucket's chain, counts it and indexes
  // its pair.
  void insert(Cedge *edgeP) {
    unsigned int bucket = Cedge::hash(edgeP->m_fromP, edgeP->m_toP);
    edgeP->m_hashP = m_headsP[bucket];
    m_headsP[bucket] = edgeP;
    ++*m_countP;
    // One entry early: the growth is an allocation among those of the edges,
    // whose addresses pick their buckets and so the written order.
    m_pairs.make_room(m_pairs.m_used + 2);
    uint32_t value = pair_hash(edgeP->m_fromP, edgeP->m_toP);
    pairT *slotP = slot(value, edgeP->m_fromP, edgeP->m_toP);
    slotP->hash = value;
    slotP->edgeP = edgeP;
    ++m_pairs.m_used;
  }
};

static edge_tableT g_table = {Cedge::g_hash, &Cedge::g_hash_cnt, {}};

unsigned int Cedge::hash(const Centity *fromP, const Cclassmember *toP) {
  uint64_t sum = (uint64_t)(uintptr_t)fromP + (uint64_t)(uintptr_t)toP;
  return (unsigned int)(sum >> 3) & 0x1ff;
}

Cedge::Cedge(Centity *fromP, Cclassmember *toP, int lineno, Cfile *fileP)
    : m_hashP(NULL), m_fileP(fileP), m_lineno(lineno), m_fromP(fromP), m_toP(toP), m_freq(0), m_flags(0) {
  g_table.insert(this);
}

// The position of the first use stays; later uses only count.
Cedge *Cedge::locate(Centity *fromP, Cclassmember *toP, int lineno, Cfile *fileP) {
  Cedge *edgeP = g_table.find(fromP, toP);
  return edgeP ? edgeP : new Cedge(fromP, toP, lineno, fileP);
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
