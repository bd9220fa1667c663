// The queries of the DWARF reader: frame operands to parameters and locals,
// with block ranges, overloads, namespaces, concrete instances and the cache,
// and vtable slots to methods; on small trees written for each case.
#include "dwarf.h"

#include "../support/dwarf_builder.h"
#include "../support/asm_input.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Code of 60 statements, one a line; a label stands alone at its statement.
std::string code_with_labels(const std::map<int, std::string> &labels) {
  std::string code;
  for (int lineno = 1; lineno <= 60; ++lineno) {
    auto it = labels.find(lineno);
    code += it == labels.end() ? " nop\n" : it->second + ":\n";
  }
  return code;
}

// Fixture for the queries on the global g_dwarf. A test builds a tree, calls load() to turn it
// into assembler text and parse it, and then puts questions through ask(). The input is a member,
// so the text and its labels last for the whole test body while the reader is being questioned.
struct Cquery_test : ::testing::Test {
  Casm_input m_input;
  // Storage whose addresses stand for functions. No Cfunction is ever constructed here, so a query
  // may use the pointer as an identity but must not read through it. Valid numbers are 0 to 31;
  // the largest run of questions, in RunsOfOneName, needs 20.
  alignas(16) char m_keys[32][16];

  // Returns void because ASSERT_NE needs that. A load replaces the tree of the previous one, and
  // answers kept for a key do not survive it: tests that load in a loop ask again with key 0 and
  // expect the answers of the new tree.
  void load(Cdwarf_builder &builder, const std::string &code = "") {
    m_input.set_text(builder.text(code));
    g_dwarf.load(m_input.labels(), m_input.m_abbrevP, m_input.m_infoP, m_input.m_strP);
    ASSERT_NE(g_dwarf.m_nodeP, nullptr);
  }
  Cfunction *key(int n) { return reinterpret_cast<Cfunction *>(m_keys[n]); }
  // The key n names the asking function to the cache, so a question about another function within
  // one load takes another n. The casts are there because resolve_names takes its names as plain
  // char pointers, while the tests pass literals.
  locationT *ask(int n, const char *linkageP, const char *plainP, int lineno, const char *operandP) {
    return g_dwarf.resolve_names(key(n), const_cast<char *>(linkageP), const_cast<char *>(plainP), lineno, operandP);
  }
  // Maps both kinds of missing name to distinct text, so that EXPECT_STREQ can tell "no record
  // found" from "a record was found but it has no name", and gets a string to print in either
  // case.
  static const char *name_of(locationT *locationP) {
    return !locationP ? "(none)" : locationP->nameP ? locationP->nameP : "(nameless)";
  }
};

// main(int argc, char **argv) with the given frame base and argc's offset.
int add_main(Cdwarf_builder &b, bool list_frame_base, int argc_offset) {
  // The result is the builder's index of the entry, not a pointer or a DWARF offset; callers use
  // it to hang blocks, variables and nested definitions below main.
  int mainP = b.add(0, DW_TAG_subprogram);
  b.string(mainP, DW_AT_name, "main");
  // The two forms lead to two ways of matching. A block holding DW_OP_reg6 says that offsets count
  // from %rbp itself; a data4 value is a reference to a location list, and the offsets then count
  // from the canonical frame address.
  if (list_frame_base)
    b.data(mainP, DW_AT_frame_base, DW_FORM_data4, 0);
  else
    b.block(mainP, DW_AT_frame_base, {DW_OP_reg6});
  b.fbreg(b.string(b.add(mainP, DW_TAG_formal_parameter), DW_AT_name, "argc"), argc_offset);
  // argv lies 12 bytes below argc, so the default offset of -20 puts it at -32, which the second
  // case of FrameBaseAdjustsTheOperand asks for.
  b.fbreg(b.string(b.add(mainP, DW_TAG_formal_parameter), DW_AT_name, "argv"), argc_offset - 12);
  return mainP;
}

// Checks the step from the number in an operand to the offset in a record. With a reg6 base the
// two are equal. With a list base the frame address lies 16 above %rbp, so -20(%rbp) becomes -20 -
// 16 = -36. For %ebp the distance is 8, so 8(%ebp) becomes 0.
TEST_F(Cquery_test, FrameBaseAdjustsTheOperand) {
  struct caseT {
    const char *nameP;
    bool list_frame_base;
    int argc_offset;
    const char *operandP;
    const char *answerP;
  };
  // The cases without an answer mostly place argc where a careless parser would find it: at 16 for
  // "0x10(%rbp)", at -8 for the indexed operand, at 5 for "$5", and at -20 for the operand on
  // %rsp. An answer there means that the operand's form was not checked.
  const caseT cases[] = {
      {"reg6 base", false, -20, "-20(%rbp),%eax", "argc"},
      {"reg6 base, argv", false, -20, "-32(%rbp)", "argv"},
      {"list base", true, -36, "-20(%rbp)", "argc"},
      {"list base, 16 is 0", true, 0, "16(%rbp)", "argc"},
      {"ebp without reg5 base", true, 0, "8(%ebp)", "argc"},
      {"no number", false, -20, "(%rbp)", "(none)"},
      {"hex number", false, 16, "0x10(%rbp)", "(none)"},
      {"indexed", false, -8, "-8(%rbp,%rax,4)", "(none)"},
      {"register", false, -20, "%eax", "(none)"},
      {"immediate", false, 5, "$5", "(none)"},
      {"other register", false, -20, "-20(%rsp)", "(none)"},
      {"double minus", false, -20, "--20(%rbp)", "(none)"},
  };
  for (const caseT &c : cases) {
    Cdwarf_builder b;
    add_main(b, c.list_frame_base, c.argc_offset);
    load(b);
    // Statement 7 has no special meaning. main carries no code range here and its parameters stand
    // in no block, so they hold for whatever line is asked.
    locationT *locationP = ask(0, "main", NULL, 7, c.operandP);
    EXPECT_STREQ(name_of(locationP), c.answerP) << c.nameP;
    // The record's type is checked where there is a record; for the cases that expect "(none)" the
    // comparison above has already said everything.
    if (locationP) {
      EXPECT_EQ(locationP->type, LOCATION_parameter) << c.nameP;
    }
  }
}

// Register 5 is %ebp in the 32-bit numbering, as 6 is %rbp in the 64-bit one. The base then is the
// register itself, and 8(%ebp) is compared as 8 without the adjustment by 8 that a list base would
// need.
TEST_F(Cquery_test, EbpWithReg5Base) {
  Cdwarf_builder b;
  b.m_address_size = 4;
  int mainP = b.add(0, DW_TAG_subprogram);
  b.string(mainP, DW_AT_name, "main");
  b.block(mainP, DW_AT_frame_base, {DW_OP_reg5});
  b.fbreg(b.string(b.add(mainP, DW_TAG_formal_parameter), DW_AT_name, "argc"), 8);
  load(b);
  EXPECT_STREQ(name_of(ask(0, "main", NULL, 1, "8(%ebp)")), "argc");
  // The operand's register does not fit the base. Neither 16 taken as it stands nor 16 - 16 = 0 is
  // the recorded offset 8, so nothing answers.
  EXPECT_STREQ(name_of(ask(0, "main", NULL, 1, "16(%rbp)")), "(none)");
}

// Two sibling blocks reuse the slot at -24, so that the line alone decides between "first" and
// "second". Both ends of a range belong to it: with .LBB1 at 10 and .LBE1 at 20, statements 10 and
// 20 answer "first" while 9 and 21 answer nothing.
TEST_F(Cquery_test, BlockRanges) {
  Cdwarf_builder b;
  int mainP = add_main(b, false, -20);
  int outerP = b.add(mainP, DW_TAG_lexical_block);
  b.addr(outerP, DW_AT_low_pc, ".LBB1");
  b.addr(outerP, DW_AT_high_pc, ".LBE1");
  b.fbreg(b.string(b.add(outerP, DW_TAG_variable), DW_AT_name, "first"), -24);
  int secondP = b.add(mainP, DW_TAG_lexical_block);
  b.addr(secondP, DW_AT_low_pc, ".LBB2");
  b.addr(secondP, DW_AT_high_pc, ".LBE2");
  b.fbreg(b.string(b.add(secondP, DW_TAG_variable), DW_AT_name, "second"), -24);
  // The inner range, 45 to 50, lies within its parent's 40 to 55. Statement 44 is inside the
  // parent and still finds nothing at -28.
  int innerP = b.add(secondP, DW_TAG_lexical_block);
  b.addr(innerP, DW_AT_low_pc, ".LBB3");
  b.addr(innerP, DW_AT_high_pc, ".LBE3");
  b.fbreg(b.string(b.add(innerP, DW_TAG_variable), DW_AT_name, "inner"), -28);
  // A block without addresses sets no limit of its own but stays under those of its parent: "open"
  // answers at 41, inside 40 to 55, and no longer at 56.
  int openP = b.add(secondP, DW_TAG_lexical_block);
  b.fbreg(b.string(b.add(openP, DW_TAG_variable), DW_AT_name, "open"), -36);
  load(b, code_with_labels({{10, ".LBB1"}, {20, ".LBE1"}, {40, ".LBB2"}, {55, ".LBE2"}, {45, ".LBB3"}, {50, ".LBE3"}}));
  struct caseT {
    int lineno;
    const char *operandP;
    const char *answerP;
  };
  // The last entry asks for argc at statement 3, outside all blocks, to show that parameters of
  // the function do not depend on the block ranges.
  const caseT cases[] = {
      {9, "-24(%rbp)", "(none)"},  {10, "-24(%rbp)", "first"},  {20, "-24(%rbp)", "first"},
      {21, "-24(%rbp)", "(none)"}, {39, "-24(%rbp)", "(none)"}, {40, "-24(%rbp)", "second"},
      {55, "-24(%rbp)", "second"}, {56, "-24(%rbp)", "(none)"}, {44, "-28(%rbp)", "(none)"},
      {45, "-28(%rbp)", "inner"},  {50, "-28(%rbp)", "inner"},  {51, "-28(%rbp)", "(none)"},
      {41, "-36(%rbp)", "open"},   {56, "-36(%rbp)", "(none)"}, {3, "-20(%rbp)", "argc"},
  };
  for (const caseT &c : cases)
    EXPECT_STREQ(name_of(ask(0, "main", NULL, c.lineno, c.operandP)), c.answerP) << c.lineno << " " << c.operandP;
}

// A lambda's or a local class method's definition stands inside the
// enclosing function's entry: it answers for the statements of its code,
// and the enclosing function does not take its records. Without the end of
// its code it answers nowhere.
TEST_F(Cquery_test, NestedDefinitionsByTheirCode) {
  Cdwarf_builder b;
  int mainP = add_main(b, false, -20);
  // The closure type stands below main, and the call operator below the closure. Its parameter "x"
  // shares the offset -20 with argc, so an answer taken from the wrong function shows up as the
  // wrong name.
  int closureP = b.add(mainP, DW_TAG_structure_type);
  int lambdaP = b.add(closureP, DW_TAG_subprogram);
  b.string(lambdaP, DW_AT_name, "operator()");
  b.addr(lambdaP, DW_AT_low_pc, ".LFB1");
  b.addr(lambdaP, DW_AT_high_pc, ".LFE1");
  b.block(lambdaP, DW_AT_frame_base, {DW_OP_reg6});
  b.fbreg(b.string(b.add(lambdaP, DW_TAG_formal_parameter), DW_AT_name, "x"), -20);
  // This definition is one level deeper, in a class inside a block, and gets a low address but no
  // high one. That makes it the case whose code has no known end.
  int blockP = b.add(mainP, DW_TAG_lexical_block);
  int openP = b.add(b.add(blockP, DW_TAG_class_type), DW_TAG_subprogram);
  b.string(openP, DW_AT_name, "step");
  b.addr(openP, DW_AT_low_pc, ".LFB2");
  b.fbreg(b.string(b.add(openP, DW_TAG_formal_parameter), DW_AT_name, "v"), -20);
  load(b, code_with_labels({{10, ".LFB1"}, {20, ".LFE1"}, {30, ".LFB2"}}));
  // The plain name spells out the enclosing function and the lambda before the operator, in the
  // form a demangler gives it, whereas the entry's own name is just "operator()".
  const char *lambda = "_ZZ4mainENKUliE_clEi", *plain = "main::{lambda(int)#1}::operator()(int) const";
  struct caseT {
    int key, lineno;
    const char *linkageP, *plainP, *answerP;
  };
  // The lambda's code runs from 10 to 20: statement 12 is inside and 25 is past it. Statement 35
  // follows .LFB2 at 30, but without an end label the method is not chosen. Separate keys keep one
  // case's records from answering for the next.
  const caseT cases[] = {
      {0, 12, lambda, plain, "x"},
      {1, 25, lambda, plain, "(none)"},
      {2, 35, "_ZZ4mainEN1L4stepEi", "main::L::step(int)", "(none)"},
      {3, 3, "main", NULL, "argc"},
  };
  for (const caseT &c : cases) {
    EXPECT_STREQ(name_of(ask(c.key, c.linkageP, c.plainP, c.lineno, "-20(%rbp)")), c.answerP) << c.lineno;
    // Counts the records collected for the question: argc and argv for main, "x" for the lambda
    // inside its code, and none elsewhere. A total of 3 or 4 for main would mean that it took over
    // the records of the nested definitions.
    EXPECT_EQ(g_dwarf.m_locations, c.key == 3 ? 2 : c.key == 0 ? 1 : 0) << c.lineno;
  }
}

// An overload's linkage name tells it from the others; where DWARF gives
// none (internal linkage), every overload of the name adds its records and
// the later one wins.
TEST_F(Cquery_test, OverloadsByLinkageName) {
  // The same pair of overloads is built twice, with and without linkage names, so the expectations
  // below differ just by that flag.
  for (bool linkage : {true, false}) {
    Cdwarf_builder b;
    const char *names[][3] = {{"_Z1fi", "value_int", "local_int"}, {"_Z1fd", "value_double", "local_double"}};
    for (auto &n : names) {
      int fP = b.add(0, DW_TAG_subprogram);
      b.string(fP, DW_AT_name, "f");
      // DW_AT_signature is the attribute in which these trees carry a linkage name.
      if (linkage) b.strp(fP, DW_AT_signature, n[0]);
      // A frame base of DW_OP_call_frame_cfa is adjusted as a location list is: -4(%rbp) is looked
      // up as -20, which is the local, and -20(%rbp) as -36, which is the parameter.
      b.block(fP, DW_AT_frame_base, {DW_OP_call_frame_cfa});
      b.fbreg(b.string(b.add(fP, DW_TAG_formal_parameter), DW_AT_name, n[1]), -36);
      b.fbreg(b.string(b.add(fP, DW_TAG_variable), DW_AT_name, n[2]), -20);
    }
    load(b);
    // Without linkage names "f(int)" matches both definitions by the name "f". Their 2 + 2 records
    // are all collected and two of them lie at -20; the one added later, "local_double", is the
    // answer.
    EXPECT_STREQ(name_of(ask(0, "_Z1fi", "f(int)", 1, "-4(%rbp)")), linkage ? "local_int" : "local_double");
    EXPECT_EQ(g_dwarf.m_locations, linkage ? 2 : 4);
    // Holds in both rounds, for different reasons: by the linkage name in the first, and because
    // the second definition's record comes later in the other.
    EXPECT_STREQ(name_of(ask(1, "_Z1fd", "f(double)", 1, "-20(%rbp)")), "value_double");
    // Without a plain name only the linkage name matches.
    EXPECT_STREQ(name_of(ask(2, "_Z1fi", NULL, 1, "-4(%rbp)")), linkage ? "local_int" : "(none)");
  }
}

// An operand inside a structure or an array answers the variable whose
// bytes hold it; a variable's own first byte comes first.
TEST_F(Cquery_test, OperandsInsideAVariable) {
  // Sizes come from the types: the structure states its 16 bytes and is reached through a const
  // type; the array has upper bound 2, hence 3 elements of 4 bytes, 12 in all.
  Cdwarf_builder b;
  int intP = b.add(0, DW_TAG_base_type);
  b.data(intP, DW_AT_byte_size, DW_FORM_data1, 4);
  int pairP = b.add(0, DW_TAG_structure_type);
  b.data(pairP, DW_AT_byte_size, DW_FORM_data1, 16);
  int constP = b.ref(b.add(0, DW_TAG_const_type), DW_AT_type, pairP);
  int arrayP = b.ref(b.add(0, DW_TAG_array_type), DW_AT_type, intP);
  b.data(b.add(arrayP, DW_TAG_subrange_type), DW_AT_upper_bound, DW_FORM_data1, 2);
  // This array's subrange gives no bound, so its size is unknown and the variable can claim no
  // byte beyond its first. That is why -76, four bytes into "open" at -80, has no answer.
  int unboundP = b.ref(b.add(0, DW_TAG_array_type), DW_AT_type, intP);
  b.add(unboundP, DW_TAG_subrange_type);
  int fP = b.add(0, DW_TAG_subprogram);
  b.string(fP, DW_AT_name, "f");
  b.block(fP, DW_AT_frame_base, {DW_OP_reg6});
  // "window" covers -40 to -25 and "count" covers -28 to -25, so the two overlap on purpose.
  // "table" covers -60 to -49.
  const struct {
    const char *nameP;
    int type, offset;
  } variables[] = {{"window", constP, -40}, {"count", intP, -28}, {"table", arrayP, -60}, {"open", unboundP, -80}};
  for (auto &v : variables)
    b.fbreg(b.ref(b.string(b.add(fP, DW_TAG_variable), DW_AT_name, v.nameP), DW_AT_type, v.type), v.offset);
  load(b);
  // At -30 just "window" holds the byte. At -28 "count" begins, which beats lying inside "window",
  // and at -25, held by both, the answer is still "count". The bytes at -24 and -48 are the first
  // ones past the end of a variable.
  const char *const cases[][2] = {
      {"-40(%rbp)", "window"}, {"-30(%rbp)", "window"}, {"-28(%rbp)", "count"},
      {"-25(%rbp)", "count"},  {"-24(%rbp)", "(none)"}, {"-52(%rbp)", "table"},
      {"-49(%rbp)", "table"},  {"-48(%rbp)", "(none)"}, {"-76(%rbp)", "(none)"},
  };
  for (auto &c : cases) EXPECT_STREQ(name_of(ask(0, "f", NULL, 1, c[0])), c[1]) << c[0];
}

// Collects records that have no frame offset, no name or an awkward offset. They are stored and
// counted like the rest, but a question about a frame operand must not return a static variable or
// one that lives in a register.
TEST_F(Cquery_test, RecordsThatAreNeverAnswers) {
  Cdwarf_builder b;
  int mainP = add_main(b, false, -20);
  b.block(b.string(b.add(mainP, DW_TAG_variable), DW_AT_name, "calls"), DW_AT_location,
          {DW_OP_addr, 0, 0, 0, 0, 0, 0, 0, 0});
  b.block(b.string(b.add(mainP, DW_TAG_variable), DW_AT_name, "in_register"), DW_AT_location, {DW_OP_reg0 + 3});
  // A variable with a location but without a name. It is returned as a record, which name_of()
  // shows as "(nameless)", and differs from finding nothing.
  b.fbreg(b.add(mainP, DW_TAG_variable), -40);
  b.fbreg(b.string(b.add(mainP, DW_TAG_variable), DW_AT_name, "tiny"), -1);
  // A declaration of main contributes nothing.
  int declarationP = b.add(0, DW_TAG_subprogram);
  b.string(declarationP, DW_AT_name, "main");
  b.data(declarationP, DW_AT_declaration, DW_FORM_flag, 1);
  // Placed at -40 like the nameless variable, and later in the tree. If declarations were
  // collected, this parameter would become the answer at -40 and the count would rise to 7.
  b.fbreg(b.string(b.add(declarationP, DW_TAG_formal_parameter), DW_AT_name, "declared"), -40);
  load(b);
  EXPECT_STREQ(name_of(ask(0, "main", NULL, 1, "-40(%rbp)")), "(nameless)");
  // argc, argv, "calls", "in_register", the nameless variable and "tiny" make 6.
  EXPECT_EQ(g_dwarf.m_locations, 6);
  // The one-byte local at -1 has the offset that means none, and is still found.
  EXPECT_STREQ(name_of(ask(0, "main", NULL, 1, "-1(%rbp)")), "tiny");
  // "calls" has an address of zero and "in_register" has no offset; neither may be taken for a
  // variable at frame offset 0.
  EXPECT_STREQ(name_of(ask(0, "main", NULL, 1, "0(%rbp)")), "(none)");
  for (int i = 0; i < g_dwarf.m_locations; ++i) {
    const locationT &location = g_dwarf.m_locationsP[i];
    std::string name = location.nameP ? location.nameP : "";
    if (name == "calls" || name == "in_register") {
      // is_static has three states. It is 1 for a fixed address and -1 for a location that is
      // neither an address nor a frame offset, such as a register.
      EXPECT_EQ(location.is_static, name == "calls" ? 1 : -1) << name;
    }
  }
}

// The parameters in this tree all lie at -20 and differ in name, so the answer shows which
// definition was matched. The matching compares the whole chain of scopes in the plain name with
// the scopes around the entry, or around the declaration that the entry refers to.
TEST_F(Cquery_test, NamespacesAndSpecifications) {
  Cdwarf_builder b;
  int nsP = b.add(0, DW_TAG_namespace);
  b.string(nsP, DW_AT_name, "ns");
  int gP = b.add(nsP, DW_TAG_subprogram);
  b.string(gP, DW_AT_name, "g");
  b.block(gP, DW_AT_frame_base, {DW_OP_reg6});
  b.fbreg(b.string(b.add(gP, DW_TAG_formal_parameter), DW_AT_name, "in_g"), -20);
  int innerP = b.add(nsP, DW_TAG_namespace);
  b.string(innerP, DW_AT_name, "inner");
  int kP = b.add(innerP, DW_TAG_subprogram);
  b.string(kP, DW_AT_name, "k");
  b.block(kP, DW_AT_frame_base, {DW_OP_reg6});
  b.fbreg(b.string(b.add(kP, DW_TAG_formal_parameter), DW_AT_name, "in_k"), -20);
  // GCC 12: an unnamed namespace's declaration carries no linkage name, and
  // its definition stands at the unit's top level.
  int anonymousP = b.add(0, DW_TAG_namespace);
  int aDeclarationP = b.add(anonymousP, DW_TAG_subprogram);
  b.string(aDeclarationP, DW_AT_name, "a");
  b.data(aDeclarationP, DW_AT_declaration, DW_FORM_flag, 1);
  // A second namespace called "ns", this time inside the unnamed one. Its function "m" must answer
  // to "(anonymous namespace)::ns::m()" and not to "ns::m()".
  int nestedP = b.string(b.add(anonymousP, DW_TAG_namespace), DW_AT_name, "ns");
  int mP = b.add(nestedP, DW_TAG_subprogram);
  b.string(mP, DW_AT_name, "m");
  b.block(mP, DW_AT_frame_base, {DW_OP_reg6});
  b.fbreg(b.string(b.add(mP, DW_TAG_formal_parameter), DW_AT_name, "in_m"), -20);
  int aP = b.add(0, DW_TAG_subprogram);
  // The definition has neither name nor scope of its own. Both have to come from the declaration
  // behind DW_AT_specification; judged by where it stands, it would wrongly pass for a global
  // function "a".
  b.ref(aP, DW_AT_specification, aDeclarationP);
  b.block(aP, DW_AT_frame_base, {DW_OP_reg6});
  b.fbreg(b.string(b.add(aP, DW_TAG_formal_parameter), DW_AT_name, "in_a"), -20);
  // Members match through their class only when they have no linkage name.
  int hiddenP = b.string(b.add(anonymousP, DW_TAG_structure_type), DW_AT_name, "Hidden");
  int plusDeclarationP = b.string(b.add(hiddenP, DW_TAG_subprogram), DW_AT_name, "plus");
  b.data(plusDeclarationP, DW_AT_declaration, DW_FORM_flag, 1);
  int classP = b.string(b.add(nsP, DW_TAG_class_type), DW_AT_name, "C");
  int methodDeclarationP = b.string(b.add(classP, DW_TAG_subprogram), DW_AT_name, "m");
  // This member has a linkage name, so that name alone decides. A question for "_ZN2ns1C1mEd"
  // fails although its plain name agrees in class and method.
  b.strp(methodDeclarationP, DW_AT_signature, "_ZN2ns1C1mEi");
  b.data(methodDeclarationP, DW_AT_declaration, DW_FORM_flag, 1);
  // Both definitions are built alike at the top level. The difference under test, a declaration
  // with or without a linkage name, lies in what they refer to.
  for (int declarationP : {plusDeclarationP, methodDeclarationP}) {
    int definitionP = b.add(0, DW_TAG_subprogram);
    b.ref(definitionP, DW_AT_specification, declarationP);
    b.block(definitionP, DW_AT_frame_base, {DW_OP_reg6});
    b.fbreg(b.string(b.add(definitionP, DW_TAG_formal_parameter), DW_AT_name,
                     declarationP == plusDeclarationP ? "in_plus" : "in_m_int"),
            -20);
  }
  // The same split of declaration and definition in a named namespace: "h" is found under
  // "ns::h(int)" because its scope is read at the declaration.
  int hDeclarationP = b.add(nsP, DW_TAG_subprogram);
  b.string(hDeclarationP, DW_AT_name, "h");
  b.data(hDeclarationP, DW_AT_declaration, DW_FORM_flag, 1);
  int hP = b.add(0, DW_TAG_subprogram);
  b.ref(hP, DW_AT_specification, hDeclarationP);
  b.block(hP, DW_AT_frame_base, {DW_OP_reg6});
  b.fbreg(b.string(b.add(hP, DW_TAG_formal_parameter), DW_AT_name, "in_h"), -20);
  load(b);
  struct caseT {
    const char *linkageP;
    const char *plainP;
    const char *answerP;
  };
  // Among the cases are near misses in the scopes: "nsx" begins with "ns", and "inner::k" leaves
  // out the outermost scope. In the argument list "void (*)(std::size_t)" there are parentheses
  // and a "::" that must not be read as part of the function's own scopes.
  const caseT cases[] = {
      {"_ZN2ns1gEi", "ns::g(int)", "in_g"},
      {"_ZN2ns1hEi", "ns::h(int)", "in_h"},
      {"_ZN2ns1gEPFviE", "ns::g(void (*)(std::size_t))", "in_g"},
      // Entities local to g (a lambda's call operator, a local class's
      // method) are not g.
      {"_ZZN2ns1gEiENKUliE_clEi", "ns::g(int)::{lambda(int)#1}::operator()(int) const", "(none)"},
      {"_ZZN2ns1gEiEN5Local4bumpEi", "ns::g(int)::Local::bump(int)", "(none)"},
      {"_ZN3nsx1gEi", "nsx::g(int)", "(none)"},
      {"_Z1gi", "g(int)", "(none)"},
      {"_ZN2ns5inner1kEi", "ns::inner::k(int)", "in_k"},
      {"_ZN5inner1kEi", "inner::k(int)", "(none)"},
      {"_ZN12_GLOBAL__N_11aEv", "(anonymous namespace)::a()", "in_a"},
      {"_ZN2ns1aEv", "ns::a()", "(none)"},
      {"_Z1av", "a()", "(none)"},
      {"_ZN12_GLOBAL__N_12ns1mEv", "(anonymous namespace)::ns::m()", "in_m"},
      {"_ZN2ns1mEv", "ns::m()", "(none)"},
      {"_ZN12_GLOBAL__N_16Hidden4plusEi", "(anonymous namespace)::Hidden::plus(int)", "in_plus"},
      {"_ZN12_GLOBAL__N_16Hidden4plusEi", "Hidden::plus(int)", "(none)"},
      {"_ZN2ns1C1mEi", "ns::C::m(int)", "in_m_int"},
      {"_ZN2ns1C1mEd", "ns::C::m(double)", "(none)"},
  };
  // A new key for each case, since the cases are different functions in one tree. There are 18 of
  // them, within the 32 keys of the fixture.
  int n = 0;
  for (const caseT &c : cases)
    EXPECT_STREQ(name_of(ask(n++, c.linkageP, c.plainP, 1, "-20(%rbp)")), c.answerP) << c.plainP;
}

// Members of classes in an unnamed namespace have no linkage name and match
// by their own name and their scopes: every definition of a run of one name
// is found, whatever the run's length, between the names ordered before and
// after it; a member of the same name with a linkage name matches by it.
TEST_F(Cquery_test, RunsOfOneName) {
  // The lengths include 1, small values and the neighbours of 4, 8 and 16, where a search in an
  // ordered list is most likely to miss the first or last entry of a run.
  for (int classes : {1, 2, 3, 4, 5, 8, 9, 17}) {
    Cdwarf_builder b;
    std::vector<int> declarations;
    int anonymousP = b.add(0, DW_TAG_namespace);
    for (int i = 0; i < classes; ++i) {
      int classP = b.string(b.add(anonymousP, DW_TAG_structure_type), DW_AT_name, "S" + std::to_string(i));
      declarations.push_back(
          b.data(b.string(b.add(classP, DW_TAG_subprogram), DW_AT_name, "m"), DW_AT_declaration, DW_FORM_flag, 1));
    }
    int classP = b.string(b.add(0, DW_TAG_structure_type), DW_AT_name, "T");
    int signedP = b.strp(b.string(b.add(classP, DW_TAG_subprogram), DW_AT_name, "m"), DW_AT_signature, "_ZN1T1mEi");
    b.data(signedP, DW_AT_declaration, DW_FORM_flag, 1);
    // Pushed after the classes of the unnamed namespace, so the index equal to classes is T's. The
    // loop that writes the definitions relies on this to name the parameter "in_T".
    declarations.push_back(signedP);
    // "l" sorts before "m" and "n" after it, so the run has a neighbour on both sides. They are
    // added in the reverse order, so the order in the tree does not already match the order of
    // names.
    for (const char *nameP : {"n", "l"}) {
      int fP = b.string(b.add(0, DW_TAG_subprogram), DW_AT_name, nameP);
      b.fbreg(b.string(b.add(fP, DW_TAG_formal_parameter), DW_AT_name, std::string("in_") + nameP), -20);
    }
    for (size_t i = 0; i < declarations.size(); ++i) {
      int definitionP = b.ref(b.add(0, DW_TAG_subprogram), DW_AT_specification, declarations[i]);
      std::string name = i < (size_t)classes ? "in_S" + std::to_string(i) : "in_T";
      // These definitions have no frame base attribute. The operand is then adjusted by 16, as for
      // a location list, and the questions below use -4(%rbp) to reach -20.
      b.fbreg(b.string(b.add(definitionP, DW_TAG_formal_parameter), DW_AT_name, name), -20);
    }
    load(b);
    int n = 0;
    for (int i = 0; i < classes; ++i) {
      std::string s = "S" + std::to_string(i);
      // Builds the mangled name with the length before the class name: S0 gives "2S0" and S16
      // gives "3S16". The tree does not contain this name, so the match has to come from the plain
      // name.
      std::string linkage = "_ZN12_GLOBAL__N_1" + std::to_string(s.size()) + s + "1mEi";
      std::string plain = "(anonymous namespace)::" + s + "::m(int)";
      EXPECT_STREQ(name_of(ask(n++, linkage.c_str(), plain.c_str(), 1, "-4(%rbp)")), ("in_" + s).c_str())
          << classes << " " << plain;
      // One record means that a single definition of the run was taken. The others have the same
      // own name and differ in their class.
      EXPECT_EQ(g_dwarf.m_locations, 1) << classes << " " << plain;
    }
    EXPECT_STREQ(name_of(ask(n++, "_ZN1T1mEi", "T::m(int)", 1, "-4(%rbp)")), "in_T") << classes;
    EXPECT_EQ(g_dwarf.m_locations, 1) << classes;
    EXPECT_STREQ(name_of(ask(n++, "l", "l", 1, "-4(%rbp)")), "in_l") << classes;
    EXPECT_STREQ(name_of(ask(n++, "n", "n", 1, "-4(%rbp)")), "in_n") << classes;
  }
}

// The abstract entry has the names and no locations; the concrete one has the locations and refers
// back for the names. The reader must join the two, parameter by parameter and variable by
// variable.
TEST_F(Cquery_test, ConcreteInstancesOfAnAbstractFunction) {
  Cdwarf_builder b;
  int abstractP = b.add(0, DW_TAG_subprogram);
  b.string(abstractP, DW_AT_name, "inl");
  b.data(abstractP, DW_AT_inline, DW_FORM_data1, 3);
  int xP = b.string(b.add(abstractP, DW_TAG_formal_parameter), DW_AT_name, "x");
  int yP = b.string(b.add(abstractP, DW_TAG_variable), DW_AT_name, "y");
  int concreteP = b.add(0, DW_TAG_subprogram);
  b.ref(concreteP, DW_AT_abstract_origin, abstractP);
  b.block(concreteP, DW_AT_frame_base, {DW_OP_reg6});
  b.fbreg(b.ref(b.add(concreteP, DW_TAG_formal_parameter), DW_AT_abstract_origin, xP), -20);
  // An origin of the other type serves nobody.
  b.fbreg(b.ref(b.add(concreteP, DW_TAG_variable), DW_AT_abstract_origin, xP), -28);
  b.fbreg(b.ref(b.add(concreteP, DW_TAG_variable), DW_AT_abstract_origin, yP), -24);
  load(b);
  // The question uses the name "inl", which the concrete entry does not have itself; it is found
  // through its abstract origin.
  EXPECT_STREQ(name_of(ask(0, "inl", NULL, 1, "-20(%rbp)")), "x");
  // The frame base in use is the one of the concrete entry. The abstract entry has none, and
  // taking the default instead would shift the operand by 16.
  EXPECT_EQ(g_dwarf.m_frame_base, DW_OP_reg6);
  EXPECT_STREQ(name_of(ask(0, "inl", NULL, 1, "-24(%rbp)")), "y");
  // The variable at -28 refers to a parameter as its origin. The types differ, so it does not get
  // the name "x", and the question stays unanswered.
  EXPECT_STREQ(name_of(ask(0, "inl", NULL, 1, "-28(%rbp)")), "(none)");
}

TEST_F(Cquery_test, ConcreteParametersTakeNameAndTypeFromTheirOrigin) {
  Cdwarf_builder b;
  int intP = b.string(b.add(0, DW_TAG_base_type), DW_AT_name, "int");
  int abstractP = b.add(0, DW_TAG_subprogram);
  b.string(abstractP, DW_AT_name, "C");
  int thisP = b.string(b.add(abstractP, DW_TAG_formal_parameter), DW_AT_name, "this");
  b.ref(thisP, DW_AT_type, intP);
  int concreteP = b.add(0, DW_TAG_subprogram);
  b.ref(concreteP, DW_AT_abstract_origin, abstractP);
  // Here the concrete entry has its own linkage name and is found directly by it, while its
  // parameter still depends on the origin for both name and type.
  b.strp(concreteP, DW_AT_signature, "_ZN1CC2Ev");
  b.block(concreteP, DW_AT_frame_base, {DW_OP_call_frame_cfa});
  b.fbreg(b.ref(b.add(concreteP, DW_TAG_formal_parameter), DW_AT_abstract_origin, thisP), -24);
  load(b);
  // With a call_frame_cfa base, -8(%rbp) is looked up as -8 - 16 = -24.
  locationT *locationP = ask(0, "_ZN1CC2Ev", "C::C()", 1, "-8(%rbp)");
  EXPECT_STREQ(name_of(locationP), "this");
  ASSERT_NE(locationP, nullptr);
  // typeinfo holds the offset of the type's entry. The concrete parameter has no type attribute,
  // so the offset of "int" can only have come through the origin.
  EXPECT_EQ(locationP->typeinfo, b.m_dies[intP].offset);
}

TEST_F(Cquery_test, TheCacheAnswersTheSameQuestion) {
  Cdwarf_builder b;
  add_main(b, false, -20);
  load(b);
  locationT *firstP = ask(0, "main", NULL, 1, "-20(%rbp)");
  ASSERT_NE(firstP, nullptr);
  // Hide the tree's children and the list of its definitions: only the
  // cache can answer now.
  dwarf_nodeT *childrenP = g_dwarf.m_nodeP->first_childP;
  // Both lists have to be hidden along with the children, as a lookup could otherwise still reach
  // main through them.
  uint32T subprograms = g_dwarf.m_subprograms, named = g_dwarf.m_by_name;
  g_dwarf.m_nodeP->first_childP = NULL;
  g_dwarf.m_subprograms = g_dwarf.m_by_name = 0;
  // Compares pointers and not names: the second answer must be the very record returned before.
  // Key 1 has not been asked about, so it needs the tree and gets nothing, which also proves that
  // the tree is really hidden.
  EXPECT_EQ(ask(0, "main", NULL, 1, "-20(%rbp)"), firstP);
  EXPECT_EQ(ask(1, "main", NULL, 1, "-20(%rbp)"), nullptr);
  // g_dwarf is global and outlives this test, so its tree and its lists are put back together
  // before later loads use it.
  g_dwarf.m_nodeP->first_childP = childrenP;
  g_dwarf.m_subprograms = subprograms;
  g_dwarf.m_by_name = named;
}

TEST_F(Cquery_test, NoTreeNoAnswer) {
  Cdwarf_builder b;
  add_main(b, false, -20);
  load(b);
  // Asked first so that an answer for this key exists. The same question after the next load would
  // return it if the reader kept old answers.
  locationT *locationP = ask(0, "main", NULL, 1, "-20(%rbp)");
  ASSERT_NE(locationP, nullptr);
  // A file without DWARF sections.
  g_dwarf.load(m_input.labels(), NULL, NULL, NULL);
  EXPECT_EQ(ask(0, "main", NULL, 1, "-20(%rbp)"), nullptr);
  EXPECT_EQ(g_dwarf.resolve_vfunction(locationP, 0), nullptr);
  // A file whose DWARF fails to load.
  load(b);
  // Fills the cache again before the failing load, for the same reason as above: a null answer
  // afterwards then shows that the failure cleared it.
  ASSERT_NE(ask(0, "main", NULL, 1, "-20(%rbp)"), nullptr);
  Casm_input bad;
  // The unit header stops after its version, so the reader cannot get as far as an entry.
  bad.set_text(" .section .debug_info\n .long 0\n .value 0x4\n .section .debug_abbrev\n .byte 0\n");
  testing::internal::CaptureStderr();
  g_dwarf.load(bad.labels(), bad.m_abbrevP, bad.m_infoP, bad.m_strP);
  // A failed load reports on stderr, and the message has to name the section. Capturing it also
  // keeps the expected error out of the test's output.
  EXPECT_NE(testing::internal::GetCapturedStderr().find(".debug_info"), std::string::npos);
  EXPECT_EQ(g_dwarf.m_nodeP, nullptr);
  EXPECT_EQ(ask(0, "main", NULL, 1, "-20(%rbp)"), nullptr);
}

// A compile unit without subprograms, in a reader that has never listed any:
// the lists are empty and every question goes unanswered.
TEST(DwarfQueries, UnitWithoutSubprograms) {
  // Uses its own Cdwarf and not g_dwarf, because the global reader may already have built its
  // lists in an earlier test.
  Casm_input input;
  // The stated length 0x8 is the rest of the unit: 2 bytes of version, 4 of abbreviation offset, 1
  // of address size and 1 for the single entry's code.
  input.set_text(
      " .section .debug_info\n .long 0x8\n .value 0x3\n .long 0\n .byte 0x8\n .uleb128 0x1\n"
      " .section .debug_abbrev\n .uleb128 0x1\n .uleb128 0x11\n .byte 0\n .byte 0\n .byte 0\n .byte 0\n");
  Cdwarf dwarf;
  dwarf.load(input.labels(), input.m_abbrevP, input.m_infoP, input.m_strP);
  ASSERT_NE(dwarf.m_nodeP, nullptr);
  // Two keys, so that the second question is not simply the first one repeated from the cache.
  alignas(16) char keys[2][16];
  for (char *keyP : keys)
    EXPECT_EQ(
        dwarf.resolve_names(reinterpret_cast<Cfunction *>(keyP), const_cast<char *>("main"), NULL, 1, "-20(%rbp)"),
        nullptr);
}

// The subprograms that a unit declares: by linkage name wherever they
// stand, by their own name at the top level only.
TEST_F(Cquery_test, DeclaredSubprograms) {
  // The trees below cross two properties: having a linkage name or not, and standing at the top
  // level, in a namespace or in a class.
  Cdwarf_builder b;
  b.string(b.add(0, DW_TAG_subprogram), DW_AT_name, "fgetc");
  b.strp(b.string(b.add(0, DW_TAG_subprogram), DW_AT_name, "top"), DW_AT_signature, "_Z3topv");
  b.string(b.add(0, DW_TAG_variable), DW_AT_name, "counter");
  int nsP = b.string(b.add(0, DW_TAG_namespace), DW_AT_name, "ns");
  b.strp(b.string(b.add(nsP, DW_TAG_subprogram), DW_AT_name, "f"), DW_AT_signature, "_ZN2ns1fEi");
  b.string(b.add(nsP, DW_TAG_subprogram), DW_AT_name, "c_linkage");
  int classP = b.string(b.add(nsP, DW_TAG_class_type), DW_AT_name, "C");
  b.strp(b.string(b.add(classP, DW_TAG_subprogram), DW_AT_name, "m"), DW_AT_signature, "_ZN2ns1C1mEv");
  b.string(b.add(classP, DW_TAG_subprogram), DW_AT_name, "unnamed_member");
  load(b);
  struct caseT {
    const char *nameP;
    int declared;
  };
  // An entry with a linkage name is known by that name and not by its own: "_Z3topv" is 1 and
  // "top" is 0. Without one, the own name counts at the top level and, as "c_linkage" shows,
  // directly in a namespace, but not in a class. "fgetcx" and "fget" check that the whole length
  // is compared, and "counter" that variables do not count.
  const caseT cases[] = {
      {"fgetc", 1}, {"_Z3topv", 1},      {"top", 0}, {"counter", 0}, {"_ZN2ns1fEi", 1},    {"c_linkage", 1},
      {"f", 0},     {"_ZN2ns1C1mEv", 1}, {"m", 0},   {"fgetcx", 0},  {"unnamed_member", 0}, {"fget", 0},
      {"", 0},
  };
  for (const caseT &c : cases) EXPECT_EQ(g_dwarf.declares_subprogram(c.nameP, strlen(c.nameP)), c.declared) << c.nameP;
  // Looked up in a key that goes on past the name, as the assembler text does.
  EXPECT_EQ(g_dwarf.declares_subprogram("fgetc@PLT", 5), 1);
}

// A class Foo with methods at slots 0 and 2, and variables of several types.
struct vtable_treeT {
  // The fields are indices into the builder's m_dies, not offsets. A test that wants the node in
  // the loaded tree goes through m_dies[index].offset and find_node().
  int foo, slot0, slot2, const_pointer, double_pointer, reference, typedef_pointer, void_pointer, cycle,
      rvalue_reference, reference_to_pointer;
};

vtable_treeT add_vtable_tree(Cdwarf_builder &b) {
  vtable_treeT t;
  t.foo = b.string(b.add(0, DW_TAG_class_type), DW_AT_name, "Foo");
  t.slot0 = b.add(t.foo, DW_TAG_subprogram);
  b.strp(t.slot0, DW_AT_signature, "_ZN3Foo1aEv");
  // The slot is written in two encodings in this class: DW_OP_constu with an operand here, and a
  // single literal opcode for slot 2 below. Both must give a number.
  b.block(t.slot0, DW_AT_vtable_elem_location, {DW_OP_constu, 0});
  int noslotP = b.add(t.foo, DW_TAG_subprogram);
  b.strp(noslotP, DW_AT_signature, "_ZN3Foo1bEv");
  // An expression that is not a constant. Its operand is 2, like the real slot 2, so a reader that
  // looked at the operand without the opcode would find two methods there.
  b.block(noslotP, DW_AT_vtable_elem_location, {DW_OP_fbreg, 2});
  t.slot2 = b.add(t.foo, DW_TAG_subprogram);
  b.strp(t.slot2, DW_AT_signature, "_ZN3Foo1cEv");
  b.block(t.slot2, DW_AT_vtable_elem_location, {DW_OP_lit0 + 2});
  int constFooP = b.ref(b.add(0, DW_TAG_const_type), DW_AT_type, t.foo);
  int pointerP = b.ref(b.add(0, DW_TAG_pointer_type), DW_AT_type, constFooP);
  // Const on both levels, a const pointer to const Foo. The search for the class has to pass
  // through both qualifiers.
  t.const_pointer = b.ref(b.add(0, DW_TAG_const_type), DW_AT_type, pointerP);
  int plainPointerP = b.ref(b.add(0, DW_TAG_pointer_type), DW_AT_type, t.foo);
  t.double_pointer = b.ref(b.add(0, DW_TAG_pointer_type), DW_AT_type, plainPointerP);
  t.reference = b.ref(b.add(0, DW_TAG_reference_type), DW_AT_type, t.foo);
  t.rvalue_reference = b.ref(b.add(0, DW_TAG_rvalue_reference_type), DW_AT_type, constFooP);
  t.reference_to_pointer = b.ref(b.add(0, DW_TAG_reference_type), DW_AT_type, plainPointerP);
  t.typedef_pointer = b.ref(b.add(0, DW_TAG_typedef), DW_AT_type, plainPointerP);
  // No type attribute at all, which is how a pointer to void looks; following the type ends here
  // without a class.
  t.void_pointer = b.add(0, DW_TAG_pointer_type);
  // A const type that names a pointer that names the const type again.
  t.cycle = b.add(0, DW_TAG_const_type);
  int loopP = b.ref(b.add(0, DW_TAG_pointer_type), DW_AT_type, t.cycle);
  // The reference can be set only now, since the pointer it names did not exist when the const
  // entry was added. Following this chain must come to an end.
  b.ref(t.cycle, DW_AT_type, loopP);
  return t;
}

// A slot is looked up from a variable whose type is one pointer or one reference to a class, with
// const allowed in between. The byte offset into the table is divided by 8: 16 and 20 both give
// slot 2, 8 gives slot 1, which has no constant slot in Foo, and 24 gives slot 3, which does not
// exist.
TEST_F(Cquery_test, VtableSlots) {
  Cdwarf_builder b;
  vtable_treeT t = add_vtable_tree(b);
  int useP = b.add(0, DW_TAG_subprogram);
  b.string(useP, DW_AT_name, "use");
  b.block(useP, DW_AT_frame_base, {DW_OP_reg6});
  const std::pair<const char *, int> variables[] = {
      {"const_pointer", t.const_pointer},
      {"double_pointer", t.double_pointer},
      {"reference", t.reference},
      {"typedef_pointer", t.typedef_pointer},
      {"void_pointer", t.void_pointer},
      {"cycle", t.cycle},
      {"object", t.foo},
      {"rvalue_reference", t.rvalue_reference},
      {"reference_to_pointer", t.reference_to_pointer},
  };
  // The variables get -8, -16 and so on in the order of the list above. The operands in the cases
  // repeat these numbers, so a new variable belongs at the end of the list.
  int offset = -8;
  for (auto &v : variables) {
    int variableP = b.string(b.add(useP, DW_TAG_variable), DW_AT_name, v.first);
    b.ref(variableP, DW_AT_type, v.second);
    b.fbreg(variableP, offset);
    offset -= 8;
  }
  load(b);
  struct caseT {
    const char *variableP;
    int operand;
    unsigned byte_offset;
    const char *answerP;
  };
  const caseT cases[] = {
      {"const_pointer", -8, 16, "_ZN3Foo1cEv"},
      {"const_pointer", -8, 20, "_ZN3Foo1cEv"},
      {"const_pointer", -8, 0, "_ZN3Foo1aEv"},
      {"const_pointer", -8, 8, NULL},
      {"const_pointer", -8, 24, NULL},
      {"double_pointer", -16, 16, NULL},
      {"reference", -24, 16, "_ZN3Foo1cEv"},
      {"rvalue_reference", -64, 0, "_ZN3Foo1aEv"},
      {"reference_to_pointer", -72, 16, NULL},
      {"typedef_pointer", -32, 16, NULL},
      {"void_pointer", -40, 16, NULL},
      {"cycle", -48, 16, NULL},
      {"object", -56, 16, NULL},
  };
  for (const caseT &c : cases) {
    locationT *locationP = ask(0, "use", NULL, 1, (std::to_string(c.operand) + "(%rbp)").c_str());
    // Stops at once if the operand led to another variable, since the method found afterwards
    // would say nothing about the type under test.
    ASSERT_STREQ(name_of(locationP), c.variableP);
    const char *answerP = g_dwarf.resolve_vfunction(locationP, c.byte_offset);
    EXPECT_STREQ(answerP ? answerP : "(none)", c.answerP ? c.answerP : "(none)") << c.variableP << " " << c.byte_offset;
  }
  EXPECT_EQ(g_dwarf.resolve_vfunction(NULL, 0), nullptr);
  // The slot was evaluated in place and keeps its constant.
  dwarf_nodeT *slot2P = g_dwarf.find_node(b.m_dies[t.slot2].offset, NULL);
  ASSERT_NE(slot2P, nullptr);
  // Index 1 is the slot attribute, which was added after the linkage name. Its expression has been
  // replaced by the value 2 in a constant-like form, so later queries read the number without
  // evaluating again.
  EXPECT_EQ(slot2P->attributesP[1].form, DW_FORM_ref4);
  EXPECT_EQ(slot2P->attributesP[1].value.uint64, 2u);
}

// A method of a class, virtual or not, at a slot or at none (-1).
void add_method(Cdwarf_builder &b, int classP, const char *nameP, const char *linkageP, int slot,
                bool is_virtual = true) {
  int methodP = b.string(b.add(classP, DW_TAG_subprogram), DW_AT_name, nameP);
  b.strp(methodP, DW_AT_signature, linkageP);
  b.data(methodP, DW_AT_virtuality, DW_FORM_data1, is_virtual ? 1 : 0);
  // The operand of DW_OP_constu is a LEB128 number, written here as one byte, so a slot passed in
  // must be below 128. A negative slot leaves the attribute out, as for the D4 destructors.
  if (slot >= 0) b.block(methodP, DW_AT_vtable_elem_location, {DW_OP_constu, (uint8_t)slot});
}

// GCC 12 declares a virtual destructor by its unified D4 name, virtual and
// without a slot; the vtable holds D1 and D0 in the two slots that no method
// of the chain of primary bases names. A slot that a class does not declare
// again holds its primary base's method.
TEST_F(Cquery_test, DestructorsAndInheritedSlots) {
  // Base names slots 0 and 3, which leaves 1 and 2 for its destructor: 8 / 8 = 1 gives the D1 name
  // and 16 / 8 = 2 the D0 name, both made from the D4 name in the tree.
  Cdwarf_builder b;
  int baseP = b.string(b.add(0, DW_TAG_structure_type), DW_AT_name, "Base");
  add_method(b, baseP, "f", "_ZN4Base1fEv", 0);
  add_method(b, baseP, "~Base", "_ZN4BaseD4Ev", -1);
  add_method(b, baseP, "g", "_ZN4Base1gEi", 3);
  int derivedP = b.string(b.add(0, DW_TAG_structure_type), DW_AT_name, "Derived");
  b.ref(b.add(derivedP, DW_TAG_inheritance), DW_AT_type, baseP);
  // Derived declares slots 3 and 4 itself and inherits 0 from Base. Slots 1 and 2 are free in the
  // whole chain, so they go to the destructor of Derived and not to that of Base.
  add_method(b, derivedP, "g", "_ZN7Derived1gEi", 3);
  add_method(b, derivedP, "~Derived", "_ZN7DerivedD4Ev", -1);
  add_method(b, derivedP, "h", "_ZN7Derived1hEv", 4);
  // Not virtual, or not a destructor: no slot is inferred.
  int plainP = b.string(b.add(0, DW_TAG_structure_type), DW_AT_name, "Plain");
  add_method(b, plainP, "~Plain", "_ZN5PlainD4Ev", -1, false);
  add_method(b, plainP, "k", "_ZN5Plain1kEv", 2);
  int fakeP = b.string(b.add(0, DW_TAG_structure_type), DW_AT_name, "Fake");
  // The linkage name ends like a destructor's, but the method's own name does not begin with "~".
  // Ending in D4 must not be enough.
  add_method(b, fakeP, "fooD4", "_ZN4Fake5fooD4Ev", -1);
  // The primary base is the first one that is not virtual and has a vtable.
  int emptyP = b.string(b.add(0, DW_TAG_structure_type), DW_AT_name, "Empty");
  int secondP = b.string(b.add(0, DW_TAG_structure_type), DW_AT_name, "Second");
  // Empty comes first but has no virtual method, so it is passed over and Second takes its
  // inherited slots from Base.
  b.ref(b.add(secondP, DW_TAG_inheritance), DW_AT_type, emptyP);
  b.ref(b.add(secondP, DW_TAG_inheritance), DW_AT_type, baseP);
  int virtualP = b.string(b.add(0, DW_TAG_structure_type), DW_AT_name, "Virtual");
  int inheritanceP = b.add(virtualP, DW_TAG_inheritance);
  b.ref(inheritanceP, DW_AT_type, baseP);
  // Makes the inheritance itself virtual. Base is then not a primary base, and slot 0 of Virtual
  // has no answer.
  b.data(inheritanceP, DW_AT_virtuality, DW_FORM_data1, 1);
  int useP = b.add(0, DW_TAG_subprogram);
  b.string(useP, DW_AT_name, "use");
  b.block(useP, DW_AT_frame_base, {DW_OP_reg6});
  int offset = -8;
  // The order fixes the operands used in the cases: Base at -8, Derived at -16, Plain at -24, Fake
  // at -32, Second at -40 and Virtual at -48. The variables have no names, so the loop below can
  // only check that a record was found.
  for (int classP : {baseP, derivedP, plainP, fakeP, secondP, virtualP}) {
    int variableP = b.add(useP, DW_TAG_variable);
    b.ref(variableP, DW_AT_type, b.ref(b.add(0, DW_TAG_pointer_type), DW_AT_type, classP));
    b.fbreg(variableP, offset);
    offset -= 8;
  }
  load(b);
  struct caseT {
    int operand;
    unsigned byte_offset;
    const char *answerP;
  };
  // clang-format off
  const caseT cases[] = {
      {-8, 0, "_ZN4Base1fEv"},     {-8, 8, "_ZN4BaseD1Ev"},     {-8, 16, "_ZN4BaseD0Ev"},
      {-8, 24, "_ZN4Base1gEi"},    {-8, 32, NULL},              {-16, 0, "_ZN4Base1fEv"},
      {-16, 8, "_ZN7DerivedD1Ev"}, {-16, 16, "_ZN7DerivedD0Ev"}, {-16, 24, "_ZN7Derived1gEi"},
      {-16, 32, "_ZN7Derived1hEv"}, {-24, 0, NULL},              {-24, 8, NULL},
      {-32, 0, NULL},              {-32, 8, NULL},              {-40, 0, "_ZN4Base1fEv"},
      {-40, 24, "_ZN4Base1gEi"},   {-48, 0, NULL},
  };
  // clang-format on
  for (const caseT &c : cases) {
    locationT *locationP = ask(0, "use", NULL, 1, (std::to_string(c.operand) + "(%rbp)").c_str());
    ASSERT_NE(locationP, nullptr) << c.operand;
    const char *answerP = g_dwarf.resolve_vfunction(locationP, c.byte_offset);
    EXPECT_STREQ(answerP ? answerP : "(none)", c.answerP ? c.answerP : "(none)") << c.operand << " " << c.byte_offset;
  }
}

// GCC 12 gives the members of a class in an unnamed namespace no linkage
// names: a slot that the class declares is its own method, named by the
// symbol label that starts the code of its definition (itself or through an
// abstract origin), and by nothing where the unit does not tell which
// function that is; the base's method at the slot is never the answer.
TEST_F(Cquery_test, SlotsOfMethodsWithoutLinkageNames) {
  Cdwarf_builder b;
  int baseP = b.string(b.add(0, DW_TAG_structure_type), DW_AT_name, "Base");
  const char *const base_methods[] = {"_ZN4Base1aEv", "_ZN4Base1bEv", "_ZN4Base1cEv", "_ZN4Base1dEv",
                                      "_ZN4Base1eEv", "_ZN4Base1fEv", "_ZN4Base1gEv"};
  // Adding 9 skips "_ZN4Base1", so the own name becomes a tail such as "aEv". Hidden's methods
  // below use the same tails and thus look like overrides of these.
  for (int slot = 0; slot < 7; ++slot) add_method(b, baseP, base_methods[slot] + 9, base_methods[slot], slot);
  int hiddenP = b.string(b.add(0, DW_TAG_structure_type), DW_AT_name, "Hidden");
  b.ref(b.add(hiddenP, DW_TAG_inheritance), DW_AT_type, baseP);
  int declarations[6];
  // Slots 0 to 5 are declared again without linkage names. Slot 6 is left out on purpose, to show
  // that the base's method is still used where the class declares nothing.
  for (int slot = 0; slot < 6; ++slot) {
    declarations[slot] = b.string(b.add(hiddenP, DW_TAG_subprogram), DW_AT_name, base_methods[slot] + 9);
    b.data(declarations[slot], DW_AT_virtuality, DW_FORM_data1, 1);
    b.block(declarations[slot], DW_AT_vtable_elem_location, {DW_OP_constu, (uint8_t)slot});
  }
  // Adds a definition at the top level that refers to the target by the given attribute. With a
  // null label it has no code address, which serves as the abstract step in a chain of two.
  auto define = [&](int target, dw_atE link, const char *lowP) {
    int definitionP = b.ref(b.add(0, DW_TAG_subprogram), link, target);
    if (lowP) b.addr(definitionP, DW_AT_low_pc, lowP);
    return definitionP;
  };
  define(declarations[0], DW_AT_specification, ".LFB1");
  // The inner call makes the entry that specifies the declaration; the outer one makes the
  // concrete instance, which has the code. The method's name is reached over both links.
  define(define(declarations[1], DW_AT_specification, NULL), DW_AT_abstract_origin, ".LFB2");
  // Slot 2 is defined in another unit; slot 3's code does not start at its
  // name; slot 4 has two definitions that start at different names.
  define(declarations[3], DW_AT_specification, ".LFB3");
  define(declarations[4], DW_AT_specification, ".LFB4");
  define(declarations[4], DW_AT_specification, ".LFB5");
  // Here the low address is the symbol label itself, with no local label in between.
  define(declarations[5], DW_AT_specification, "_ZN12_GLOBAL__N_16Hidden1fEv");
  int useP = b.add(0, DW_TAG_subprogram);
  b.string(useP, DW_AT_name, "use");
  b.block(useP, DW_AT_frame_base, {DW_OP_reg6});
  int variableP = b.add(useP, DW_TAG_variable);
  b.ref(variableP, DW_AT_type, b.ref(b.add(0, DW_TAG_pointer_type), DW_AT_type, hiddenP));
  b.fbreg(variableP, -8);
  // A name belongs to the code when its label stands directly before the local one: 10 and 11, or
  // 20 and 21. For slot 3 the name is at 29 and the code at 31, with a nop between them, so no
  // name is given. Slot 4 leads to both the function and its ".part.0", and two different names
  // mean no answer.
  load(b, code_with_labels({{10, "_ZN12_GLOBAL__N_16Hidden1aEv"},
                            {11, ".LFB1"},
                            {20, "_ZN12_GLOBAL__N_16Hidden1bEv"},
                            {21, ".LFB2"},
                            {29, "_ZN12_GLOBAL__N_16Hidden1dEv"},
                            {31, ".LFB3"},
                            {40, "_ZN12_GLOBAL__N_16Hidden1eEv"},
                            {41, ".LFB4"},
                            {45, "_ZN12_GLOBAL__N_16Hidden1eEv.part.0"},
                            {46, ".LFB5"},
                            {50, "_ZN12_GLOBAL__N_16Hidden1fEv"}}));
  // The three NULLs are slots that Hidden does declare, so falling back to Base's method there
  // would be wrong; slot 6 is the one place where it is right.
  const char *const answers[] = {"_ZN12_GLOBAL__N_16Hidden1aEv",
                                 "_ZN12_GLOBAL__N_16Hidden1bEv",
                                 NULL,
                                 NULL,
                                 NULL,
                                 "_ZN12_GLOBAL__N_16Hidden1fEv",
                                 "_ZN4Base1gEv"};
  locationT *locationP = ask(0, "use", NULL, 1, "-8(%rbp)");
  ASSERT_NE(locationP, nullptr);
  for (unsigned slot = 0; slot < 7; ++slot) {
    const char *answerP = g_dwarf.resolve_vfunction(locationP, slot * 8);
    EXPECT_STREQ(answerP ? answerP : "(none)", answers[slot] ? answers[slot] : "(none)") << slot;
  }
}

// Offsets and chains that lead nowhere must produce "not found" rather than an endless walk.
TEST_F(Cquery_test, FindNodeAndSpecificationChains) {
  Cdwarf_builder b;
  int nsP = b.string(b.add(0, DW_TAG_namespace), DW_AT_name, "outer");
  int innerP = b.string(b.add(nsP, DW_TAG_namespace), DW_AT_name, "inner");
  int declarationP = b.string(b.add(innerP, DW_TAG_subprogram), DW_AT_name, "deep");
  int definitionP = b.ref(b.add(0, DW_TAG_subprogram), DW_AT_specification, declarationP);
  int selfP = b.add(0, DW_TAG_subprogram);
  // An entry that specifies itself, the shortest possible cycle; the pair below makes one of
  // length two.
  b.ref(selfP, DW_AT_specification, selfP);
  int aP = b.add(0, DW_TAG_subprogram), bP = b.add(0, DW_TAG_subprogram);
  b.ref(aP, DW_AT_specification, bP);
  b.ref(bP, DW_AT_specification, aP);
  load(b);
  char *namespaceP = NULL;
  EXPECT_EQ(g_dwarf.find_node(b.m_dies[declarationP].offset, &namespaceP)->offset, b.m_dies[declarationP].offset);
  // The namespace reported is the innermost one around the entry, "inner", and not "outer".
  EXPECT_STREQ(namespaceP, "inner");
  // Three offsets at which no entry starts: the start of the unit's header, the middle of an
  // entry, and one far beyond the section.
  EXPECT_EQ(g_dwarf.find_node(0, NULL), nullptr);
  EXPECT_EQ(g_dwarf.find_node(b.m_dies[declarationP].offset + 1, NULL), nullptr);
  EXPECT_EQ(g_dwarf.find_node(0xffffffffffull, NULL), nullptr);
  namespaceP = NULL;
  dwarf_nodeT *definition = g_dwarf.find_node(b.m_dies[definitionP].offset, NULL);
  // The definition has no name, so both the name and the namespace are those of the declaration it
  // refers to.
  EXPECT_STREQ(g_dwarf.recover_name(definition, &namespaceP), "deep");
  EXPECT_STREQ(namespaceP, "inner");
  EXPECT_EQ(g_dwarf.recover_name(g_dwarf.find_node(b.m_dies[selfP].offset, NULL), NULL), nullptr);
  // A cycle of specifications ends at the hop limit.
  EXPECT_EQ(g_dwarf.recover_name(g_dwarf.find_node(b.m_dies[aP].offset, NULL), NULL), nullptr);
  // -1 stands for "no slot", as distinct from slot 0, which is a valid one.
  EXPECT_EQ(g_dwarf.recover_vtable_elem_location(g_dwarf.find_node(b.m_dies[aP].offset, NULL)), -1);
  EXPECT_STREQ(name_of(ask(0, "_Z4deepv", "deep()", 1, "-20(%rbp)")), "(none)");
}

// Lexical blocks nested deeper than the reader loads fail the load; a
// nesting it loads is walked by the queries without trouble. The text is
// written directly: it is too deep for the builder.
std::string nested_blocks(int depth) {
  // The entry for a block is a bare abbreviation code, so a level of nesting costs one line. The
  // variable comes after all the blocks are opened and thus lies in the innermost.
  std::string text =
      " .section .debug_info\n .long 0\n .value 0x3\n .long 0\n .byte 0x8\n"
      " .uleb128 0x1\n .uleb128 0x2\n .string \"main\"\n .byte 0x1\n .byte 0x56\n";
  for (int i = 0; i < depth; ++i) text += " .uleb128 0x3\n";
  text += " .uleb128 0x4\n .string \"deepest\"\n .byte 0x2\n .byte 0x91\n .byte 0x68\n";
  // One end marker closes each list of children: one per block, one for main and one for the unit,
  // hence depth + 2.
  for (int i = 0; i < depth + 2; ++i) text += " .byte 0\n";
  return text +
         " .section .debug_abbrev\n"
         " .uleb128 0x1\n .uleb128 0x11\n .byte 0x1\n .byte 0\n .byte 0\n"
         " .uleb128 0x2\n .uleb128 0x2e\n .byte 0x1\n .uleb128 0x3\n .uleb128 0x8\n"
         " .uleb128 0x40\n .uleb128 0xa\n .byte 0\n .byte 0\n"
         " .uleb128 0x3\n .uleb128 0xb\n .byte 0x1\n .byte 0\n .byte 0\n"
         " .uleb128 0x4\n .uleb128 0x34\n .byte 0\n .uleb128 0x3\n .uleb128 0x8\n"
         " .uleb128 0x2\n .uleb128 0xa\n .byte 0\n .byte 0\n .byte 0\n";
}

TEST_F(Cquery_test, DeepNesting) {
  // Which result is expected depends on dwarf_max_depth and not on the numbers here, so the test
  // follows the constant if it changes.
  for (int depth : {4000, 5000}) {
    // Goes around the fixture's load(), which takes a builder and requires a tree, while a depth
    // above the limit must leave none.
    m_input.set_text(nested_blocks(depth));
    testing::internal::CaptureStderr();
    g_dwarf.load(m_input.labels(), m_input.m_abbrevP, m_input.m_infoP, m_input.m_strP);
    testing::internal::GetCapturedStderr();
    if (depth > (int)dwarf_max_depth) {
      EXPECT_EQ(g_dwarf.m_nodeP, nullptr) << depth;
      continue;
    }
    ASSERT_NE(g_dwarf.m_nodeP, nullptr) << depth;
    EXPECT_STREQ(name_of(ask(0, "main", NULL, 1, "-24(%rbp)")), "deepest");
  }
}

}  // namespace
