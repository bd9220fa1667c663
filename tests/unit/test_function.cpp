// Functions: the precedence of the look-ups by scope, adoption by a defining
// source, thunks, readable names, end-of-run placement and the class codes.
#include "class.h"
#include "collection.h"
#include "fact_test.h"
#include "function.h"

#include <vector>

namespace {

// Stands for a NULL source as well as for "nothing found"; being negative, it can't clash with an
// index.
const int none = -1;

// One call of Cfunction::locate, with the bits the caller ORs in afterwards.
struct stepT {
  const char *nameP;
  // These flags steer the search alone. A step that asks with FLAG_static but has no `keep` leaves
  // a function that later look-ups treat as global.
  int request;
  int source;  // index into the sources, or none
  int keep;    // ORed into the function found or made
  bool reset;  // a "reset" line comes first
};

struct queryT {
  const char *nameP;
  int request;
  int source;
  // The query only looks and makes nothing, so this index always refers to a function from the
  // steps.
  int expected;  // the step whose function is found, or none
};

struct precedenceT {
  const char *caseP;
  std::vector<stepT> steps;
  bool reset;  // a "reset" line before the query
  queryT query;
};

const int S = FLAG_static;
const int R = FLAG_no_source;

// In "of several globals the last one wins" the second step asks with S from source 1. That
// request can't match source 0's global, so a second function is made, and as its `keep` is 0 it
// is global too. Source 2 owns neither and gets the later one, step 1.
const precedenceT precedence[] = {
    {"a global of one source is found from another", {{"f", 0, 0, 0, false}}, false, {"f", 0, 1, 0}},
    {"a global is found without a source", {{"f", 0, 0, 0, false}}, false, {"f", 0, none, 0}},
    {"a static of one source is not found from another", {{"f", S, 0, S, false}}, false, {"f", 0, 1, none}},
    {"a static is not found without a source", {{"f", S, 0, S, false}}, false, {"f", 0, none, none}},
    {"a static is found from its own source", {{"f", S, 0, S, false}}, false, {"f", 0, 0, 0}},
    {"a static request finds its own source's static", {{"f", S, 0, S, false}}, false, {"f", S, 0, 0}},
    {"a static request finds its own source's global", {{"f", 0, 0, 0, false}}, false, {"f", S, 0, 0}},
    {"a static request finds no other source's global", {{"f", 0, 0, 0, false}}, false, {"f", S, 1, none}},
    {"the own source's static wins over a global",
     {{"f", 0, 0, 0, false}, {"f", S, 1, S, false}},
     false,
     {"f", R, 1, 1}},
    {"the global is found past other sources' statics",
     {{"f", 0, 0, 0, false}, {"f", S, 1, S, false}, {"f", S, 2, S, false}},
     false,
     {"f", R, 3, 0}},
    {"of several globals the last one wins", {{"f", 0, 0, 0, false}, {"f", S, 1, 0, false}}, false, {"f", R, 2, 1}},
    {"a reference finds a parentless function", {{"f", R, 0, 0, false}}, false, {"f", R, 1, 0}},
    {"a stale function is passed over", {{"f", 0, 0, 0, false}}, true, {"f", R, 0, none}},
    {"another name is not found", {{"f", 0, 0, 0, false}}, false, {"g", 0, 0, none}},
};

// Runs the steps; the function of each step, in order.
std::vector<Cfunction *> run_steps(const std::vector<stepT> &steps, Centity **sourcesPP) {
  std::vector<Cfunction *> made;
  for (const stepT &step : steps) {
    // The reset comes before the look-up, so functions of earlier steps are already stale when
    // this one is searched.
    if (step.reset) Cfunction::reset();
    textT name(step.nameP);
    Cfunction *functionP = Cfunction::locate(name, step.request, step.source == none ? NULL : sourcesPP[step.source]);
    functionP->m_flags |= step.keep;
    // One entry per step, even when a step finds an older function, so `expected` can index this
    // vector by step number.
    made.push_back(functionP);
  }
  return made;
}

void precedence_body() {
  for (const precedenceT &row : precedence) {
    // Nearly every row uses the name "f". Making the functions of the rows before stale keeps them
    // from matching in this row.
    Cfunction::reset();
    Centity *sourcesA[4];
    for (int at = 0; at < 4; ++at) {
      char pathA[32];
      snprintf(pathA, sizeof pathA, "/p/s%d.c", at);
      // The paths repeat from row to row, but each row gets new objects, and sources are told
      // apart by address.
      sourcesA[at] = new Csource(pathA, NULL);
    }
    std::vector<Cfunction *> made = run_steps(row.steps, sourcesA);
    if (row.reset) Cfunction::reset();
    const queryT &query = row.query;
    // exists gives the address of a chain link. Reading through it yields the function, or NULL
    // when the link is the chain's end.
    Cfunction *foundP =
        *Cfunction::exists(query.nameP, query.request, query.source == none ? NULL : sourcesA[query.source]);
    Cfunction *expectedP = query.expected == none ? NULL : made[(size_t)query.expected];
    EXPECT_EQ(expectedP, foundP) << row.caseP;
  }
}

}  // namespace

TEST(Function, ExistsPrecedence) { EXPECT_EQ(0, run_isolated(precedence_body)); }

FACT_TEST(Function, SlotOfNoMatchIsTheChainEnd) {
  Centity *sourceP = new Csource(textT("/p/a.c"), NULL);
  // With an empty chain the result is the bucket's head itself. Giving the link and not the
  // function lets a new function be stored there without a second walk. Once "main" is in, the
  // head holds it, and a look-up that fails ends at main's own m_hashP. The final count of 1 shows
  // that exists adds nothing.
  Cfunction **slotPP = Cfunction::exists("main", 0, sourceP);
  EXPECT_EQ(&Cfunction::g_hash[92], slotPP);
  Cfunction *mainP = Cfunction::locate(textT("main"), 0, sourceP);
  EXPECT_EQ(mainP, Cfunction::g_hash[92]);
  EXPECT_EQ(&Cfunction::g_hash[92], Cfunction::exists("main", 0, sourceP));
  // Another name of the same bucket goes behind it.
  EXPECT_EQ(&mainP->m_hashP, Cfunction::exists("main", FLAG_static, new Csource(textT("/p/b.c"), NULL)));
  EXPECT_EQ(1u, Cfunction::g_hash_cnt);
}

FACT_TEST(Function, ReferenceThenDefinitionIsOneFunction) {
  Centity *aP = new Csource(textT("/p/a.c"), NULL);
  Centity *bP = new Csource(textT("/p/b.c"), NULL);
  // FLAG_no_source makes this a mere reference: aP is passed but does not become the parent. The
  // first real definition, from bP, then takes the function over.
  Cfunction *calledP = Cfunction::locate(textT("g"), FLAG_no_source, aP);
  EXPECT_EQ(NULL, calledP->m_parentP);
  EXPECT_EQ(calledP, Cfunction::locate(textT("g"), 0, bP));
  EXPECT_EQ(bP, calledP->m_parentP);
  // Found from its own source afterwards, and a static definition elsewhere is another function.
  EXPECT_EQ(calledP, *Cfunction::exists("g", FLAG_static, bP));
  // The global now belongs to bP, so a static request from aP can't match it and makes a second
  // function.
  Cfunction *staticP = Cfunction::locate(textT("g"), FLAG_static, aP);
  staticP->m_flags |= FLAG_static;
  EXPECT_NE(calledP, staticP);
  EXPECT_EQ(aP, staticP->m_parentP);
  EXPECT_EQ(2u, Cfunction::g_hash_cnt);
}

FACT_TEST(Function, TwoDefinitionsShareTheFirstSource) {
  Centity *aP = new Csource(textT("/p/a.c"), NULL);
  Centity *bP = new Csource(textT("/p/b.c"), NULL);
  Cfunction *firstP = Cfunction::locate(textT("f"), 0, aP);
  firstP->m_flags |= FLAG_weak;
  // The first definition keeps the function. The second finds the same object and must not move it
  // to its own source.
  EXPECT_EQ(firstP, Cfunction::locate(textT("f"), 0, bP));
  EXPECT_EQ(aP, firstP->m_parentP);
  EXPECT_STREQ("GF", firstP->get_type());  // weak counts for variables only
}

FACT_TEST(Function, ResetMakesANewFunction) {
  Centity *aP = new Csource(textT("/p/a.c"), NULL);
  Cfunction *oldP = Cfunction::locate(textT("f"), 0, aP);
  // A reset marks functions stale but leaves them in their chain and in the count. The next
  // look-up skips them and appends a new function, so the count reaches 2.
  Cfunction::reset();
  EXPECT_TRUE(oldP->m_flags & FLAG_stale);
  Cfunction *newP = Cfunction::locate(textT("f"), 0, aP);
  EXPECT_NE(oldP, newP);
  EXPECT_EQ(newP, oldP->m_hashP);  // both stay in the chain, oldest first
  EXPECT_EQ(2u, Cfunction::g_hash_cnt);
}

struct constructionT {
  const char *nameP;
  bool thunk;
  const char *readableP;  // NULL: none
};

// "_ZTh", "_ZTv" and "_ZTc" begin thunk names, while "_ZTV" with a capital V is a vtable and no
// thunk. The last row has a thunk's prefix but can't be demangled: the flag depends on the prefix
// alone, and the readable name stays NULL.
const constructionT constructions[] = {
    {"main", false, NULL},
    {"_start", false, NULL},
    {"_Z3gooi", false, "goo(int)"},
    {"_ZN3foo3barEv", false, "foo::bar()"},
    {"_ZThn8_N3foo3barEv", true, "non-virtual thunk to foo::bar()"},
    {"_ZTv0_n24_N3foo3barEv", true, "virtual thunk to foo::bar()"},
    {"_ZTch0_h8_N3foo3barEv", true, "covariant return thunk to foo::bar()"},
    {"_ZTV3foo", false, "vtable for foo"},
    {"_ZThx", true, NULL},
};

FACT_TEST(Function, ThunksAndReadableNames) {
  for (const constructionT &row : constructions) {
    Cfunction *functionP = Cfunction::locate(textT(row.nameP), FLAG_no_source, NULL);
    EXPECT_EQ(row.thunk, (functionP->m_flags & FLAG_thunk) != 0) << row.nameP;
    if (row.readableP)
      EXPECT_STREQ(row.readableP, functionP->m_demangleP) << row.nameP;
    else
      EXPECT_EQ(NULL, functionP->m_demangleP) << row.nameP;
    // Every function starts with m_vtable at -1, whatever its kind of name.
    EXPECT_EQ(-1, functionP->m_vtable) << row.nameP;
  }
}

struct codeT {
  int flags;
  const char *codeP;
};

// Thunk wins over virtual, virtual over static, static over external, and what is left is GF.
// Static and external rank the other way round in an edge's relation code, where a target with
// both flags gives CEF.
const codeT codes[] = {
    {0, "GF"},
    {FLAG_weak, "GF"},
    {FLAG_external, "EF"},
    {FLAG_static, "LF"},
    {FLAG_static | FLAG_external, "LF"},
    {FLAG_virtual, "VF"},
    {FLAG_virtual | FLAG_static | FLAG_external, "VF"},
    {FLAG_thunk, "TH"},
    {FLAG_thunk | FLAG_virtual, "TH"},
};

FACT_TEST(Function, ClassCodes) {
  Cfunction *functionP = Cfunction::locate(textT("f"), 0, NULL);
  for (const codeT &row : codes) {
    // Assigning replaces all flags, so one function can serve every row.
    functionP->m_flags = row.flags;
    EXPECT_STREQ(row.codeP, functionP->get_type()) << row.flags;
  }
}

FACT_TEST(Function, ResolvePlacesOrphansAndThunks) {
  Centity *aP = new Csource(textT("/p/a.c"), NULL);
  Cfunction *definedP = Cfunction::locate(textT("f"), 0, aP);
  // Passing aP with FLAG_no_source leaves the parent NULL, which is what makes this function and
  // the next one orphans for resolve.
  Cfunction *orphanP = Cfunction::locate(textT("g"), FLAG_no_source, aP);
  Cfunction *orphan2P = Cfunction::locate(textT("h"), FLAG_no_source, aP);
  // Although defined in aP, this thunk ends up under a class. The class's name is the thunk's with
  // the offset part "Thn8_" and the trailing parameter code "v" left out: "_ZN3foo3barE".
  Cfunction *thunkP = Cfunction::locate(textT("_ZThn8_N3foo3barEv"), 0, aP);
  // No class can be read from this name and there is no source to fall back on, so the thunk goes
  // to the library collection like any other orphan.
  Cfunction *lost_thunkP = Cfunction::locate(textT("_ZThx"), FLAG_no_source, aP);
  Cfunction *kept_thunkP = Cfunction::locate(textT("_ZThy"), 0, aP);  // no class: keeps its source
  unsigned int sources = Csource::g_cnt;
  Cfunction::resolve();
  EXPECT_EQ(aP, definedP->m_parentP);
  EXPECT_EQ(0, definedP->m_flags & FLAG_external);
  ASSERT_NE(nullptr, orphanP->m_parentP);
  EXPECT_STREQ(":library:", orphanP->m_parentP->m_nameP);
  EXPECT_EQ(NULL, orphanP->m_parentP->m_parentP);
  EXPECT_EQ(orphanP->m_parentP, orphan2P->m_parentP);  // one collection for all
  // The one collection made for the orphans counts as a source; the class made for the thunk does
  // not.
  EXPECT_EQ(sources + 1, Csource::g_cnt);
  // Being placed in the library also sets the external flag. A lost thunk goes there too but still
  // reads TH, since the thunk code ranks first.
  EXPECT_STREQ("EF", orphanP->get_type());
  ASSERT_NE(nullptr, thunkP->m_parentP);
  EXPECT_EQ(classE, thunkP->m_parentP->type());
  EXPECT_STREQ("_ZN3foo3barE", thunkP->m_parentP->m_nameP);
  EXPECT_STREQ("TH", thunkP->get_type());
  EXPECT_EQ(orphanP->m_parentP, lost_thunkP->m_parentP);
  EXPECT_STREQ("TH", lost_thunkP->get_type());
  EXPECT_EQ(aP, kept_thunkP->m_parentP);
  EXPECT_EQ(0, kept_thunkP->m_flags & FLAG_external);
}

FACT_TEST(Function, ResolveWithoutOrphansMakesNoLibrary) {
  Cfunction::locate(textT("f"), 0, new Csource(textT("/p/a.c"), NULL));
  unsigned int sources = Csource::g_cnt;
  // The library collection is made on demand, so a run whose functions all have a source must not
  // gain an empty one.
  Cfunction::resolve();
  EXPECT_EQ(sources, Csource::g_cnt);
}
