// The text views of a parse: class, template key and enclosing function,
// their caching, the written-out substitutions and the bound on their size.
#include "signature.h"

#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>

#include <ctype.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

const char *const none = NULL;
const char *const same = "=";  // the function view is the name itself

struct view_caseT {
  const char *nameP;
  const char *classnameP;
  const char *templateP;
  const char *functionP;
};

void expect_view(const char *gotP, const char *expectedP, const char *nameP, const char *viewP) {
  if (expectedP == same) expectedP = nameP;
  if (!expectedP)
    EXPECT_EQ(gotP, nullptr) << viewP << " of " << nameP << " is " << gotP;
  else if (!gotP)
    ADD_FAILURE() << viewP << " of " << nameP << " is absent";
  else
    EXPECT_STREQ(gotP, expectedP) << viewP << " of " << nameP;
}

void expect_views(const view_caseT *casesP, size_t count) {
  Csignature parser;
  for (size_t i = 0; i < count; ++i) {
    const view_caseT &c = casesP[i];
    ASSERT_TRUE(parser.signature(c.nameP)) << c.nameP;
    expect_view(parser.get_classname(), c.classnameP, c.nameP, "class view");
    expect_view(parser.get_template(), c.templateP, c.nameP, "template view");
    expect_view(parser.get_function(), c.functionP, c.nameP, "function view");
  }
}

TEST(SignatureBuffer, Views) {
  const view_caseT cases[] = {
      {"_ZN10Csignature9signatureEPKc", "_ZN10CsignatureE", none, same},
      {"_ZN10CsignatureC1Ev", "_ZN10CsignatureE", none, same},
      {"_ZNK10Cdirectory4typeEv", "_ZN10CdirectoryE", none, same},
      {"_ZN9Cvariable6locateEPciP7CentityS2_", "_ZN9CvariableE", none, "_ZN9Cvariable6locateEPciP7CentityP7Centity"},
      {"_Z13parse_commandPcPS_", none, none, "_Z13parse_commandPcPPc"},
      {"_Z8xmalloc2jPKci", none, none, same},
      {"main", none, none, "main"},
      {"_ZSt4cout", none, none, same},
      {"_ZN2ns3fooEv", "_ZN2nsE", none, same},
      {"_ZZN10Csignature4failEvE19__PRETTY_FUNCTION__", "_ZN10CsignatureE", none, "_ZN10Csignature4failEv"},
      {"_ZZ10load_uint8PPcPhE19__PRETTY_FUNCTION__", none, none, "_Z10load_uint8PPcPh"},
      {"_ZTV9Cfunction", "_ZN9CfunctionE", none, none},
      {"_ZTI9Cfunction", "_ZN9CfunctionE", none, none},
      {"_ZTS9Cfunction", "_ZN9CfunctionE", none, none},
      {"_ZTVN10__cxxabiv120__si_class_type_infoE", "_ZN10__cxxabiv120__si_class_type_infoE", none, none},
      {"_ZTIi", none, none, none},
      {"_ZTIPKc", none, none, none},
      {"_ZTISt9exception", none, none, none},
      {"_ZTC3foo0_3bar", "_ZN3barE", none, none},
      {"_ZThn8_N3foo3barEv", "_ZN3foo3barE", none, none},
      {"_ZThn8_NK3foo3barEv", "_ZN3foo3barE", none, none},
      {"_ZGVZ4mainE1x", none, none, none},
      {"_ZTIZ4mainEUliE_", none, none, none},
      {"_ZTVZN3foo3barEvE5Local", none, none, none},
      {"_ZN3foo3barIiEEvT_", "_ZN3fooE", "_ZN3foo3barIEEv2T0", same},
      {"_ZN3foo3barIdEEvT_", "_ZN3fooE", "_ZN3foo3barIEEv2T0", same},
      {"_ZN3foo3barIiiEEvT_T0_", "_ZN3fooE", "_ZN3foo3barIEEv2T02T1", same},
      {"_ZN3foo3barIiEEvRKS_", "_ZN3fooE", "_ZN3foo3barIEEvRK3foo", "_ZN3foo3barIiEEvRK3foo"},
      {"_ZN3foo3barIiEEvRK3vecIT_E", "_ZN3fooE", "_ZN3foo3barIEEvRK3vec", same},
      {"_ZNK3foo3barIiEEvv", "_ZN3fooE", "_ZNK3foo3barIEEvv", same},
      {"_ZN3foo3barIiE3bazIdEEvT_", "_ZN3foo3barIiEE", "_ZN3foo3bar3bazIEEv2T0", same},
      {"_ZN3fooIiE3barEv", "_ZN3fooIiEE", none, same},
      {"_Z3fooIiEvT_", none, none, same},
      {"_ZNSt6vectorIiSaIiEE9push_backERKi", "_ZNSt6vectorIiSaIiEEE", none, same},
      {"_Z1fIiiiiiiiiiiiEvT9_", none, none, same},
      {"", none, none, ""},
  };
  expect_views(cases, sizeof cases / sizeof cases[0]);
}

// The function view of a local name is the enclosing function's own label,
// substitutions and all, so the local static is placed under that function.
TEST(SignatureBuffer, FunctionViewOfLocalNameIsTheFunctionsOwnLabel) {
  const view_caseT cases[] = {
      {"_ZZ15process_commandiPPcPKS_E9compilePP", none, none, "_Z15process_commandiPPcPKS_"},
      {"_ZZN6Cdwarf10load_blockEPPcS1_iiE19__PRETTY_FUNCTION__", "_ZN6CdwarfE", none,
       "_ZN6Cdwarf10load_blockEPPcS1_ii"},
      {"_ZZNK3foo3barERKS_E1x", "_ZN3fooE", none, "_ZNK3foo3barERKS_"},
      {"_ZZ4mainENKUlvE_clEv", none, none, "_Z4main"},
      {"_ZZ4mainE1x_0", none, none, "_Z4main"},
  };
  expect_views(cases, sizeof cases / sizeof cases[0]);
}

// Qualifiers inside template arguments are part of the class; only the
// member function's own stay out. Distinct classes never merge.
TEST(SignatureBuffer, QualifiersInTemplateArgumentsArePartOfTheClass) {
  const view_caseT cases[] = {
      {"_ZNSt6vectorIPKcSaIS1_EE9push_backEOS1_", "_ZNSt6vectorIPKcSaIPKcEEE", none,
       "_ZNSt6vectorIPKcSaIPKcEE9push_backEOPKc"},
      {"_ZN3fooIPKcE3barEv", "_ZN3fooIPKcEE", none, same},
      {"_ZN3fooIPcE3barEv", "_ZN3fooIPcEE", none, same},
      {"_ZNK3fooIVKiE3barEv", "_ZN3fooIVKiEE", none, same},
      {"_ZN1AIXadL_ZNK3foo3barEvEEE1fEv", "_ZN1AIXadL_ZNK3foo3barEvEEEE", none, same},
  };
  expect_views(cases, sizeof cases / sizeof cases[0]);
}

// Substitutions are written for the context where they stand: an entry read
// as a prefix and used as a type, or the other way round.
TEST(SignatureBuffer, SubstitutionsExpandForTheirContext) {
  const view_caseT cases[] = {
      {"_ZNK3foo3barERKS_", "_ZN3fooE", none, "_ZNK3foo3barERK3foo"},
      {"_ZNSaIcEC1ERKS_", "_ZNSaIcEE", none, "_ZNSaIcEC1ERKSaIcE"},
      {"_ZN2ns3foo3barERKS0_", "_ZN2ns3fooE", none, "_ZN2ns3foo3barERKN2ns3fooE"},
      {"_Z1fN2ns3fooENS0_3barE", none, none, "_Z1fN2ns3fooEN2ns3foo3barE"},
      {"_ZN2ns3fooIiE3barES0_IdE", "_ZN2ns3fooIiEE", none, "_ZN2ns3fooIiE3barEN2ns3fooIdEE"},
      {"_ZN2ns3fooIiE3barES1_", "_ZN2ns3fooIiEE", none, "_ZN2ns3fooIiE3barEN2ns3fooIiEE"},
      {"_ZN2ns1fES_NS_1AE", "_ZN2nsE", none, "_ZN2ns1fE2nsN2ns1AE"},
      {"_ZNSt3foo1fEv", "_ZNSt3fooE", none, same},
      {"_Z1fN2ns3fooINS_1AEEENS1_1BE", none, none, "_Z1fN2ns3fooIN2ns1AEEEN2ns1A1BE"},
      {"_Z1fN2ns3fooINS_1AEEENS_3barE", none, none, "_Z1fN2ns3fooIN2ns1AEEEN2ns3barE"},
      {"_Z1fN2ns3fooES0_IiE", none, none, "_Z1fN2ns3fooEN2ns3fooIiEE"},
  };
  expect_views(cases, sizeof cases / sizeof cases[0]);
}

std::string demangled(const char *nameP) {
  char *textP = cplus_demangle(nameP, DMGL_PARAMS | DMGL_ANSI);
  std::string text = textP ? textP : "(none)";
  free(textP);
  return text;
}

// Writing out every substitution keeps the entity: the function view of an
// ordinary name demangles to the name's own text.
TEST(SignatureBuffer, WrittenOutNamesDemangleToTheSameEntity) {
  const char *const names[] = {
      "_ZN9Cvariable6locateEPciP7CentityS2_",
      "_ZNSt6vectorIPKcSaIS1_EE9push_backEOS1_",
      "_ZNSaIcEC1ERKS_",
      "_ZN2ns3foo3barERKS0_",
      "_Z1fN2ns3fooENS0_3barE",
      "_ZN2ns3fooIiE3barES0_IdE",
      "_ZN2ns3fooIiE3barES1_",
      "_ZStlsISt11char_traitsIcEERSt13basic_ostreamIcT_ES5_PKc",
      "_ZNSt8_Rb_treeISsSt4pairIKSsiESt10_Select1stIS2_ESt4lessISsESaIS2_EE8_M_eraseEPSt13_Rb_tree_nodeIS2_E",
      "_ZNKSt8__detail20_Prime_rehash_policy14_M_need_rehashEmmm",
      "_Z1fN2ns3fooINS_1AEEENS1_1BE",
      "_ZN2ns3fooIiE3barES0_IdENS2_3bazE",
      "_Z1fN2ns3fooES0_IiE",
      // Substitutions after the new forms count as the demangler counts.
      "_ZN3FooB3tag3barERKS_",
      "_ZNKR3Foo3getERKS_",
      "_ZN1CCI21BEOS0_",
      "_ZN2ns1CIiECI2NS_1BIiEEEOS3_",
      "_Z1fIJiEEvDpT_S1_",
      "_Z1fIiEvPN1AIXsrSt7is_sameIT_iE5valueEE4typeES3_",
      "_Z1fIiEvPN1AIXsrSt7is_sameIT_iE5valueEE4typeES4_",
      "_ZNSt6chrono13duration_castINS_8durationIlSt5ratioILl1ELl1000000000000000000EEEEjS3_EENSt9enable_ifIXsrNS_13__"
      "is_durationIT_EE5valueES7_E4typeERKNS1_IT0_T1_EE",
      "_ZN3fmt2v96detail10to_pointerIcEEPT_NSt11conditionalIXsrSt7is_sameIS3_cE5valueENS0_8appenderESt20back_insert_"
      "iteratorINS1_6bufferIS3_EEEE4typeEm",
  };
  Csignature parser;
  for (const char *nameP : names) {
    ASSERT_TRUE(parser.signature(nameP)) << nameP;
    const char *functionP = parser.get_function();
    ASSERT_TRUE(functionP) << nameP;
    EXPECT_EQ(demangled(functionP), demangled(nameP)) << nameP << " written " << functionP;
  }
}

// The mangled names in the assembler text that g++ writes for a source of
// many forms.
std::set<std::string> fixture_names() {
  std::ifstream in(std::string(QEL_FIXTURES) + "/signature/names.s");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  for (size_t at = text.find("_Z"); at != std::string::npos; at = text.find("_Z", at)) {
    size_t end = at + 2;
    while (end < text.size() && (isalnum((unsigned char)text[end]) || text[end] == '_')) ++end;
    if (end > at + 2) names.insert(text.substr(at, end - at));
    at = end;
  }
  return names;
}

// Whether text names an entity local to the function: the demangler writes
// the enclosing function there without the return type of a template.
bool encloses(const std::string &function_text, const std::string &text) {
  int depth = 0;
  for (size_t at = 0; at <= function_text.size(); ++at) {
    if (at == 0 || (depth == 0 && function_text[at - 1] == ' ')) {
      if (text.rfind(function_text.substr(at) + "::", 0) == 0) return true;
    }
    if (at == function_text.size()) break;
    char c = function_text[at];
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
  }
  return false;
}

// Every name of real compiler output parses, comdat group names and ABI
// tags among them; the written-out views demangle, and a local name's
// function view is the function whose text begins the name's own.
TEST(SignatureBuffer, NamesOfCompilerOutput) {
  std::set<std::string> names = fixture_names();
  ASSERT_GT(names.size(), 50u);
  Csignature parser;
  for (const std::string &name : names) {
    const char *nameP = name.c_str();
    ASSERT_TRUE(parser.signature(nameP)) << nameP;
    if (const char *classnameP = parser.get_classname()) {
      EXPECT_NE(demangled(classnameP), "(none)") << nameP;
    }
    const char *functionP = parser.get_function();
    if (!functionP) continue;
    if (strncmp(nameP, "_ZZ", 3) == 0)
      EXPECT_TRUE(encloses(demangled(functionP), demangled(nameP))) << nameP << " in " << functionP;
    else
      EXPECT_EQ(demangled(functionP), demangled(nameP)) << nameP << " written " << functionP;
  }
}

// The forms GCC 12 writes beyond the grammar of old: plain, inside template
// arguments, referred to by substitutions, as the prefix of a later name. The
// tags of an entity's own name stay out of its class and template views; the
// tags of a class are part of it.
TEST(SignatureBuffer, ViewsOfNewForms) {
  const view_caseT cases[] = {
      // ABI tags.
      {"_ZNK3Foo4nameB5cxx11Ev", "_ZN3FooE", none, same},
      {"_ZN3Foo3barB1aB2bbEv", "_ZN3FooE", none, same},
      {"_Z4readB5cxx11i", none, none, same},
      {"_ZN3FoocvNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEB5cxx11Ev", "_ZN3FooE", none, same},
      {"_ZN3FooB3tagC2Ev", "_ZN3FooB3tagE", none, same},
      {"_ZN2ns3FooB3tag3barERKS0_", "_ZN2ns3FooB3tagE", none, "_ZN2ns3FooB3tag3barERKN2ns3FooB3tagE"},
      {"_ZN3FooB3tag3barERKS_", "_ZN3FooB3tagE", none, "_ZN3FooB3tag3barERK3FooB3tag"},
      {"_ZN1AIN3FooB3tagEE1fEv", "_ZN1AIN3FooB3tagEEE", none, same},
      {"_ZN3foo3barB5cxx11IiEEvT_", "_ZN3fooE", "_ZN3foo3barIEEv2T0", same},
      {"_ZN3fooB1t3barB5cxx11IiEEvT_", "_ZN3fooB1tE", "_ZN3fooB1t3barIEEv2T0", same},
      {"_ZZNK3Foo4nameB5cxx11EvE1x", "_ZN3FooE", none, "_ZNK3Foo4nameB5cxx11Ev"},
      {"_ZTVN2ns3FooB3tagE", "_ZN2ns3FooB3tagE", none, none},
      {"_ZTV3FooB3tag", "_ZN3FooB3tagE", none, none},
      {"_ZThn8_N3Foo4nameB5cxx11Ev", "_ZN3Foo4nameE", none, none},
      {"_ZN3Foo1xB3tagE", "_ZN3FooE", none, same},
      {"_ZN1AIXadL_ZN3Foo4nameB5cxx11EvEEE1fEv", "_ZN1AIXadL_ZN3Foo4nameB5cxx11EvEEEE", none, same},
      // Ref-qualifiers.
      {"_ZNKR3Foo3getEv", "_ZN3FooE", none, same},
      {"_ZNO3Foo4takeEv", "_ZN3FooE", none, same},
      {"_ZNKR3Foo3getERKS_", "_ZN3FooE", none, "_ZNKR3Foo3getERK3Foo"},
      {"_ZNKR3foo3barIiEEvv", "_ZN3fooE", "_ZNKR3foo3barIEEvv", same},
      {"_ZN1AIM3FooKFivREE1fEv", "_ZN1AIM3FooKFivREEE", none, same},
      {"_ZN3Foo3setEM1AKFivRE", "_ZN3FooE", none, same},
      // Inheriting constructors.
      {"_ZN1CCI11BEi", "_ZN1CE", none, same},
      {"_ZN1CCI21BEOS0_", "_ZN1CE", none, "_ZN1CCI21BEO1B"},
      {"_ZN2ns1CIiECI2NS_1BIiEEEOS3_", "_ZN2ns1CIiEE", none, "_ZN2ns1CIiECI2N2ns1BIiEEEON2ns1BIiEE"},
      // Wrapper and initialisation functions of thread_local objects: the
      // class view of the variable they wrap.
      {"_ZTW3etl", none, none, none},
      {"_ZTH3etl", none, none, none},
      {"_ZTWN2ns5innerE", "_ZN2nsE", none, none},
      {"_ZTHN2ns3etlE", "_ZN2nsE", none, none},
      {"_ZTWN2ns1AIiE1xE", "_ZN2ns1AIiEE", none, none},
      // decltype(auto).
      {"_Z2tfIiEDcT_", none, none, same},
      {"_ZN2ns2tfIiEEDcT_", "_ZN2nsE", "_ZN2ns2tfIEEDc2T0", same},
      {"_ZN1AIFDcvEE1fEv", "_ZN1AIFDcvEEE", none, same},
      // std::nullptr_t.
      {"_Z4takeDn", none, none, same},
      {"_ZN3Box4takeEDn", "_ZN3BoxE", none, same},
      // Discriminators of ten and more.
      {"_ZZ4manyvE1x__10_", none, none, "_Z4manyv"},
      {"_ZZN3Foo4manyEvE1x__11_", "_ZN3FooE", none, "_ZN3Foo4manyEv"},
      // Constructor and destructor forms of lambdas and comdat groups.
      {"_ZZN1AC4EvENKUlvE_clEv", "_ZN1AE", none, "_ZN1AC4Ev"},
      {"_ZN1AD5Ev", "_ZN1AE", none, same},
      // Class templates outside any nested name keep their arguments.
      {"_ZTI11mock_bufferIcE", "_ZN11mock_bufferIcEE", none, none},
      {"_ZTISt6vectorIiSaIiEE", none, none, none},
  };
  expect_views(cases, sizeof cases / sizeof cases[0]);
}

// A class view of a standard abbreviation alone would be no mangled name.
TEST(SignatureBuffer, LoneStandardAbbreviationClassIsWrittenOut) {
  const view_caseT cases[] = {
      {"_ZNKSi6gcountEv", "_ZNSt13basic_istreamIcSt11char_traitsIcEEE", none, same},
      {"_ZNSo5flushEv", "_ZNSt13basic_ostreamIcSt11char_traitsIcEEE", none, same},
      {"_ZNSdD0Ev", "_ZNSt14basic_iostreamIcSt11char_traitsIcEEE", none, same},
      {"_ZNKSs4sizeEv", "_ZNSt12basic_stringIcSt11char_traitsIcESaIcEEE", none, same},
      {"_ZNSs4_Rep10_M_destroyERKSaIcE", "_ZNSs4_RepE", none, same},
      {"_ZNSaIcED1Ev", "_ZNSaIcEE", none, same},
  };
  expect_views(cases, sizeof cases / sizeof cases[0]);
  Csignature parser;
  for (const view_caseT &c : cases) {
    ASSERT_TRUE(parser.signature(c.nameP));
    EXPECT_NE(demangled(parser.get_classname()), "(none)") << c.nameP;
  }
}

TEST(SignatureBuffer, ViewIsCachedUntilTheNextParse) {
  Csignature parser;
  ASSERT_TRUE(parser.signature("_ZN3foo3barEv"));
  char *firstP = parser.get_classname();
  ASSERT_TRUE(firstP);
  EXPECT_EQ(parser.get_classname(), firstP);
  EXPECT_EQ(parser.m_classname.m_lth, 9);
  EXPECT_EQ(parser.get_template(), nullptr);
  EXPECT_EQ(parser.m_template.m_lth, -2);
  EXPECT_EQ(parser.get_template(), nullptr);
  ASSERT_TRUE(parser.signature("_ZN3baz3quxEv"));
  EXPECT_EQ(parser.m_classname.m_lth, -1);
  EXPECT_STREQ(parser.get_classname(), "_ZN3bazE");
}

TEST(SignatureBuffer, BufferStartsAt128BytesAndDoubles) {
  Csignature parser;
  ASSERT_TRUE(parser.signature("_ZN3foo3barEv"));
  ASSERT_TRUE(parser.get_classname());
  EXPECT_EQ(parser.m_classname.m_max, 128);
  std::string name = "_ZN" + std::to_string(200) + std::string(200, 'a') + "3barEv";
  ASSERT_TRUE(parser.signature(name.c_str()));
  ASSERT_TRUE(parser.get_classname());
  EXPECT_EQ(parser.m_classname.m_max, 256);
  ASSERT_TRUE(parser.signature("_ZN3foo3barEv"));
  ASSERT_TRUE(parser.get_classname());
  EXPECT_EQ(parser.m_classname.m_max, 256);
}

// Each pointer-to-function type names the previous one twice, so the written
// out text doubles with every step: the view passes its bound and is absent.
TEST(SignatureBuffer, ViewThatWouldExceedItsBoundIsAbsent) {
  std::string name = "_Z1fPi";
  const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int step = 1; step <= 40; ++step) {
    int index = 2 * (step - 1);
    std::string substitution = "S";
    if (index > 0) {
      std::string id;
      for (int n = index - 1; id.empty() || n > 0; n /= 36) id.insert(id.begin(), digits[n % 36]);
      substitution += id;
    }
    substitution += "_";
    name += "PFv" + substitution + substitution + "E";
  }
  Csignature parser;
  ASSERT_TRUE(parser.signature(name.c_str()));
  EXPECT_EQ(parser.get_function(), nullptr);
  EXPECT_EQ(parser.m_function.m_lth, -2);
  // A short name of the same form is written out in full.
  ASSERT_TRUE(parser.signature("_Z1fPiPFvS_S_E"));
  EXPECT_STREQ(parser.get_function(), "_Z1fPiPFvPiPiE");
}

}  // namespace
