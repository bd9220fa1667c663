// The member base: the name hash, the classes and templates that new members
// create through the parser, resets, and the membership lines.
#include "class.h"
#include "collection.h"
#include "fact_test.h"
#include "function.h"
#include "template.h"
#include "variable.h"

struct hashT {
  const char *nameP;
  unsigned int bucket;
};

// Computed by hand from the rule: add the signed byte, shift left, carry bit 9 into bit 0.
const hashT hashes[] = {
    {"", 0}, {"main", 92}, {"printf", 247}, {"a", 194}, {"\xff", 511}, {"\x80", 257},
};

TEST(Classmember, Hash) {
  for (const hashT &row : hashes) EXPECT_EQ(row.bucket, Cclassmember::hash(row.nameP)) << row.nameP;
}

// Long names wrap the sum without overflow and still land in a bucket.
TEST(Classmember, HashOfLongNames) {
  std::string longname(100000, '\x7f');
  EXPECT_LT(Cclassmember::hash(longname.c_str()), 512u);
  std::string negative(100000, '\x80');
  EXPECT_LT(Cclassmember::hash(negative.c_str()), 512u);
}

unsigned int count_classes(const char *nameP) {
  unsigned int count = 0;
  for (Cclass *classP = Cclass::g_headP; classP; classP = classP->m_nextP) count += !strcmp(classP->m_nameP, nameP);
  return count;
}

FACT_TEST(Classmember, MembersMakeTheirClassesAndTemplates) {
  Cfunction::locate(textT("_ZN3foo3barEv"), FLAG_no_source, NULL);
  Cvariable::locate(textT("_ZN3foo1xE"), FLAG_no_source, NULL, NULL);
  EXPECT_EQ(1u, Cclass::g_cnt);
  EXPECT_EQ(1u, count_classes("_ZN3fooE"));
  Cfunction::locate(textT("_ZN1a1b1fEv"), FLAG_no_source, NULL);  // nested: a::b, not a
  EXPECT_EQ(1u, count_classes("_ZN1a1bE"));
  EXPECT_EQ(0u, count_classes("_ZN1aE"));
  EXPECT_STREQ("_ZN1a1bE", Cclass::g_headP->m_nameP);  // newest first
  Cfunction::locate(textT("main"), 0, NULL);
  Cfunction::locate(textT("_Z3fooi.isra.0"), 0, NULL);  // does not parse
  EXPECT_EQ(2u, Cclass::g_cnt);
  EXPECT_EQ(0u, Ctemplate::g_cnt);
  Cfunction::locate(textT("_ZN3foo3barIiEEvT_"), 0, NULL);
  Cfunction::locate(textT("_ZN3foo3barIdEEvT_"), 0, NULL);
  EXPECT_EQ(1u, Ctemplate::g_cnt);
  EXPECT_STREQ("_ZN3foo3barIEEv2T0", Ctemplate::g_headP->m_nameP);
  EXPECT_EQ(2u, Cclass::g_cnt);
}

FACT_TEST(Classmember, ResetMakesSecondClasses) {
  Cfunction::locate(textT("_ZN3foo3barEv"), 0, NULL);
  Cfunction::locate(textT("_ZN3foo3barIiEEvT_"), 0, NULL);
  Cclass *oldP = Cclass::find(textT("_ZN3fooE"));
  ASSERT_NE(nullptr, oldP);
  Cfunction::reset();
  Cvariable::reset();
  Cclass::reset();
  Ctemplate::reset();
  EXPECT_EQ(nullptr, Cclass::find(textT("_ZN3fooE")));
  EXPECT_EQ(oldP, Cclass::newest(textT("_ZN3fooE")));
  Cfunction::locate(textT("_ZN3foo3bazEv"), 0, NULL);
  Cfunction::locate(textT("_ZN3foo3barIiEEvT_"), 0, NULL);
  EXPECT_EQ(2u, count_classes("_ZN3fooE"));
  EXPECT_EQ(2u, Ctemplate::g_cnt);
  Cclass *newP = Cclass::find(textT("_ZN3fooE"));
  EXPECT_NE(oldP, newP);
  EXPECT_EQ(newP, Cclass::locate(textT("_ZN3fooE")));
  EXPECT_TRUE(oldP->m_flags & FLAG_stale);
  EXPECT_FALSE(newP->m_flags & FLAG_stale);
}

FACT_TEST(Classmember, FindClassForTheClassOnly) {
  Cclass *classP = reinterpret_cast<Cclass *>(1);
  Cclassmember::find_class(textT("_ZN3foo3barIiEEvT_"), &classP, NULL);
  ASSERT_NE(nullptr, classP);
  EXPECT_STREQ("_ZN3fooE", classP->m_nameP);
  Ctemplate *templateP = reinterpret_cast<Ctemplate *>(1);
  Cclassmember::find_class(textT("main"), &classP, &templateP);
  EXPECT_EQ(nullptr, classP);
  EXPECT_EQ(nullptr, templateP);
}

struct membershipT {
  const char *nameP;
  bool variable;
  const char *linesP;  // "M", "M MT" or ""
};

const membershipT memberships[] = {
    {"_ZN3foo3barEv", false, "M"}, {"_ZN3foo3barIiEEvT_", false, "M MT"}, {"_ZN3foo1xE", true, "M"},
    {"main", false, ""},           {"_Z3fooi.isra.0", false, ""},
};

std::string line_kinds(const std::string &text) {
  std::string kinds;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (!kinds.empty()) kinds += ' ';
    kinds += text.substr(at, text.find(' ', at) - at);
    at = end + 1;
  }
  return kinds;
}

FACT_TEST(Classmember, MembershipLines) {
  for (const membershipT &row : memberships) {
    Cclassmember *memberP = row.variable
                                ? static_cast<Cclassmember *>(Cvariable::locate(textT(row.nameP), 0, NULL, NULL))
                                : Cfunction::locate(textT(row.nameP), 0, NULL);
    std::string text = capture_stdout([&] { memberP->emit_class(); });
    EXPECT_EQ(row.linesP, line_kinds(text)) << row.nameP;
    if (text.empty()) continue;
    char expectedA[128];
    snprintf(expectedA, sizeof expectedA, "M C%p %c%p\n", (void *)Cclass::find(textT("_ZN3fooE")),
             row.variable ? 'V' : 'F', (void *)memberP);
    EXPECT_EQ(expectedA, text.substr(0, text.find('\n') + 1)) << row.nameP;
  }
  Cvariable *addressP = Cvariable::locate(textT("_ZN3foo3barEv"), FLAG_address | FLAG_no_source, NULL, NULL);
  EXPECT_EQ("", capture_stdout([&] { addressP->emit_class(); }));
}

// A member gathered before a reset whose class was not met again names its
// own stale class, which has an instance line, and none is made while writing.
FACT_TEST(Classmember, MembershipAfterResetNamesAWrittenClass) {
  Cfunction *oldP = Cfunction::locate(textT("_ZN3foo3barEv"), 0, NULL);
  Cclass *old_classP = Cclass::find(textT("_ZN3fooE"));
  Cfunction::reset();
  Cvariable::reset();
  Cclass::reset();
  Ctemplate::reset();
  unsigned int classes = Cclass::g_cnt;
  std::string text = capture_stdout([&] { oldP->emit_class(); });
  EXPECT_EQ(classes, Cclass::g_cnt);
  char expectedA[128];
  snprintf(expectedA, sizeof expectedA, "M C%p F%p\n", (void *)old_classP, (void *)oldP);
  EXPECT_EQ(expectedA, text);
  // With a class of that name gathered after the reset, that one is named.
  Cfunction::locate(textT("_ZN3foo3bazEv"), 0, NULL);
  Cclass *new_classP = Cclass::find(textT("_ZN3fooE"));
  snprintf(expectedA, sizeof expectedA, "M C%p F%p\n", (void *)new_classP, (void *)oldP);
  EXPECT_EQ(expectedA, capture_stdout([&] { oldP->emit_class(); }));
}

// The argument may be the old name itself or a part of it.
FACT_TEST(Classmember, RenameFromTheOwnName) {
  Cfunction *fP = Cfunction::locate(textT("_Z3gooi"), 0, NULL);
  fP->name(fP->m_nameP);
  EXPECT_STREQ("_Z3gooi", fP->m_nameP);
  fP->name(fP->m_nameP + 3);
  EXPECT_STREQ("gooi", fP->m_nameP);
}
