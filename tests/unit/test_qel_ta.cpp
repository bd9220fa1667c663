// The fact base document: the schema for several settings against texts
// checked by hand, the document of a run without facts, the walk over
// directories, archives and sources, and the count warnings. Every case runs
// in a fresh fact model, with the settings of a fresh program.
#include "archive.h"
#include "collection.h"
#include "directory.h"
#include "fact_test.h"
#include "qel.h"
#include "qel_ta.h"
#include "qel_ta_members.h"
#include "source.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string fixture(const std::string &name) {
  std::ifstream in(std::string(QEL_FIXTURES) + "/ta/" + name);
  std::stringstream text;
  text << in.rdbuf();
  // A file that cannot be opened yields empty text, which is reported here by name; the text is
  // still returned, so the caller goes on with its comparison.
  EXPECT_FALSE(text.str().empty()) << name;
  return text.str();
}

// The letter is followed by the object's address in the platform's %p form. Addresses can change
// from run to run, so expected texts have to be built from the live objects.
std::string id(char letter, const void *objectP) {
  char text[64];
  snprintf(text, sizeof text, "%c%p", letter, objectP);
  return text;
}

}  // namespace

FACT_TEST(Schema, ForSettings) {
  struct {
    variablesE detail;
    int no_calls;
    const char *fixture;
  } cases[] = {
      {All_variables, 0, "schema_all_variables.txt"},
      {Global_variables, 0, "schema_global_variables.txt"},
      {No_variables, 1, "schema_no_variables_no_calls.txt"},
      {Function_parameters, 1, "schema_parameters_no_calls.txt"},
  };
  for (const auto &c : cases) {
    g_show_variables = c.detail;
    g_no_function_calls = c.no_calls;
    testing::internal::CaptureStdout();
    dump_schema();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n" + fixture(c.fixture) + "\n") << c.fixture;
  }
}

// Which lines each setting brings, beyond the four checked texts.
FACT_TEST(Schema, LinesByCondition) {
  struct {
    variablesE detail;
    int no_calls;
    const char *line;
    bool present;
  } cases[] = {
      {No_variables, 0, "$INHERIT V   $ENTITY\n", true},
      {No_variables, 0, "$INHERIT A   V\n", true},
      {No_variables, 0, "$INHERIT FA  A\n", true},
      {No_variables, 0, "$INHERIT VA  A\n", false},
      {No_variables, 0, "contain  F   FA\n", true},
      {No_variables, 0, "contain  S   V\n", false},
      {No_variables, 0, "CIF      F   FA\n", true},
      {No_variables, 0, "($RELATION) {\n", true},
      {No_variables, 0, "RGV      F   GV\n", false},
      {Global_variables, 1, "$INHERIT FA  A\n", false},
      {Global_variables, 1, "$INHERIT A   V\n", true},
      {Global_variables, 1, "CGF      F   GF\n", false},
      {Global_variables, 1, "(CVF)  {\n", false},
      {Global_variables, 1, "FA {\n", false},
      {Global_variables, 1, "VA {\n", true},
      {Static_variables, 0, "$INHERIT SV  V\n", true},
      {Static_variables, 0, "$INHERIT FV  SV\n", false},
      {Static_function_variables, 0, "$INHERIT FV  SV\n", true},
      {Static_function_variables, 0, "(UFV) {\n", true},
      {Static_function_variables, 0, "$INHERIT PV  V\n", false},
      {Function_parameters, 0, "$INHERIT LV  V\n", false},
      {All_variables, 0, "(ULV) {\n", true},
      {All_variables, 0, "$INHERIT C   $ENTITY\n", false},
      {All_variables, 0, "M        C   F\n", false},
      {All_variables, 0, "(MT) {\n", false},
      {All_variables, 0, "contain  C   TV\n", false},
  };
  for (const auto &c : cases) {
    g_show_variables = c.detail;
    g_no_function_calls = c.no_calls;
    testing::internal::CaptureStdout();
    dump_schema();
    std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text.find("\n" + std::string(c.line)) != std::string::npos, c.present)
        << c.line << " detail " << c.detail << " no calls " << c.no_calls;
  }
}

FACT_TEST(Document, RunWithoutFacts) {
  g_show_variables = All_variables;
  g_no_function_calls = 0;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  dump_ta();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n" + fixture("schema_all_variables.txt") + "\n" + "\nFACT ATTRIBUTE :\n\n");
}

FACT_TEST(Document, DirectoriesArchivesSourcesAndCollections) {
  std::string path = "/top/only/a.c";
  Csource *sourceP = new Csource(path.data(), NULL);
  path = "/top/only/lib.a";
  Carchive *archiveP = new Carchive(path.data());
  path = "obj/m.o";
  Csource *memberP = new Csource(path.data(), archiveP);
  path = ":library:";
  Ccollection *collectionP = new Ccollection(path.data(), NULL);
  collapse_directories();
  // Counts that disagree with the lists are reported and change nothing.
  ++Cdirectory::g_cnt;
  ++Carchive::g_cnt;
  Csource::g_cnt += 2;
  Centity *dirP = sourceP->m_parentP;
  Centity *objP = memberP->m_parentP;
  ASSERT_STREQ(dirP->m_nameP, "/top/only");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  dump_instances();
  dump_edges();
  dump_attributes();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "** !!Warning!! - Lost directories 4 seen but 5 created\n"
            "** !!Warning!! - Lost archives 1 seen but 2 created\n"
            "** !!Warning!! - Lost sources 3 seen but 5 created\n");
  std::string expected =
      "$INSTANCE " + id('D', dirP) + " D\n" + "$INSTANCE " + id('D', objP) + " D\n" + "$INSTANCE " + id('A', archiveP) +
      " A\n" + "$INSTANCE " + id('S', sourceP) + " S\n" + "$INSTANCE " + id('S', memberP) + " S\n" + "$INSTANCE " +
      id('B', collectionP) + " B\n" + "contain " + id('A', archiveP) + " " + id('D', objP) + "\n" + "contain " +
      id('D', dirP) + " " + id('A', archiveP) + "\n" + "contain " + id('D', dirP) + " " + id('S', sourceP) + "\n" +
      "contain " + id('D', objP) + " " + id('S', memberP) + "\n" + "\nFACT ATTRIBUTE :\n\n" + id('D', dirP) +
      " {label=\"/top/only\" file=\"/top/only\"}\n" + id('D', objP) + " {label=\"obj\" file=\"./obj\"}\n" +
      id('A', archiveP) + " {label=\"lib.a\" file=\"./lib.a\"}\n" + id('S', sourceP) +
      " {label=\"a.c\" file=\"./a.c\"}\n" + id('S', memberP) + " {label=\"m.o\" file=\"./m.o\"}\n" +
      id('B', collectionP) + " {label=\":library:\" file=\"./:library:\"}\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

FACT_TEST(Document, CountWarningTexts) {
  struct {
    const char *kind;
    uint32_t seen, created;
    const char *message;
  } cases[] = {
      {"directories", 3, 3, ""},
      {"directories", 2, 3, "** !!Warning!! - Lost directories 2 seen but 3 created\n"},
      {"addr variables", 5, 4, "** !!Warning!! - Lost addr variables 5 seen but 4 created\n"},
      {"edge attributes", 0, 1, "** !!Warning!! - Lost edge attributes 0 seen but 1 created\n"},
  };
  for (const auto &c : cases) {
    testing::internal::CaptureStderr();
    warn_lost(c.kind, c.seen, c.created);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.kind;
  }
}
