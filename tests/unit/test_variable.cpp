// Variables and address variables: the precedence of the look-ups by scope
// and target, the parents and flags of new variables, adoption by a
// definition, the end-of-run resolution and the class codes.
#include "class.h"
#include "collection.h"
#include "fact_test.h"
#include "function.h"
#include "variable.h"

#include <vector>

namespace {

// Stands for an absent source, function, target or result in the tables below. It has to be
// negative, because 0 is a valid index there.
const int none = -1;
const int S = FLAG_static;
// A request with this flag is a plain reference: it names a variable without defining it, so a
// variable it creates has no parent until a definition or the resolution supplies one.
const int R = FLAG_no_source;
const int FS = FLAG_function_scope;
// An address request carries the reference flag too, so a table row that uses it is not a
// definition of the name.
const int A = FLAG_address | FLAG_no_source;
const int LOCAL = FLAG_function_scope | FLAG_frame | FLAG_local;
// Differs from LOCAL only in lacking FLAG_local, and that one bit decides between the class codes
// "PV" and "LV".
const int PARAM = FLAG_function_scope | FLAG_frame;

// Four sources and three functions, made afresh for each case.
struct scopesT {
  Centity *sourcesA[4];
  Cfunction *functionsA[3];

  // The sources must exist before the functions, since all three functions are located in source
  // 0. A row that pairs source 1 with function 1 therefore names a function that lives in another
  // source.
  scopesT() {
    for (int at = 0; at < 4; ++at) {
      char pathA[32];
      snprintf(pathA, sizeof pathA, "/p/s%d.c", at);
      sourcesA[at] = new Csource(pathA, NULL);
    }
    for (int at = 0; at < 3; ++at) {
      char nameA[32];
      snprintf(nameA, sizeof nameA, "fn%d", at);
      functionsA[at] = Cfunction::locate(nameA, 0, sourcesA[0]);
    }
  }
  // Maps a table index to its object and none to NULL. Other values are not checked, so a row may
  // use 0 to 3 here and 0 to 2 for a function.
  Centity *source(int at) { return at == none ? NULL : sourcesA[at]; }
  Centity *function(int at) { return at == none ? NULL : functionsA[at]; }
};

// One call of Cvariable::locate.
struct stepT {
  const char *nameP;
  int request;
  int source;
  int function;
};

// The one call of Cvariable::exists made after the steps of a case. Its source and function index
// scopesT, whereas target and expected index the steps.
struct queryT {
  const char *nameP;
  int request;
  int source;
  int function;
  int target;    // the step whose variable is the target, or none
  int expected;  // the step whose variable is found, or none
};

// The steps run in order, and a step's position is the number by which the query refers to it.
// Inserting a step means renumbering target and expected.
struct precedenceT {
  const char *caseP;
  std::vector<stepT> steps;
  queryT query;
};

// In the query the last two numbers are the target and the expected step. For example, {"x", R, 0,
// none, none, 1} looks x up from source 0, with no function and no target, and expects the
// variable of step 1: the static of source 0, not the global that step 0 made in source 1.
const precedenceT precedence[] = {
    {"a global is found from another source", {{"x", 0, 0, none}}, {"x", R, 1, 0, none, 0}},
    {"a reference is found from another source", {{"x", R, 0, none}}, {"x", R, 1, none, none, 0}},
    {"a static is found in its own source", {{"x", S, 0, none}}, {"x", R, 0, 1, none, 0}},
    {"a static is passed over from another source", {{"x", S, 0, none}}, {"x", R, 1, none, none, none}},
    {"the own source's static wins over a global", {{"x", 0, 1, none}, {"x", S, 0, none}}, {"x", R, 0, none, none, 1}},
    {"a function-scope variable is passed over without its function",
     {{"x", S, none, none}, {"x", S | FS, 0, none}},
     {"x", R, 0, none, none, 0}},
    {"a static request takes no global", {{"x", 0, 1, none}}, {"x", S, 0, none, none, none}},
    {"a function-scope variable under its function", {{"x", LOCAL, 0, 0}}, {"x", LOCAL, 0, 0, none, 0}},
    {"a parameter is found by a plain request in its function", {{"x", PARAM, 0, 0}}, {"x", R, 0, 0, none, 0}},
    {"a function-scope variable not under another function", {{"x", LOCAL, 0, 0}}, {"x", LOCAL, 0, 1, none, none}},
    {"a function-scope variable not for a plain request elsewhere", {{"x", LOCAL, 0, 0}}, {"x", R, 0, 1, none, none}},
    {"a function-scope variable wins over the source's static",
     {{"x", S, 0, none}, {"x", LOCAL, 0, 0}},
     {"x", R, 0, 0, none, 1}},
    {"a function-scope request takes no global", {{"x", 0, 0, none}}, {"x", LOCAL, 0, 0, none, none}},
    {"a static with a '.' belongs to its function", {{"n.1", S, 0, 0}}, {"n.1", S, 0, 0, none, 0}},
    {"a static with a '.' is not another function's", {{"n.1", S, 0, 0}}, {"n.1", S, 0, 1, none, none}},
    {"a static with a '.' outside a function is not found", {{"n.1", S, 0, none}}, {"n.1", S, 0, none, none, none}},
    {"of two plain variables the first wins", {{"x", 0, 0, none}, {"x", S, none, none}}, {"x", R, 2, none, none, 0}},
    {"the address of a target is found for that target",
     {{"v", 0, 0, none}, {"v", A, 1, none}},
     {"v", A, 2, none, 0, 1}},
    {"the address of a target is not found for another target",
     {{"v", 0, 0, none}, {"w", 0, 0, none}, {"v", A, 1, none}},
     {"v", A, 2, none, 1, none}},
    {"the address of a target is not found without a target",
     {{"v", 0, 0, none}, {"v", A, 1, none}},
     {"v", A, 2, none, none, none}},
    {"an address without a target is found without one", {{"u", A, 0, none}}, {"u", A, 1, none, none, 0}},
    {"an address is not a plain variable", {{"u", A, 0, none}}, {"u", R, 1, none, none, none}},
    {"another name is not found", {{"x", 0, 0, none}}, {"y", R, 0, none, none, none}},
};

void precedence_body() {
  for (const precedenceT &row : precedence) {
    // The rows reuse names such as "x", so without this reset a row could find a variable left by
    // the row before it.
    Cvariable::reset();
    scopesT scopes;
    std::vector<Cvariable *> made;
    for (const stepT &step : row.steps)
      made.push_back(Cvariable::locate(textT(step.nameP), step.request, scopes.source(step.source),
                                       scopes.function(step.function)));
    const queryT &query = row.query;
    // The look-up uses exists and not locate, because locate would create a variable on a miss and
    // hide it. The result is dereferenced even when nothing is found, so exists has to return a
    // valid pointer to a NULL entry in that case.
    Cvariable *foundP =
        *Cvariable::exists(query.nameP, query.request, scopes.source(query.source), scopes.function(query.function),
                           query.target == none ? NULL : made[(size_t)query.target]);
    EXPECT_EQ(query.expected == none ? NULL : made[(size_t)query.expected], foundP) << row.caseP;
  }
}

}  // namespace

TEST(Variable, ExistsPrecedence) { EXPECT_EQ(0, run_isolated(precedence_body)); }

// A reset ends the life of variables for look-up but not in memory: the old pointers are still
// read afterwards. Both the plain and the address variable must be marked, and the same name then
// yields a new variable.
FACT_TEST(Variable, StaleVariablesArePassedOver) {
  scopesT scopes;
  Cvariable *oldP = Cvariable::locate(textT("x"), 0, scopes.source(0), NULL);
  Cvariable *addressP = Cvariable::locate(textT("x"), A, scopes.source(0), NULL);
  Cvariable::reset();
  EXPECT_TRUE(oldP->m_flags & FLAG_stale);
  EXPECT_TRUE(addressP->m_flags & FLAG_stale);
  EXPECT_EQ(NULL, *Cvariable::exists("x", R, scopes.source(0), NULL, NULL));
  EXPECT_NE(oldP, Cvariable::locate(textT("x"), 0, scopes.source(0), NULL));
}

// One call of Cvariable::locate with the state expected of the variable it creates. The stored
// flags can exceed the requested ones: a static with a '.' in its name also gains
// FLAG_function_scope.
struct parentT {
  const char *nameP;
  int request;
  int source;
  int function;
  int parent;  // 0: the source, 1: the function, none
  int flags;   // stored
  const char *codeP;
  bool found_again;  // a function-scope variable without its function is not
};

// Each name appears once, because the rows share one set of variables with no reset between them.
// Compare "n.1" and "n.2": both are function-scope statics, but with no function given the second
// falls back to its source as parent and cannot be found again. Row "r" gets no parent although a
// source and a function are passed, since a reference does not say where the variable is defined.
const parentT parents[] = {
    {"g", 0, 0, 0, 0, 0, "GV", true},
    {"w", FLAG_weak, 0, none, 0, FLAG_weak, "WV", true},
    {"r", R, 0, 0, none, R, "GV", true},
    {"s", S, 0, 0, 0, S, "SV", true},
    {"n.1", S, 0, 0, 1, S | FS, "FV", true},
    {"n.2", S, 0, none, 0, S | FS, "FV", false},
    {"c", FS, 0, 0, 1, FS, "FV", true},
    {"c2", FS, 0, none, 0, FS, "FV", false},
    {"l", LOCAL, 0, 0, 1, LOCAL, "LV", true},
    {"p", PARAM, 0, 0, 1, PARAM, "PV", true},
    {"f", FLAG_frame, 0, none, 0, FLAG_frame, "PV", true},
    {"o", R, none, none, none, R, "GV", true},
};

FACT_TEST(Variable, ParentAndFlagsOfNewVariables) {
  scopesT scopes;
  for (const parentT &row : parents) {
    Cvariable *variableP =
        Cvariable::locate(textT(row.nameP), row.request, scopes.source(row.source), scopes.function(row.function));
    Centity *expectedP = row.parent == 0   ? scopes.source(row.source)
                         : row.parent == 1 ? scopes.function(row.function)
                                           : NULL;
    EXPECT_EQ(expectedP, variableP->m_parentP) << row.nameP;
    EXPECT_EQ(row.flags, variableP->m_flags) << row.nameP;
    EXPECT_STREQ(row.codeP, variableP->get_type()) << row.nameP;
    // The same call is repeated, and pointer identity tells whether it found the first variable or
    // made another one.
    Cvariable *againP =
        Cvariable::locate(textT(row.nameP), row.request, scopes.source(row.source), scopes.function(row.function));
    EXPECT_EQ(row.found_again, againP == variableP) << row.nameP;
  }
}

// The '.' makes the static belong to a function, and the look-up matches such a variable only
// under its function. With NULL for the function nothing can match, so each call makes a new
// variable, still placed under the source.
FACT_TEST(Variable, FunctionScopeWithoutFunctionIsNeverFoundAgain) {
  scopesT scopes;
  Cvariable *firstP = Cvariable::locate(textT("n.1"), S, scopes.source(0), NULL);
  Cvariable *secondP = Cvariable::locate(textT("n.1"), S, scopes.source(0), NULL);
  EXPECT_NE(firstP, secondP);
  EXPECT_EQ(scopes.source(0), secondP->m_parentP);
}

// A definition after a reference adopts the referenced variable, so that the
// order of compiles does not change the fact base.
struct adoptionT {
  // One order of reference and definition. The definition comes from source 0 and the reference
  // from source 1, so the parent shows which of the two calls decided the placement.
  const char *caseP;
  int definition;
  bool reference_first;
  const char *codeP;
};

// Every definition is listed in both orders with the same code, which is the property under test:
// the result must not depend on which source was compiled first.
const adoptionT adoptions[] = {
    {"global defined after a reference", 0, true, "GV"},
    {"global defined before a reference", 0, false, "GV"},
    {"weak defined after a reference", FLAG_weak, true, "WV"},
    {"weak defined before a reference", FLAG_weak, false, "WV"},
};

// In either order there must be a single variable, with source 0 as parent and the definition's
// class code. In the weak case with the reference first, "WV" shows that the adopted variable also
// takes on the definition's flags.
FACT_TEST(Variable, DefinitionAdoptsAReference) {
  for (const adoptionT &row : adoptions) {
    Cvariable::reset();
    scopesT scopes;
    Cvariable *firstP;
    Cvariable *secondP;
    if (row.reference_first) {
      firstP = Cvariable::locate(textT("x"), R, scopes.source(1), scopes.function(1));
      secondP = Cvariable::locate(textT("x"), row.definition, scopes.source(0), NULL);
    } else {
      firstP = Cvariable::locate(textT("x"), row.definition, scopes.source(0), NULL);
      secondP = Cvariable::locate(textT("x"), R, scopes.source(1), scopes.function(1));
    }
    EXPECT_EQ(firstP, secondP) << row.caseP;
    EXPECT_EQ(scopes.source(0), firstP->m_parentP) << row.caseP;
    EXPECT_STREQ(row.codeP, firstP->get_type()) << row.caseP;
  }
}

// A static is private to its source, so it must not take over a reference made in source 1, which
// may mean some other x. The reference stays without a parent.
FACT_TEST(Variable, StaticDefinitionDoesNotAdoptAnotherSourcesReference) {
  scopesT scopes;
  Cvariable *referenceP = Cvariable::locate(textT("x"), R, scopes.source(1), NULL);
  Cvariable *staticP = Cvariable::locate(textT("x"), S, scopes.source(0), NULL);
  EXPECT_NE(referenceP, staticP);
  EXPECT_EQ(NULL, referenceP->m_parentP);
  // A later reference from the static's source finds the static.
  EXPECT_EQ(staticP, Cvariable::locate(textT("x"), R, scopes.source(0), NULL));
}

// Locating an address looks for a function of that name and makes it the parent, which also sets
// FLAG_function_address and so turns the code into "FA". The function passed along plays no part:
// the calls with function 0 and function 1 return the same variable.
FACT_TEST(Variable, AddressOfAFunction) {
  scopesT scopes;
  Cfunction *fooP = Cfunction::locate(textT("foo"), 0, scopes.source(0));
  Cvariable *addressP = Cvariable::locate(textT("foo"), A, scopes.source(0), scopes.function(0));
  EXPECT_EQ(fooP, addressP->m_parentP);
  EXPECT_EQ(A | FLAG_function_address, addressP->m_flags);
  EXPECT_STREQ("FA", addressP->get_type());
  EXPECT_EQ(addressP, Cvariable::locate(textT("foo"), A, scopes.source(0), scopes.function(1)));
  // Address variables are counted in a table of their own, so the plain count stays at 0. Both
  // counts are absolute, so locating any other variable in this test would change them.
  EXPECT_EQ(1u, Cvariable::g_addr_hash_cnt);
  EXPECT_EQ(0u, Cvariable::g_hash_cnt);
}

// The target is a global, so it is found although the address is taken in source 1 and the
// variable is defined in source 0.
FACT_TEST(Variable, AddressOfAVariable) {
  scopesT scopes;
  Cvariable *variableP = Cvariable::locate(textT("v"), 0, scopes.source(0), NULL);
  Cvariable *addressP = Cvariable::locate(textT("v"), A, scopes.source(1), NULL);
  EXPECT_EQ(variableP, addressP->m_parentP);
  EXPECT_STREQ("VA", addressP->get_type());
}

// ".quad cmp" in one source must not bind to another source's static cmp.
FACT_TEST(Variable, AddressIsFoundOnlyForItsTarget) {
  scopesT scopes;
  Cfunction *cmpP = Cfunction::locate(textT("cmp"), S, scopes.source(0));
  // Sets the flag directly, so that cmp is static whatever the call above stored from its request.
  cmpP->m_flags |= FLAG_static;
  Cvariable *ownP = Cvariable::locate(textT("cmp"), A, scopes.source(0), NULL);
  EXPECT_EQ(cmpP, ownP->m_parentP);
  Cvariable *otherP = Cvariable::locate(textT("cmp"), A, scopes.source(1), NULL);
  EXPECT_NE(ownP, otherP);
  EXPECT_EQ(NULL, otherP->m_parentP);
  // Neither source 1 nor source 2 can see the static cmp, so both requests lack a target and share
  // one address variable. It remains distinct from the one that source 0 uses.
  EXPECT_EQ(otherP, Cvariable::locate(textT("cmp"), A, scopes.source(2), NULL));
  EXPECT_EQ(ownP, Cvariable::locate(textT("cmp"), A, scopes.source(0), NULL));
}

// Covers three kinds of address without a target: f has a known function, "_Z3gooi" has none but
// is a mangled function name, so a function is created, and "v" is a plain name, so an external
// variable is created.
FACT_TEST(Variable, ResolveGivesAddressesTheirTargets) {
  scopesT scopes;
  Cfunction *fP = Cfunction::locate(textT("f"), R, scopes.source(0));
  Cvariable *to_fP = Cvariable::locate(textT("f"), A, scopes.source(0), NULL);
  // These three assignments undo the link that locate made because f already existed, which leaves
  // the state of an address seen before its function.
  fP->m_parentP = NULL;  // the address came first: no target yet
  to_fP->m_parentP = NULL;
  to_fP->m_flags &= ~FLAG_function_address;
  Cvariable *to_gooP = Cvariable::locate(textT("_Z3gooi"), A, scopes.source(0), NULL);
  Cvariable *to_vP = Cvariable::locate(textT("v"), A, scopes.source(0), NULL);
  Cvariable::resolve(All_variables, 0);
  EXPECT_EQ(fP, to_fP->m_parentP);
  EXPECT_STREQ("FA", to_fP->get_type());
  ASSERT_NE(nullptr, to_gooP->m_parentP);
  EXPECT_EQ(functionE, to_gooP->m_parentP->type());
  EXPECT_STREQ("_Z3gooi", to_gooP->m_parentP->m_nameP);
  EXPECT_STREQ("FA", to_gooP->get_type());
  ASSERT_NE(nullptr, to_vP->m_parentP);
  EXPECT_EQ(variableE, to_vP->m_parentP->type());
  EXPECT_STREQ("VA", to_vP->get_type());
  // Reached in two steps: the address has the new variable v as its parent, and v in turn has the
  // common source for unplaced globals.
  EXPECT_STREQ(":globals:", to_vP->m_parentP->m_parentP->m_nameP);
  EXPECT_STREQ("EV", static_cast<Cvariable *>(to_vP->m_parentP)->get_type());
  // Has to follow the resolution of the variables, because that is what creates the function for
  // "_Z3gooi". Only here does that function receive its own parent, ":library:".
  Cfunction::resolve();
  EXPECT_STREQ(":library:", to_gooP->m_parentP->m_parentP->m_nameP);
  EXPECT_STREQ("EF", static_cast<Cfunction *>(to_gooP->m_parentP)->get_type());
}

// A vtable entry is an address variable with FLAG_virtual and a slot number. The resolution passes
// both on to the function it points to, and here two compiles hold the same function name with
// slots 2 and 3, so each slot must reach the function of its own compile.
FACT_TEST(Variable, ResolveHandsVtableSlotsToFunctions) {
  scopesT scopes;
  Cfunction *fP = Cfunction::locate(textT("_ZN3foo3barEv"), 0, scopes.source(0));
  Cvariable *vtableP = Cvariable::locate(textT("_ZTV3foo"), FLAG_weak, scopes.source(0), NULL);
  Cvariable *slot2P = Cvariable::locate(textT("_ZN3foo3barEv"), A, scopes.source(0), NULL);
  slot2P->m_flags |= FLAG_virtual;
  slot2P->m_vtable = 2;
  Cfunction::reset();  // a second compile, whose entries give another slot
  Cvariable::reset();
  Cfunction *otherP = Cfunction::locate(textT("_ZN3foo3barEv"), 0, scopes.source(1));
  Cvariable *slot3P = Cvariable::locate(textT("_ZN3foo3barEv"), A, scopes.source(1), NULL);
  slot3P->m_flags |= FLAG_virtual;
  slot3P->m_vtable = 3;
  Cvariable *data_slotP = Cvariable::locate(textT("vp"), A, scopes.source(0), NULL);
  Cvariable *dataP = Cvariable::locate(textT("vp"), 0, scopes.source(0), NULL);
  // The address was located before vp existed, so its target is set by hand.
  data_slotP->m_parentP = dataP;
  data_slotP->m_flags |= FLAG_virtual;
  data_slotP->m_vtable = 4;
  Cvariable::resolve(All_variables, 0);
  EXPECT_STREQ("VF", fP->get_type());
  EXPECT_EQ(2, fP->m_vtable);
  EXPECT_EQ(3, otherP->m_vtable);
  EXPECT_TRUE(dataP->m_flags & FLAG_virtual);
  // The value -1 means that no slot is set. The variable does receive FLAG_virtual, but its slot
  // number 4 is dropped.
  EXPECT_EQ(-1, dataP->m_vtable);  // only functions take slots
  EXPECT_EQ(classE, vtableP->m_parentP->type());
  EXPECT_STREQ("TV", vtableP->get_type());
}

// A slot the function already holds is not overwritten: it starts with 1, the entry offers 5, and
// 1 remains.
FACT_TEST(Variable, ResolveKeepsTheFirstSlot) {
  scopesT scopes;
  Cfunction *fP = Cfunction::locate(textT("_ZN3foo3barEv"), 0, scopes.source(0));
  fP->m_vtable = 1;
  Cvariable *slotP = Cvariable::locate(textT("_ZN3foo3barEv"), A, scopes.source(0), NULL);
  slotP->m_flags |= FLAG_virtual;
  slotP->m_vtable = 5;
  Cvariable::resolve(All_variables, 0);
  EXPECT_EQ(1, fP->m_vtable);
}

// What one variable looks like after the resolution. The expected parent has three forms: NULL for
// an unchanged parent, an empty string for no parent at all, and otherwise the parent's name.
struct placementT {
  const char *nameP;
  int request;
  int source;
  int function;
  const char *parentP;  // the parent's name after resolution, or NULL for the one it had
  const char *resolvedP;
  bool hidden;
};

// Only function-scope names are cut, and at the first '.': "a.b.c" becomes "a", while the global
// "g.1" and the reference "e.1" keep theirs. The name __PRETTY_FUNCTION__ is hidden when it stands
// alone or is followed by a '.', but not when an "x" follows. "_ZTIi" describes a built-in type
// and so has no class to move to.
const placementT placements[] = {
    {"_ZTV3foo", FLAG_weak, 0, none, "_ZN3fooE", "_ZTV3foo", false},
    {"_ZTI3foo", FLAG_weak, 0, none, "_ZN3fooE", "_ZTI3foo", false},
    {"_ZTS3foo", FLAG_weak, 0, none, "_ZN3fooE", "_ZTS3foo", false},
    {"_ZTT3foo", FLAG_weak, 0, none, "_ZN3fooE", "_ZTT3foo", false},
    {"_ZTIi", FLAG_weak, 0, none, NULL, "_ZTIi", false},
    {"_ZTIc", R, 1, none, ":globals:", "_ZTIc", false},
    {"__PRETTY_FUNCTION__", R, 0, none, "", "__PRETTY_FUNCTION__", true},
    {"__PRETTY_FUNCTION__.0", S, 0, 0, NULL, "__PRETTY_FUNCTION__.0", true},
    {"__PRETTY_FUNCTION__x", 0, 0, 0, NULL, "__PRETTY_FUNCTION__x", false},
    {"count.3", S, 0, 0, NULL, "count", false},
    {"n.4", S, 0, none, NULL, "n", false},
    {"a.b.c", LOCAL, 0, 0, NULL, "a", false},
    {"g.1", 0, 0, none, NULL, "g.1", false},
    {"e.1", R, 0, 0, ":globals:", "e.1", false},
    {"m.5", S, none, none, ":globals:", "m.5", false},  // no parent: placed, not cut
};

FACT_TEST(Variable, ResolvePlacesVariables) {
  scopesT scopes;
  std::vector<Cvariable *> made;
  std::vector<Centity *> before;
  for (const placementT &row : placements) {
    made.push_back(
        Cvariable::locate(textT(row.nameP), row.request, scopes.source(row.source), scopes.function(row.function)));
    // The parent is saved now because the resolution can replace it, and rows with a NULL parent
    // name compare against this value.
    before.push_back(made.back()->m_parentP);
  }
  Cvariable::resolve(All_variables, 0);
  // Results are matched to rows by position, since the resolution may have shortened a name and a
  // look-up by the row's name could then miss.
  for (size_t at = 0; at < made.size(); ++at) {
    const placementT &row = placements[at];
    Cvariable *variableP = made[at];
    if (!row.parentP)
      EXPECT_EQ(before[at], variableP->m_parentP) << row.nameP;
    else if (!*row.parentP)
      EXPECT_EQ(NULL, variableP->m_parentP) << row.nameP;
    else
      EXPECT_STREQ(row.parentP, variableP->m_parentP ? variableP->m_parentP->m_nameP : "(none)") << row.nameP;
    EXPECT_STREQ(row.resolvedP, variableP->m_nameP) << row.nameP;
    EXPECT_EQ(row.hidden, (variableP->m_flags & FLAG_hidden) != 0) << row.nameP;
  }
}

// The variable g already has a source, so no ":globals:" source is needed. The count is read after
// scopesT has made its four sources, so a difference can only come from the resolution.
FACT_TEST(Variable, ResolveMakesOneGlobalsOnlyWhenNeeded) {
  scopesT scopes;
  Cvariable::locate(textT("g"), 0, scopes.source(0), NULL);
  unsigned int sources = Csource::g_cnt;
  Cvariable::resolve(All_variables, 0);
  EXPECT_EQ(sources, Csource::g_cnt);
}

// A set of flags and a name, with the class code that get_type must derive from the two.
struct codeT {
  const char *nameP;
  int flags;
  const char *codeP;
};

// Many rows combine flags to fix which one wins. An address beats frame and local, a frame
// variable beats function scope, function scope beats static, static beats weak, and weak beats
// external. The codes for vtables, type information and thunks need both the name prefix and
// FLAG_weak: "_ZTV3foo" gives "TV" when weak but "GV" with no flags.
const codeT codes[] = {
    {"v", FLAG_address | FLAG_function_address, "FA"},
    {"v", FLAG_address, "VA"},
    {"v", FLAG_address | FLAG_frame | FLAG_local, "VA"},
    {"v", FLAG_frame | FLAG_local | FLAG_function_scope, "LV"},
    {"v", FLAG_frame | FLAG_function_scope, "PV"},
    {"v", FLAG_function_scope | FLAG_static, "FV"},
    {"v", FLAG_static | FLAG_weak, "SV"},
    {"_ZTV3foo", FLAG_weak, "TV"},
    {"_ZTC3foo0_3bar", FLAG_weak, "TV"},
    {"_ZTI3foo", FLAG_weak, "TI"},
    {"_ZTS3foo", FLAG_weak, "TN"},
    {"_ZThn8_N3foo3barEv", FLAG_weak, "TH"},
    {"_ZTv0_n24_N3foo3barEv", FLAG_weak, "TH"},
    {"_ZTch0_h8_N3foo3barEv", FLAG_weak, "TH"},
    {"_ZTT3foo", FLAG_weak, "WV"},
    {"_ZTV3foo", 0, "GV"},
    {"v", FLAG_weak | FLAG_external, "WV"},
    {"v", FLAG_external, "EV"},
    {"v", 0, "GV"},
    {"v", FLAG_no_source | FLAG_virtual, "GV"},
};

FACT_TEST(Variable, ClassCodes) {
  for (const codeT &row : codes) {
    Cvariable *variableP = Cvariable::locate(textT(row.nameP), FLAG_no_source, NULL, NULL);
    // Replaces whatever locate stored, so combinations can be tested that no request here would
    // produce. It also makes repeated names harmless, because the code is read straight after the
    // flags are set.
    variableP->m_flags = row.flags;
    EXPECT_STREQ(row.codeP, variableP->get_type()) << row.nameP << " " << row.flags;
  }
}
