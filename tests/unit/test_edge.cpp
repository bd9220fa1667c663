// Relations: one edge per pair of ends, its use count and first position,
// the buckets of the pairs and the relation codes with their precedence.
#include "collection.h"
#include "edge.h"
#include "fact_test.h"
#include "file.h"
#include "function.h"
#include "variable.h"

#include <vector>

// Counting uses is the caller's job: a located edge starts with m_freq 0 and the test raises it
// after each look-up, which is why the reversed edge still shows 0 at the end. The expected edge
// count of 2 is absolute, so the table has to be empty when the test begins.
FACT_TEST(Edge, OnePairIsOneEdge) {
  Centity *sourceP = new Csource(textT("/p/a.c"), NULL);
  Cfile *fileP = new Cfile(sourceP, 1, textT("/p/a.c"));
  Cfunction *fP = Cfunction::locate(textT("f"), 0, sourceP);
  Cfunction *gP = Cfunction::locate(textT("g"), 0, sourceP);
  Cedge *firstP = Cedge::locate(fP, gP, 10, fileP);
  ++firstP->m_freq;
  Cedge *secondP = Cedge::locate(fP, gP, 20, NULL);
  ++secondP->m_freq;
  EXPECT_EQ(firstP, secondP);
  EXPECT_EQ(2u, firstP->m_freq);
  EXPECT_EQ(10, firstP->m_lineno);
  EXPECT_EQ(fileP, firstP->m_fileP);
  EXPECT_EQ(0, firstP->m_flags);
  // Direction is part of the key, so g to f is a second edge although both ends are the same.
  Cedge *backP = Cedge::locate(gP, fP, 30, NULL);
  EXPECT_NE(firstP, backP);
  EXPECT_EQ(0u, backP->m_freq);
  EXPECT_EQ(2u, Cedge::g_hash_cnt);
}

FACT_TEST(Edge, NewEdgesGoToTheHeadOfTheirBucket) {
  Cfunction *fP = Cfunction::locate(textT("f"), FLAG_no_source, NULL);
  Cfunction *gP = Cfunction::locate(textT("g"), FLAG_no_source, NULL);
  Cfunction *hP = Cfunction::locate(textT("h"), FLAG_no_source, NULL);
  // Pairs with the same sum of addresses share a bucket.
  Cedge *fgP = Cedge::locate(fP, gP, 0, NULL);
  // f+g and g+f give the same sum whatever addresses the two functions get, so this pair is
  // certain to collide with the one before.
  Cedge *gfP = Cedge::locate(gP, fP, 0, NULL);
  EXPECT_EQ(Cedge::hash(fP, gP), Cedge::hash(gP, fP));
  EXPECT_EQ(gfP, Cedge::g_hash[Cedge::hash(fP, gP)]);
  EXPECT_EQ(fgP, gfP->m_hashP);
  // The older edge now sits behind gfP, so the look-up has to compare both ends and follow m_hashP
  // instead of taking the first edge of the bucket.
  EXPECT_EQ(fgP, Cedge::locate(fP, gP, 0, NULL));
  EXPECT_NE(fgP, Cedge::locate(fP, hP, 0, NULL));
}

struct hashT {
  // The ends are plain integers cast to pointers. No object lives at these addresses, so
  // Cedge::hash may use only the pointer values and must not read through them.
  uintptr_t from;
  uintptr_t to;
  unsigned int bucket;
};

// The bucket is (from + to) >> 3, cut to nine bits. For example 0x1000 + 0x0ff8 = 0x1ff8, shifted
// 0x3ff, cut 0x1ff; 0x1000 + 0x1000 shifts to 0x400 and is cut to 0. In the last row the sum wraps
// around to 8 and gives bucket 1.
const hashT hashes[] = {
    {0, 0, 0}, {8, 0, 1}, {0, 7, 0}, {0x1000, 0x0ff8, 0x1ff}, {0x1000, 0x1000, 0}, {0x10, 0x18, 5}, {UINTPTR_MAX, 9, 1},
};

TEST(Edge, BucketIsBitsThreeToElevenOfTheSum) {
  for (const hashT &row : hashes)
    EXPECT_EQ(row.bucket, Cedge::hash(reinterpret_cast<Centity *>(row.from), reinterpret_cast<Cclassmember *>(row.to)))
        << row.from << "+" << row.to;
}

struct relationT {
  bool variable;  // the target's kind
  int target;     // its member flags
  int edge;       // the edge's flags
  const char *codeP;
};

const int U = EDGE_update;

// Rows with several flags fix the precedence. For functions a virtual edge comes first, then
// external, then static, and an update changes nothing. For variables the address flags come first
// and ignore updates; otherwise EDGE_update picks U or R as the first letter, and external wins
// over frame, frame over static. FLAG_local separates LV from PV, and FLAG_function_scope turns SV
// into FV only together with FLAG_static.
const relationT relations[] = {
    {false, 0, 0, "CGF"},
    {false, FLAG_weak | FLAG_thunk, 0, "CGF"},
    {false, FLAG_static, 0, "CLF"},
    {false, FLAG_external, 0, "CEF"},
    {false, FLAG_external | FLAG_static, 0, "CEF"},
    {false, 0, EDGE_virtual, "CVF"},
    {false, FLAG_external | FLAG_static, EDGE_virtual, "CVF"},
    {false, 0, U, "CGF"},
    {true, FLAG_address | FLAG_function_address, 0, "CIF"},
    {true, FLAG_address | FLAG_function_address, U, "CIF"},
    {true, FLAG_address, 0, "UVA"},
    {true, FLAG_address, U, "UVA"},
    {true, FLAG_external, U, "UEV"},
    {true, FLAG_external | FLAG_frame | FLAG_local, U, "UEV"},
    {true, FLAG_frame | FLAG_local | FLAG_function_scope, U, "ULV"},
    {true, FLAG_frame | FLAG_function_scope, U, "UPV"},
    {true, 0, U, "UGV"},
    {true, FLAG_function_scope, U, "UGV"},
    {true, FLAG_function_scope | FLAG_static, U, "UFV"},
    {true, FLAG_static, U, "USV"},
    {true, FLAG_static | FLAG_weak, U, "USV"},
    {true, FLAG_external, 0, "REV"},
    {true, FLAG_frame | FLAG_local | FLAG_function_scope, 0, "RLV"},
    {true, FLAG_frame | FLAG_function_scope, 0, "RPV"},
    {true, 0, 0, "RGV"},
    {true, FLAG_weak, EDGE_virtual, "RGV"},
    {true, FLAG_function_scope, 0, "RGV"},
    {true, FLAG_function_scope | FLAG_static, 0, "RFV"},
    {true, FLAG_static, 0, "RSV"},
};

FACT_TEST(Edge, RelationCodes) {
  Cfunction *fromP = Cfunction::locate(textT("f"), FLAG_no_source, NULL);
  Cfunction *functionP = Cfunction::locate(textT("g"), FLAG_no_source, NULL);
  Cvariable *variableP = Cvariable::locate(textT("v"), FLAG_no_source, NULL, NULL);
  Cedge *to_functionP = Cedge::locate(fromP, functionP, 0, NULL);
  Cedge *to_variableP = Cedge::locate(fromP, variableP, 0, NULL);
  for (const relationT &row : relations) {
    Cedge *edgeP = row.variable ? to_variableP : to_functionP;
    // Both flag words are assigned, not ORed, so nothing carries over from the row before.
    // get_type has to work from the current flags each time, because the same two edges serve the
    // whole table.
    edgeP->m_toP->m_flags = row.target;
    edgeP->m_flags = row.edge;
    EXPECT_STREQ(row.codeP, edgeP->get_type()) << row.codeP << " target " << row.target << " edge " << row.edge;
  }
}

// A use that read and a later one that wrote make one updating relation.
FACT_TEST(Edge, AWriteAfterAReadUpdates) {
  Centity *sourceP = new Csource(textT("/p/a.c"), NULL);
  Cfunction *fP = Cfunction::locate(textT("f"), 0, sourceP);
  Cvariable *vP = Cvariable::locate(textT("v"), 0, sourceP, NULL);
  Cedge *readP = Cedge::locate(fP, vP, 1, NULL);
  ++readP->m_freq;
  EXPECT_STREQ("RGV", readP->get_type());
  Cedge *writeP = Cedge::locate(fP, vP, 2, NULL);
  ++writeP->m_freq;
  // The flag is ORed into the shared edge, so it stays set once one use writes, and the code seen
  // through readP changes from RGV to UGV.
  writeP->m_flags |= EDGE_update;
  EXPECT_EQ(readP, writeP);
  EXPECT_STREQ("UGV", readP->get_type());
}

// Past the first sizes of the pair index every pair still finds its own edge.
FACT_TEST(Edge, ManyPairsAreFoundAgain) {
  std::vector<Cfunction *> functions;
  for (int at = 0; at < 80; ++at) {
    char nameA[16];
    snprintf(nameA, sizeof nameA, "f%d", at);
    functions.push_back(Cfunction::locate(nameA, FLAG_no_source, NULL));
  }
  std::vector<Cedge *> edges;
  // All ordered pairs are made, a function with itself included: 80 * 80 = 6400 edges. Over the
  // 512 buckets that a nine-bit hash allows, that is 12.5 edges a bucket on average.
  for (Cfunction *fromP : functions)
    for (Cfunction *toP : functions) edges.push_back(Cedge::locate(fromP, toP, 0, NULL));
  EXPECT_EQ(6400u, Cedge::g_hash_cnt);
  size_t at = 0;
  for (Cfunction *fromP : functions)
    for (Cfunction *toP : functions) {
      Cedge *edgeP = Cedge::locate(fromP, toP, 1, NULL);
      // The loops run in the same order as those that filled the vector, so a single running index
      // pairs each look-up with its first result.
      ASSERT_EQ(edges[at++], edgeP);
      ASSERT_EQ(fromP, edgeP->m_fromP);
      ASSERT_EQ(toP, edgeP->m_toP);
    }
  // An unchanged count shows that the second round made no edge.
  EXPECT_EQ(6400u, Cedge::g_hash_cnt);
}
