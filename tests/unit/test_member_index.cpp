// The look-up index against the chains: after every step of a long random
// sequence of look-ups, definitions and resets, Cfunction::exists and
// Cvariable::exists give the very slot that a walk of the name's chain by the
// precedence rules gives.
#include "collection.h"
#include "fact_test.h"
#include "function.h"
#include "member_index.h"
#include "member_table.h"
#include "variable.h"

#include <random>
#include <vector>

namespace {

// The chain walk of Cfunction::exists, slot by slot.
Cfunction **walk_functions(const char *nameP, int flags, const Centity *sourceP) {
  Cfunction **slotPP = &Cfunction::g_hash[Cclassmember::hash(nameP)];
  // Holds the link and not the function, because the result is compared with the slot that exists
  // returns.
  Cfunction **takenPP = NULL;
  for (; *slotPP; slotPP = &(*slotPP)->m_hashP) {
    Cfunction *functionP = *slotPP;
    if (strcmp(functionP->m_nameP, nameP) || (functionP->m_flags & FLAG_stale)) continue;
    // A function of the asking source ends the walk at once, static or not. Without the test for a
    // null source, a look-up with no source would take a parentless function for its own, even on
    // a static request.
    if (sourceP && functionP->m_parentP == sourceP) return slotPP;
    if ((flags & FLAG_static) || (functionP->m_flags & FLAG_static)) continue;
    // Overwritten at each further match, so the last global of the chain wins.
    takenPP = slotPP;
  }
  // Without a match slotPP has reached the link that ends the chain, the place where a new
  // function would go.
  return takenPP ? takenPP : slotPP;
}

// The chain walk of Cvariable::exists; an address variable matches only the
// given target.
Cvariable **walk_variables(const char *nameP, int flags, const Centity *sourceP, const Centity *functionP,
                           const Centity *targetP) {
  // A static name with a dot, such as "c.1", is treated as local to a function even when the
  // request doesn't say so. This must happen before the walk, since the added flag rules out
  // globals below.
  if ((flags & FLAG_static) && !(flags & FLAG_function_scope) && strchr(nameP, '.')) flags |= FLAG_function_scope;
  // Address variables have chains of their own, so one name can stand in both tables without
  // clashing.
  Cvariable **headsPP = (flags & FLAG_address) ? Cvariable::g_addr_hash : Cvariable::g_hash;
  Cvariable **slotPP = &headsPP[Cclassmember::hash(nameP)];
  Cvariable **takenPP = NULL;
  for (; *slotPP; slotPP = &(*slotPP)->m_hashP) {
    Cvariable *variableP = *slotPP;
    if (strcmp(variableP->m_nameP, nameP) || (variableP->m_flags & FLAG_stale)) continue;
    Centity *parentP = variableP->m_parentP;
    if (flags & FLAG_address) {
      // The target is compared even when it is NULL, so a request without a target matches only a
      // parentless address variable.
      if (parentP == targetP) return slotPP;
    } else if (parentP && (variableP->m_flags & FLAG_function_scope)) {
      // A variable local to a function matches that function alone. One without a parent falls
      // through to the last branch and is treated like a global, whatever its scope flags.
      if (parentP == functionP) return slotPP;
    } else if (parentP && (variableP->m_flags & FLAG_static)) {
      // No return here: a later static of the same source replaces this one, and a static replaces
      // a global taken before it.
      if (parentP == sourceP) takenPP = slotPP;
    } else if (!(flags & (FLAG_static | FLAG_function_scope)) && !takenPP) {
      // The first global wins, where walk_functions takes the last, and it never displaces a
      // static already found.
      takenPP = slotPP;
    }
  }
  return takenPP ? takenPP : slotPP;
}

// So few names make the sequence meet the same chains again and again. Two of them have a dot, to
// reach the rule that turns a static request into one of function scope.
const char *const names[] = {"a", "b", "c.1", "d.2", "_Z1fv", "x"};
const int function_requests[] = {0, FLAG_static, FLAG_no_source, FLAG_weak};
const int variable_requests[] = {0,
                                 FLAG_static,
                                 FLAG_no_source,
                                 FLAG_weak,
                                 FLAG_function_scope,
                                 FLAG_function_scope | FLAG_static,
                                 0x6,
                                 0xe,
                                 FLAG_address | FLAG_no_source,
                                 FLAG_address | FLAG_no_source | FLAG_static,
                                 FLAG_static | FLAG_no_source};

template <class T, size_t N>
const T &pick(std::mt19937 &random, const T (&itemsA)[N]) {
  return itemsA[random() % N];
}

void sequence_body() {
  // The fixed seed makes a failing step come up again when the same program is run once more.
  std::mt19937 random(12345);
  // Entry 0 stays NULL, so about a quarter of the picks are look-ups without a source.
  Centity *sourcesA[4] = {NULL};
  for (int at = 1; at < 4; ++at) {
    char pathA[32];
    snprintf(pathA, sizeof pathA, "/r/s%d.c", at);
    sourcesA[at] = new Csource(pathA, NULL);
  }
  // Starting with NULL covers requests without a target and keeps the list from being empty, which
  // the modulo in the query loop relies on.
  std::vector<Centity *> targets = {NULL};
  Centity *functionsA[3] = {NULL, NULL, NULL};
  unsigned int checks = 0;
  for (int step = 0; step < 6000; ++step) {
    char nameA[16];
    snprintf(nameA, sizeof nameA, "%s", pick(random, names));
    Centity *sourceP = pick(random, sourcesA);
    // One step in 100 resets both tables, 44 look up or make a function and 55 do so for a
    // variable.
    unsigned int what = random() % 100;
    if (what == 0) {
      Cfunction::reset();
      Cvariable::reset();
      // Everything made so far is stale now, so the parents and targets remembered from before are
      // dropped.
      functionsA[1] = functionsA[2] = NULL;
      targets.assign(1, NULL);
    } else if (what < 45) {
      int request = pick(random, function_requests);
      Cfunction *functionP = Cfunction::locate(nameA, request, sourceP);
      // The bit comes only after locate has entered the function, so an index that sorted statics
      // from globals on entry would go wrong. One static request in four leaves the bit off, which
      // yields a global.
      if ((request & FLAG_static) && random() % 4) functionP->m_flags |= FLAG_static;  // pass 1 keeps the bit
      functionsA[1 + random() % 2] = functionP;
      targets.push_back(functionP);
    } else {
      Cvariable *variableP =
          Cvariable::locate(nameA, pick(random, variable_requests), sourceP, pick(random, functionsA));
      targets.push_back(variableP);
    }
    for (int query = 0; query < 40; ++query, ++checks) {
      const char *nameP = pick(random, names);
      Centity *query_sourceP = pick(random, sourcesA);
      int request = pick(random, function_requests);
      // Comparing slots and not functions also checks failed look-ups: both sides must name the
      // same link for a new member.
      ASSERT_EQ(walk_functions(nameP, request, query_sourceP), Cfunction::exists(nameP, request, query_sourceP))
          << "step " << step << " " << nameP << " " << request;
      request = pick(random, variable_requests);
      Centity *functionP = pick(random, functionsA);
      Centity *targetP = targets[random() % targets.size()];
      ASSERT_EQ(walk_variables(nameP, request, query_sourceP, functionP, targetP),
                Cvariable::exists(nameP, request, query_sourceP, functionP, targetP))
          << "step " << step << " " << nameP << " " << request;
    }
  }
  // 6000 steps of 40 queries. A failed ASSERT leaves the body early, so this total also shows that
  // the sequence ran to its end.
  EXPECT_EQ(240000u, checks);
}

}  // namespace

TEST(MemberIndex, AgreesWithTheChains) { EXPECT_EQ(0, run_isolated(sequence_body)); }

// The index grows past its first size and keeps every key.
TEST(MemberIndex, GrowsAndKeepsKeys) {
  Cmember_index index;
  std::vector<std::string> keys;
  // All strings are built before any address is taken; growing the vector later would move them
  // and break the pointers used as owners and values.
  for (int at = 0; at < 5000; ++at) keys.push_back("k" + std::to_string(at));
  for (int at = 0; at < 5000; ++at)
    index.enter(keys[(size_t)at].c_str(), &keys[(size_t)(at % 7)])->firstP = &keys[(size_t)at];
  // Names don't repeat, so each enter takes a slot of its own and m_used equals the number of
  // keys.
  EXPECT_EQ(5000u, index.m_used);
  for (int at = 0; at < 5000; ++at) {
    index_slotT *slotP = index.find(keys[(size_t)at].c_str(), &keys[(size_t)(at % 7)]);
    ASSERT_NE(nullptr, slotP) << at;
    EXPECT_EQ(&keys[(size_t)at], slotP->firstP) << at;
    // The same name with the neighbouring owner must not be found: the owner's address is as much
    // a part of the key as the name.
    EXPECT_EQ(nullptr, index.find(keys[(size_t)at].c_str(), &keys[(size_t)((at + 1) % 7)])) << at;
  }
  index.clear();
  // This key was present before, as 1 % 7 is 1, so finding nothing is the work of clear.
  EXPECT_EQ(nullptr, index.find("k1", &keys[1]));
}

// A table takes a member into its chain and its index at once: the member's
// key finds it, the slot of what the index gives is its chain slot, a chain
// keeps the order of appending, and a reset leaves every member stale and no
// key to find.
FACT_TEST(MemberIndex, TableTakesChainAndKeyTogether) {
  // Static storage starts the chain heads at NULL and the count at 0, without which the first
  // append would have no valid chain end.
  static Cfunction *headsA[HASH_BUCKETS];
  static unsigned int count;
  static member_tableT<Cfunction> table = {headsA, &count, {}, {}};
  unsigned int bucket = Cclassmember::hash("a");
  char otherA[16];
  int at = 0;
  // Tries "n0", "n1" and so on until a name falls into the bucket of "a", so that two different
  // names share one chain.
  do snprintf(otherA, sizeof otherA, "n%d", at++);
  while (Cclassmember::hash(otherA) != bucket);
  // Only the address matters, as an owner that differs from NULL.
  const int ownerA = 0;
  Cfunction *firstP = new Cfunction("a");
  Cfunction *otherP = new Cfunction(otherA);
  Cfunction *againP = new Cfunction("a");
  // slot with NULL gives the end of the name's chain, where append links the member. append
  // returns the index slot of the key, and the caller decides which of its pointers the member
  // fills.
  table.append(table.slot(NULL, "a"), firstP, NULL)->firstP = firstP;
  table.append(table.slot(NULL, otherA), otherP, &ownerA)->firstP = otherP;
  // Same name and owner as the first member, so the same index slot comes back; setting secondP
  // leaves firstP in place.
  table.append(table.slot(NULL, "a"), againP, NULL)->secondP = againP;
  EXPECT_EQ(3u, count);
  EXPECT_EQ(firstP, headsA[bucket]);
  EXPECT_EQ(otherP, firstP->m_hashP);
  EXPECT_EQ(againP, otherP->m_hashP);
  index_slotT *slotP = table.find("a", NULL);
  ASSERT_NE(nullptr, slotP);
  EXPECT_EQ(firstP, slotP->firstP);
  EXPECT_EQ(againP, slotP->secondP);
  EXPECT_EQ(nullptr, table.find(otherA, NULL));
  ASSERT_NE(nullptr, table.find(otherA, &ownerA));
  // The slot of a member is the link that points to it: the m_hashP of the one before, or the
  // bucket's head for the first.
  EXPECT_EQ(&firstP->m_hashP, table.slot(otherP, otherA));
  EXPECT_EQ(&headsA[bucket], table.slot(firstP, "a"));
  EXPECT_EQ(&againP->m_hashP, table.slot(NULL, "a"));
  table.reset();
  for (Cfunction *functionP : {firstP, otherP, againP}) EXPECT_TRUE(functionP->m_flags & FLAG_stale);
  EXPECT_EQ(nullptr, table.find("a", NULL));
  // The chain still ends behind againP: stale members stay linked, and new ones would be appended
  // after them.
  EXPECT_EQ(&againP->m_hashP, table.slot(NULL, "a"));
}
