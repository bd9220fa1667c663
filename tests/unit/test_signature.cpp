// The mangled-name parser: its tree, dictionary, retry, failures, hostile
// input and is_function.
#include "signature.h"

#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// The covered text runs from m_startP up to, but not including, m_endP.
std::string text_of(const Csignature_node *nodeP) { return std::string(nodeP->m_startP, nodeP->m_endP); }

// One line per node in input order: depth, type number, covered text, value.
void dump_tree(const Csignature_node *nodeP, int depth, std::string *outP) {
  *outP += std::to_string(depth) + " " + std::to_string(nodeP->m_type) + " \"" + text_of(nodeP) + "\" " +
           std::to_string(nodeP->m_value) + "\n";
  // The child of a substitution is the entry it stands for, which belongs to an earlier part of
  // the tree. Going down would print that part again.
  if (nodeP->m_type == SIGNATURE_substitution) return;
  for (const Csignature_node *childP = nodeP->m_childP; childP; childP = childP->m_siblingP)
    dump_tree(childP, depth + 1, outP);
}

// Gives two parsers a common form to compare, as their nodes lie at different addresses. The
// values are included.
std::string tree_of(const Csignature &parser) {
  std::string out;
  dump_tree(parser.m_nodeP, 0, &out);
  return out;
}

// Follows the entries in the order they were added, so a position in the result is the index that
// a substitution refers to.
std::vector<std::string> dictionary_of(const Csignature &parser) {
  std::vector<std::string> texts;
  for (const Csignature_node *nodeP = parser.m_headP; nodeP; nodeP = nodeP->m_nextP) texts.push_back(text_of(nodeP));
  return texts;
}

// The nodes between m_nodesP and m_nodes_endP are still free, so the rest of the pool is in use.
int nodes_used(const Csignature &parser) { return parser.m_nodes_max - (int)(parser.m_nodes_endP - parser.m_nodesP); }

// The first node of a type in input order, or null.
const Csignature_node *find_node(const Csignature_node *nodeP, signature_typeE type) {
  // The node is tested before its children, which makes the first match the outermost one. A
  // substitution can be found itself, but its target is not searched.
  if (nodeP->m_type == type) return nodeP;
  if (nodeP->m_type == SIGNATURE_substitution) return NULL;
  for (const Csignature_node *childP = nodeP->m_childP; childP; childP = childP->m_siblingP)
    if (const Csignature_node *foundP = find_node(childP, type)) return foundP;
  return NULL;
}

struct tree_rowT {
  int depth;
  signature_typeE type;
  const char *textP;
};

TEST(Signature, TreeOfMemberFunctionHasNineteenNodesInInputOrder) {
  const tree_rowT rows[] = {
      {0, SIGNATURE_root, "_ZN10Csignature9signatureEPKc"},
      {1, SIGNATURE_mangled_name, "_ZN10Csignature9signatureEPKc"},
      {2, SIGNATURE_encoding, "N10Csignature9signatureEPKc"},
      {3, SIGNATURE_name, "N10Csignature9signatureE"},
      {4, SIGNATURE_nested_name, "N10Csignature9signatureE"},
      {5, SIGNATURE_prefix, "10Csignature"},
      {6, SIGNATURE_unqualified_name, "10Csignature"},
      {7, SIGNATURE_source_name, "10Csignature"},
      {8, SIGNATURE_number, "10"},
      {8, SIGNATURE_identifier, "Csignature"},
      {5, SIGNATURE_unqualified_name, "9signature"},
      {6, SIGNATURE_source_name, "9signature"},
      {7, SIGNATURE_number, "9"},
      {7, SIGNATURE_identifier, "signature"},
      {3, SIGNATURE_bare_function_type, "PKc"},
      {4, SIGNATURE_type, "PKc"},
      {5, SIGNATURE_type, "Kc"},
      {6, SIGNATURE_cv_qualifiers, "K"},
      {6, SIGNATURE_type, "c"},
  };
  Csignature parser;
  const char *nameP = "_ZN10Csignature9signatureEPKc";
  // A successful parse returns the end of the name, and a failed one returns null.
  ASSERT_EQ(parser.signature(nameP), nameP + strlen(nameP));
  std::string expected;
  for (const tree_rowT &row : rows)
    expected += std::to_string(row.depth) + " " + std::to_string(row.type) + " \"" + row.textP + "\" ";
  std::string got;
  dump_tree(parser.m_nodeP, 0, &got);
  // Compare without the values, which the next test checks.
  std::string stripped;
  for (size_t at = 0; at < got.size();) {
    size_t end = got.find('\n', at);
    std::string line = got.substr(at, end - at);
    // Cuts each line behind its last space, where the value starts, and drops the newline. A row
    // ending in "10" 10 keeps only the quoted text and one space, as the expected rows do.
    stripped += line.substr(0, line.rfind(' ') + 1);
    at = end + 1;
  }
  EXPECT_EQ(stripped, expected);
  // As many as there are rows, so alternatives that were tried and dropped hold no nodes.
  EXPECT_EQ(nodes_used(parser), 19);
  const Csignature_node *numberP = find_node(parser.m_nodeP, SIGNATURE_number);
  EXPECT_EQ(numberP->m_value, 10);
}

struct parse_caseT {
  const char *nameP;
  bool parses;
};

TEST(Signature, ParsesOrFails) {
  // Some failures depend on counting. "_Z9foo" announces nine characters but has three. In
  // "_ZN10Csignature10same_classEPS0_" the dictionary holds only entry 0 when S0_ asks for entry
  // 1. Order matters as well: the member qualifier K must come before R, so "_ZNRK3foo3barEv"
  // fails while "_ZNKR3foo3barEv" parses.
  const parse_caseT cases[] = {
      {"main", true},
      {"", true},
      {"_Z", false},
      {"_Z3fooi.isra.0", false},
      {"_Z9foo", false},
      {"_ZN10CsignatureC1Ev", true},
      {"_ZN10CsignatureD2Ev", true},
      {"_ZN10CdirectoryD0Ev", true},
      // GCC writes these for lambdas in constructors and destructors.
      {"_ZN10CsignatureC4Ev", true},
      {"_ZN10CsignatureD4Ev", true},
      {"_ZN10CdirectoryD4Ev", true},
      {"_ZN10CsignatureC6Ev", false},
      {"_ZN10CsignatureD3Ev", false},
      {"_ZN10CsignatureD6Ev", false},
      {"_ZN3foocviEv", true},
      {"_ZZ4mainENKUlvE_clEv", true},
      {"_Z1fILi1EEvv", true},
      {"_Z1fIXaz1xEEvv", true},
      {"_Z1fIXstiEEvv", true},
      {"_Z1fIXtiiEEvv", true},
      {"_Z1fIXcvi_EEEvv", true},
      {"_Z1fIXdtL_Z1aEdn1AEEvv", true},
      {"_Z1fIXonplEEvv", true},
      {"_Z1fIXtiEEvv", false},
      {"_ZGVZ4mainE1x", true},
      {"_ZGR1x", true},
      {"_ZGR1x_", false},
      {"_ZTIi", true},
      {"_ZN10Csignature10same_classEPS_", true},
      {"_ZN10Csignature10same_classEPS0_", false},
      // Forms that GCC 12 writes: ABI tags, ref-qualifiers, inheriting
      // constructors, thread_local wrappers and initialisers, decltype(auto),
      // discriminators of ten and more, comdat group names.
      {"_ZN3foo3barB5cxx11Ev", true},
      {"_ZN3foo3barB1aB2bbEv", true},
      {"_Z4readB5cxx11i", true},
      {"_ZN3FoocvNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEB5cxx11Ev", true},
      {"_ZNKR3foo3barEv", true},
      {"_ZNO3foo3barEv", true},
      {"_ZNVKO3foo3barEv", true},
      {"_Z1fM1AKFivRE", true},
      {"_Z1fM1AFivOE", true},
      {"_ZN1CCI11BEi", true},
      {"_ZN1CCI21BEOS0_", true},
      {"_ZN1CCI51BEi", true},
      {"_ZTH1x", true},
      {"_ZTW1x", true},
      {"_ZTWN2ns1xE", true},
      {"_Z1fDc", true},
      {"_Z2tfIiEDcT_", true},
      {"_ZZ4manyvE1x__10_", true},
      {"_ZZ4manyvE1x__123_", true},
      {"_ZN3fooC5Ev", true},
      {"_ZN3fooD5Ev", true},
      // Scopes of dependent names written as types, D-types as substitution
      // candidates, literal operators, members resolved by GCC.
      {"_Z1fIiEvPN1AIXsrSt7is_sameIT_iE5valueEE4typeES4_", true},
      {"_Z1fIJiEEvDpT_S1_", true},
      {"_ZN3fmt2v98literalsli2_aEPKcm", true},
      {"_Z1fI1AEvDTptfp_L_ZN1A1gEvEE", true},
      // Malformed new forms.
      {"_ZN3foo3barBEv", false},
      {"_ZN3foo3barB0Ev", false},
      {"_ZN3foo3barB5cxx1", false},
      {"_ZNRK3foo3barEv", false},
      {"_ZNRR3foo3barEv", false},
      {"_Z1fM1AFivRRE", false},
      {"_ZN1CCI1Ev", false},
      {"_ZN1CCI0Ev", false},
      {"_ZTW1xv", false},
      {"_ZZ4manyvE1x__9_", false},
      {"_ZZ4manyvE1x__10", false},
      {"_ZZ4manyvE1x__n12_", false},
      {"_Z1fDx", false},
      // Forms that stay outside the grammar.
      {"_Z3foov.part.0", false},
      {"_Z1fIiEvDTsrT_IiE1xE", false},
      {"_Z1fIiEvDTgsdlfp_E", false},
      {"_Z1fIiEvNDtfp_E1xE", false},
  };
  // One parser serves all rows, so a good name also has to parse right after a bad one.
  Csignature parser;
  for (const parse_caseT &c : cases) EXPECT_EQ(parser.signature(c.nameP) != NULL, c.parses) << c.nameP;
}

// A name without "_Z" is accepted as it is: a single mangled_name node covers it and has no
// structure below.
TEST(Signature, NameWithoutPrefixIsConsumedWholeWithoutChildren) {
  Csignature parser;
  ASSERT_TRUE(parser.signature("main"));
  const Csignature_node *childP = parser.m_nodeP->m_childP;
  ASSERT_TRUE(childP);
  EXPECT_EQ(childP->m_type, SIGNATURE_mangled_name);
  EXPECT_EQ(childP->m_siblingP, nullptr);
  EXPECT_EQ(childP->m_childP, nullptr);
  EXPECT_EQ(text_of(childP), "main");
}

TEST(Signature, EmptyNameGivesEmptyRoot) {
  Csignature parser;
  ASSERT_TRUE(parser.signature(""));
  EXPECT_EQ(parser.m_nodeP->m_type, SIGNATURE_root);
  EXPECT_EQ(text_of(parser.m_nodeP), "");
}

struct dictionary_caseT {
  const char *nameP;
  std::vector<std::string> entries;
};

TEST(Signature, DictionaryOrder) {
  // Inner types come before the types built on them, so Kc precedes PKc. Builtins, and a
  // function's own name unless it is a template, get no entry. In
  // "_ZN9Cvariable6locateEPciP7CentityS2_" the entries are 0 for 9Cvariable, 1 for Pc, 2 for
  // 7Centity and 3 for P7Centity, and the final S2_ adds nothing.
  const dictionary_caseT cases[] = {
      {"_ZN10Csignature9signatureEPKc", {"10Csignature", "Kc", "PKc"}},
      {"_ZN9Cvariable6locateEPciP7CentityS2_", {"9Cvariable", "Pc", "7Centity", "P7Centity"}},
      {"_ZN10Csignature10same_classEPS_", {"10Csignature", "PS_"}},
      {"_ZNSt6vectorIiSaIiEE9push_backERKi", {"St6vector", "SaIiE", "St6vectorIiSaIiEE", "Ki", "RKi"}},
      {"_ZStlsISt11char_traitsIcEERSt13basic_ostreamIcT_ES5_PKc",
       {"Stls", "St11char_traits", "St11char_traitsIcE", "St13basic_ostream", "T_", "St13basic_ostreamIcT_E",
        "RSt13basic_ostreamIcT_E", "Kc", "PKc"}},
      {"_ZTVN10__cxxabiv120__si_class_type_infoE", {"10__cxxabiv1", "N10__cxxabiv120__si_class_type_infoE"}},
      // The qualifier of the call operator is not part of the lambda's entry.
      {"_ZZ4mainENKUlvE_clEv", {"UlvE_"}},
      {"_ZTIi", {}},
      // A tag belongs to the name it follows; member qualifiers to no entry.
      {"_ZN3FooB3tag3barERKS_", {"3FooB3tag", "KS_", "RKS_"}},
      {"_ZNKR3Foo3getERKS_", {"3Foo", "KS_", "RKS_"}},
      {"_ZN1CCI21BEOS0_", {"1C", "1B", "OS0_"}},
      {"_Z2tfIiEDcT_", {"2tf", "T_"}},
      {"_ZTWN2ns1xE", {"2ns"}},
      {"_Z1fM1AKFivRE", {"1A", "FivRE", "M1AKFivRE"}},
      // Pack expansions and decltypes are candidates, as all types but builtins.
      {"_Z1fIJiEEvDpT_S1_", {"1f", "T_", "DpT_"}},
      {"_Z1fIiEDTcl1gfp_EET_", {"1f", "DTcl1gfp_EE", "T_"}},
      // The scope of a dependent name counts as a type.
      {"_Z1fIiEvPN1AIXsrSt7is_sameIT_iE5valueEE4typeES4_",
       {"1f", "1A", "St7is_same", "T_", "St7is_sameIT_iE", "1AIXsrSt7is_sameIT_iE5valueEE",
        "N1AIXsrSt7is_sameIT_iE5valueEE4typeE", "PN1AIXsrSt7is_sameIT_iE5valueEE4typeE"}},
  };
  Csignature parser;
  for (const dictionary_caseT &c : cases) {
    ASSERT_TRUE(parser.signature(c.nameP)) << c.nameP;
    EXPECT_EQ(dictionary_of(parser), c.entries) << c.nameP;
  }
}

struct substitution_caseT {
  const char *nameP;
  // Counts from 0 for "S_". With a digit the index is one higher, so "S2_" is 3 and "S5_" is 6.
  int64_t index;
  const char *targetP;
};

TEST(Signature, SubstitutionStandsForItsEntry) {
  // In "_ZNSaIcEC1ERKS_" the abbreviation Sa is no entry of its own, but with its arguments it
  // becomes entry 0.
  const substitution_caseT cases[] = {
      {"_ZN9Cvariable6locateEPciP7CentityS2_", 3, "P7Centity"},
      {"_ZN10Csignature10same_classEPS_", 0, "10Csignature"},
      {"_ZStlsISt11char_traitsIcEERSt13basic_ostreamIcT_ES5_PKc", 6, "RSt13basic_ostreamIcT_E"},
      {"_ZNSaIcEC1ERKS_", 0, "SaIcE"},
      {"_ZNK3foo3barERKS_", 0, "3foo"},
  };
  Csignature parser;
  for (const substitution_caseT &c : cases) {
    ASSERT_TRUE(parser.signature(c.nameP)) << c.nameP;
    // The last substitution with a target.
    const Csignature_node *lastP = NULL;
    // The order of the walk does not matter, because the start positions decide which substitution
    // comes last.
    std::vector<const Csignature_node *> stack = {parser.m_nodeP};
    while (!stack.empty()) {
      const Csignature_node *nodeP = stack.back();
      stack.pop_back();
      if (nodeP->m_type == SIGNATURE_substitution) {
        // A standard abbreviation has no child and is passed over.
        if (nodeP->m_childP && (!lastP || nodeP->m_startP > lastP->m_startP)) lastP = nodeP;
        continue;
      }
      for (const Csignature_node *childP = nodeP->m_childP; childP; childP = childP->m_siblingP)
        stack.push_back(childP);
    }
    ASSERT_TRUE(lastP) << c.nameP;
    EXPECT_EQ(lastP->m_value, c.index) << c.nameP;
    EXPECT_EQ(text_of(lastP->m_childP), c.targetP) << c.nameP;
  }
}

// Abbreviations such as Ss have a fixed meaning and do not refer to the dictionary. The index -1
// and the missing child tell them from the others.
TEST(Signature, StandardAbbreviationHasNoTarget) {
  Csignature parser;
  ASSERT_TRUE(parser.signature("_Z1fSs"));
  const Csignature_node *nodeP = find_node(parser.m_nodeP, SIGNATURE_substitution);
  ASSERT_TRUE(nodeP);
  EXPECT_EQ(nodeP->m_value, -1);
  EXPECT_EQ(nodeP->m_childP, nullptr);
  EXPECT_EQ(text_of(nodeP), "Ss");
}

TEST(Signature, ConversionOperatorHoldsItsType) {
  Csignature parser;
  ASSERT_TRUE(parser.signature("_ZN3foocviEv"));
  const Csignature_node *nodeP = find_node(parser.m_nodeP, SIGNATURE_operator_name);
  ASSERT_TRUE(nodeP);
  // The value -2 tells a conversion from the vendor operator in NodeValues, which has -1. The
  // target type is the child, as "cv" has no row in the operator table.
  EXPECT_EQ(nodeP->m_value, -2);
  ASSERT_TRUE(nodeP->m_childP);
  EXPECT_EQ(nodeP->m_childP->m_type, SIGNATURE_type);
  EXPECT_EQ(text_of(nodeP->m_childP), "i");
}

// A builtin type is a leaf: its letter is the covered text, and no node lies below it.
TEST(Signature, TypeinfoOfBuiltinHasChildlessType) {
  Csignature parser;
  ASSERT_TRUE(parser.signature("_ZTIi"));
  const Csignature_node *nodeP = find_node(parser.m_nodeP, SIGNATURE_type);
  ASSERT_TRUE(nodeP);
  EXPECT_EQ(text_of(nodeP), "i");
  EXPECT_EQ(nodeP->m_childP, nullptr);
}

struct value_caseT {
  const char *nameP;
  signature_typeE type;
  int64_t value;
};

TEST(Signature, NodeValues) {
  // Template parameters count like substitutions: "T_" is 0, "T0_" is 1 and "T9_" is 10. The
  // compact number "0_" is likewise 1. In "n8" the n is a minus sign, which gives -8.
  const value_caseT cases[] = {
      {"_Z1fIiEvT_", SIGNATURE_template_param, 0},
      {"_Z1fIiiEvT0_", SIGNATURE_template_param, 1},
      {"_Z1fIiiiiiiiiiiiEvT9_", SIGNATURE_template_param, 10},
      {"_ZTC3foo0_3bar", SIGNATURE_compact_number, 1},
      {"_ZN3fooplEi", SIGNATURE_operator_name, 40},
      {"_ZN3foov33ABCEi", SIGNATURE_operator_name, -1},
      {"_ZThn8_N3foo3barEv", SIGNATURE_number, -8},
  };
  Csignature parser;
  for (const value_caseT &c : cases) {
    ASSERT_TRUE(parser.signature(c.nameP)) << c.nameP;
    // Takes the first node of the type, so for the thunk it is the offset and not the length in
    // "3foo".
    const Csignature_node *nodeP = find_node(parser.m_nodeP, c.type);
    ASSERT_TRUE(nodeP) << c.nameP;
    EXPECT_EQ(nodeP->m_value, c.value) << c.nameP;
  }
}

TEST(Signature, OperatorTableIsSortedAndEveryCodeIsFound) {
  int rows = 0;
  // The table ends with a row whose code is null.
  for (const operatorT *rowP = operators; rowP->codeP; ++rowP, ++rows) {
    // Compares addresses: the lookup has to return the row itself, not one that looks the same.
    EXPECT_EQ(Csignature::lookup_operator(rowP->codeP[0], rowP->codeP[1]), rowP) << rowP->codeP;
    // The stored length must be kept in step with the name when a row is changed.
    EXPECT_EQ(rowP->lth, (int)strlen(rowP->nameP)) << rowP->codeP;
    if (rows > 0) {
      // Strictly rising codes also rule out duplicates.
      EXPECT_LT(strcmp(rowP[-1].codeP, rowP->codeP), 0) << rowP->codeP;
    }
  }
  EXPECT_EQ(rows, 52);
  // A conversion is followed by a type instead of having a fixed name, so it is not in the table.
  EXPECT_EQ(Csignature::lookup_operator('c', 'v'), nullptr);
  EXPECT_EQ(Csignature::lookup_operator('z', 'z'), nullptr);
  // The second character is the terminator when a name breaks off in the middle of a code.
  EXPECT_EQ(Csignature::lookup_operator('a', '\0'), nullptr);
  // The conditional operator takes three operands.
  EXPECT_EQ(Csignature::lookup_operator('q', 'u')->args, 3);
}

struct is_function_caseT {
  const char *nameP;
  int expected;
};

TEST(Signature, IsFunction) {
  // Thunks and the thread_local wrappers and initialisers count as functions, while tables,
  // typeinfo, guard variables and local variables do not. A local variable stays data even though
  // its name contains the encoding of a function. A plain name like "main" says nothing about its
  // kind and gives 0, as does a name that fails to parse.
  const is_function_caseT cases[] = {
      {"_ZN10Csignature9signatureEPKc", 1},
      {"_Znwm", 1},
      {"_ZZN10Csignature4failEvE19__PRETTY_FUNCTION__", 0},
      {"_ZTV9Cfunction", 0},
      {"_ZTIi", 0},
      {"_ZThn8_N3foo3barEv", 1},
      {"main", 0},
      {"_ZZ4mainENKUlvE_clEv", 1},
      {"_ZSt4cout", 0},
      {"_ZGVZ4mainE1x", 0},
      {"_Z3fooi.isra.0", 0},
      {"_ZTW3etl", 1},
      {"_ZTHN2ns3etlE", 1},
      {"_ZNKR3Foo3getEv", 1},
      {"_ZNK3Foo4nameB5cxx11Ev", 1},
      {"_ZN3Foo1xB3tagE", 0},
      {"_ZZ4manyvE1x__10_", 0},
  };
  Csignature parser;
  for (const is_function_caseT &c : cases) EXPECT_EQ(parser.is_function(c.nameP), c.expected) << c.nameP;
}

// A plain name is answered without a new parse, so the views still belong to the name before it.
// The class name comes back in mangled form, with its own "_ZN" and "E".
TEST(Signature, IsFunctionOfPlainNameKeepsThePreviousParse) {
  Csignature parser;
  ASSERT_TRUE(parser.signature("_ZN2ns3fooEv"));
  EXPECT_EQ(parser.is_function("main"), 0);
  ASSERT_TRUE(parser.get_classname());
  EXPECT_STREQ(parser.get_classname(), "_ZN2nsE");
}

// A function of many parameters needs more nodes than the first pool holds.
TEST(Signature, RetryPastFirstPoolGivesTheSameTree) {
  std::string name = "_ZN2ns4manyE";
  // Each "PKc" is spelled out in full, so every parameter needs nodes of its own.
  for (int i = 0; i < 200; ++i) name += "PKc";
  Csignature parser;
  ASSERT_TRUE(parser.signature(name.c_str()));
  EXPECT_GT(parser.m_nodes_max, 256);
  EXPECT_GT(nodes_used(parser), 256);
  std::string first = tree_of(parser);
  std::vector<std::string> first_dictionary = dictionary_of(parser);
  // The grown pool is kept: neither the short name that follows nor the second long parse changes
  // its size.
  int max = parser.m_nodes_max;
  ASSERT_TRUE(parser.signature("_Z1fv"));
  ASSERT_TRUE(parser.signature(name.c_str()));
  EXPECT_EQ(parser.m_nodes_max, max);
  EXPECT_EQ(tree_of(parser), first);
  EXPECT_EQ(dictionary_of(parser), first_dictionary);
  // One entry for 2ns, plus Kc and PKc for each of the 200 parameters: 1 + 2 * 200 = 401. Equal
  // types that are written out again are not merged.
  EXPECT_EQ(first_dictionary.size(), 401u);
}

TEST(Signature, FailedParseBetweenTwoGoodOnesLeavesNoTrace) {
  const char *goodP = "_ZN9Cvariable6locateEPciP7CentityS2_";
  // A parser that has seen nothing else provides the tree and texts that the used one must
  // reproduce.
  Csignature fresh;
  ASSERT_TRUE(fresh.signature(goodP));
  std::string tree = tree_of(fresh);
  std::string function = fresh.get_function();

  Csignature parser;
  ASSERT_TRUE(parser.signature("_ZN10Csignature9signatureEPKc"));
  // Asks for a view before the failure, so a text kept from this parse would show up below.
  ASSERT_TRUE(parser.get_classname());
  // Fails only at its very end, after nodes and entries have been made: 3foo, the template bar,
  // KS_ and RKS_ are entries 0 to 3, and S3_ asks for entry 4.
  EXPECT_EQ(parser.signature("_ZN3foo3barIiEEvRKS_S0_S1_S2_S3_"), nullptr);
  EXPECT_EQ(parser.get_classname(), nullptr);
  EXPECT_EQ(parser.get_template(), nullptr);
  EXPECT_EQ(parser.get_function(), nullptr);
  ASSERT_TRUE(parser.signature(goodP));
  EXPECT_EQ(tree_of(parser), tree);
  EXPECT_EQ(dictionary_of(parser), dictionary_of(fresh));
  EXPECT_STREQ(parser.get_function(), function.c_str());
  EXPECT_STREQ(parser.get_classname(), "_ZN9CvariableE");
}

TEST(Signature, ViewsBeforeAnyParseAreAbsent) {
  Csignature parser;
  EXPECT_EQ(parser.get_classname(), nullptr);
  EXPECT_EQ(parser.get_template(), nullptr);
  EXPECT_EQ(parser.get_function(), nullptr);
}

std::string repeated(const char *partP, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += partP;
  return text;
}

// Hostile input fails cleanly, at once, and the parser serves the next name.
TEST(Signature, HostileInputFailsCleanly) {
  // The rows press on different limits. Long runs of P, N, X or F nest one level per letter.
  // Twenty nines do not fit in 64 bits, and neither do fourteen Z's as base-36 digits. Names
  // padded by SIGNATURE_max_name letters exceed the cap on length by their other characters.
  std::vector<std::string> names = {
      "_Z1f" + std::string(1 << 20, 'P') + "i",
      "_Z1f" + std::string(100000, 'P') + "i",
      "_Z1f" + std::string(50000, 'P') + "i",
      "_Z99999999999999999999i",
      "_Z1fS" + std::string(14, 'Z') + "_",
      "_Z1fS" + std::string(14, 'Z'),
      "_Z1fIiEvT99999999999999999999_",
      "_ZTC3foo99999999999999999999_3bar",
      "_Z1fA99999999999999999999_i",
      "_ZN" + std::string(30000, 'N') + "3fooE",
      "_ZN" + std::string(SIGNATURE_max_name, 'K') + "3fooE",
      "_Z1fIXcl" + std::string(20000, 'X') + "EEvv",
      "_Z3foo" + std::string(1, '\xff'),
      "_Z1f" + std::string(60000, 'F') + "v",
      "_ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ",
      // The new forms nest and count as deep as any other.
      "_ZN1C" + repeated("CI1N1C", 10000) + "Ev",
      "_Z1f" + repeated("M1AFvR", 10000) + "E",
      "_Z1f" + repeated("N1AB1t", 10000),
      "_ZZ4manyvE1x__99999999999999999999_",
      "_ZTW" + std::string(SIGNATURE_max_name, 'N') + "1xE",
  };
  // Shared by all rows, so whatever a failed parse left behind would meet the next name.
  Csignature parser;
  for (const std::string &name : names) {
    // Only the first 40 characters go into the message, since a name can have a million.
    EXPECT_EQ(parser.signature(name.c_str()), nullptr) << name.substr(0, 40);
    EXPECT_EQ(parser.get_classname(), nullptr);
    EXPECT_EQ(parser.is_function(name.c_str()), 0);
  }
  ASSERT_TRUE(parser.signature("_ZN2ns3fooEv"));
  EXPECT_STREQ(parser.get_classname(), "_ZN2nsE");
}

// Tags do not nest: a long run of them stays within every bound.
TEST(Signature, LongRunOfTagsParses) {
  Csignature parser;
  // As many tags as in the failing row of "N1AB1t", but each one follows the last instead of lying
  // inside it.
  std::string name = "_ZN3foo3bar" + repeated("B1a", 10000) + "Ev";
  ASSERT_TRUE(parser.signature(name.c_str()));
  EXPECT_STREQ(parser.get_classname(), "_ZN3fooE");
}

TEST(Signature, NestingBelowTheLimitParses) {
  // 300 pointers are 300 types inside one another, far fewer than the runs that must fail.
  std::string name = "_Z1f" + std::string(300, 'P') + "i";
  Csignature parser;
  EXPECT_TRUE(parser.signature(name.c_str()));
  std::string components = "_ZN";
  // The same number of components in one nested name, where each longer prefix contains the one
  // before it.
  for (int i = 0; i < 300; ++i) components += "1a";
  components += "E";
  EXPECT_TRUE(parser.signature(components.c_str()));
}

TEST(Signature, LongestNameWithinTheCapParses) {
  // "_Z" and a length of five digits take up seven characters, and the announced letters fill the
  // rest up to the cap.
  std::string name = "_Z" + std::to_string(SIGNATURE_max_name - 7) + "x";
  name += std::string(SIGNATURE_max_name - name.size(), 'x');
  // Also fails if the cap changes so that the length no longer has five digits, in which case the
  // 7 above must change.
  ASSERT_EQ(name.size(), SIGNATURE_max_name);
  Csignature parser;
  EXPECT_TRUE(parser.signature(name.c_str()));
  // By the grammar the extra x would be a parameter of type long long, so only the cap can reject
  // this name.
  name += "x";
  EXPECT_FALSE(parser.signature(name.c_str()));
}

}  // namespace
