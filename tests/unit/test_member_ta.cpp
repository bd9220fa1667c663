// The TA records of classes, templates, functions, variables, address
// variables and relations, the variable detail of the instance walk, and
// whole fact bases run through the structural check.
#include "alias.h"
#include "archive.h"
#include "class.h"
#include "collection.h"
#include "directory.h"
#include "edge.h"
#include "fact_test.h"
#include "file.h"
#include "function.h"
#include "qel.h"
#include "qel_ta.h"
#include "ta_check.h"
#include "template.h"
#include "variable.h"

#include <set>
#include <vector>

namespace {

// Record identifiers are a kind letter and the object's address, so they are known only at run
// time and expected lines are built around them.
std::string id(char letter, const void *objectP) {
  char textA[64];
  snprintf(textA, sizeof textA, "%c%p", letter, objectP);
  return textA;
}

// Returns exactly what the object prints for its attribute record, line end included. An object
// that writes no record gives an empty string, which the tests of hidden objects rely on.
std::string record(Cobject *objectP) {
  return capture_stdout([&] { objectP->emit_attributes(); });
}

// Matches whole lines only: a line feed is put before the document so that its first line can
// match too, and the line must end in one. Searching for "$INSTANCE F1 G" would thus not find
// "$INSTANCE F1 GF".
bool has_line(const std::string &document, const std::string &line) {
  return ("\n" + document).find("\n" + line + "\n") != std::string::npos;
}

// Closes the model before it is dumped. It reads the two option globals, so they must be set
// first, and all sources, functions, variables and edges of a test have to exist by then.
void end_of_run() {
  Cvariable::resolve(g_show_variables, g_no_function_calls);
  Cfunction::resolve();
  collapse_directories();
}

}  // namespace

FACT_TEST(MemberRecords, Functions) {
  Csource *sourceP = new Csource(textT("/p/a.c"), NULL);
  // This file has the same path as its source, which is the case that a record shortens to ".".
  // The header's path differs and is written in full.
  Cfile *ownP = new Cfile(sourceP, 1, textT("/p/a.c"));
  Cfile *headerP = new Cfile(sourceP, 2, textT("/p/inc/a.h"));
  Cfunction *fP = Cfunction::locate(textT("f"), 0, sourceP);
  fP->m_fileP = ownP;
  fP->m_lineno = 12;
  Cfunction *methodP = Cfunction::locate(textT("_ZN3foo3barEv"), 0, sourceP);
  // Slot 0 is a real vtable slot and must be written as "vtable=0". A function whose slot was
  // never set, such as f, has no such field.
  methodP->m_vtable = 0;
  Cfunction *inlineP = Cfunction::locate(textT("inl"), 0, sourceP);
  inlineP->m_fileP = headerP;
  inlineP->m_lineno = 3;
  Cfunction *odd_nameP = Cfunction::locate(textT("_odd"), 0, sourceP);
  Cfunction *thunkP = Cfunction::locate(textT("_ZThn8_N3foo3barEv"), 0, sourceP);
  thunkP->m_fileP = ownP;
  thunkP->m_lineno = 7;
  Cfunction::resolve();  // the thunk moves under its class
  // A plain name gets a label only; the mangle field appears when the readable name differs from
  // the symbol. "_odd" below shows that a leading underscore alone does not make a name mangled.
  EXPECT_EQ(id('F', fP) + " {label=\"f\" file=\".\" lineno=12}\n", record(fP));
  // Without a file the record has neither file nor lineno, and a space is left before the closing
  // brace.
  EXPECT_EQ(id('F', methodP) + " {mangle=\"_ZN3foo3barEv\" label=\"foo::bar()\" vtable=0 }\n", record(methodP));
  EXPECT_EQ(id('F', inlineP) + " {label=\"inl\" file=\"/p/inc/a.h\" lineno=3}\n", record(inlineP));
  EXPECT_EQ(id('F', odd_nameP) + " {label=\"_odd\" }\n", record(odd_nameP));
  // The thunk uses the same file object as f, but it now sits under its class and no longer under
  // the source, so the path is written out instead of ".".
  EXPECT_EQ(id('F', thunkP) +
                " {mangle=\"_ZThn8_N3foo3barEv\" label=\"non-virtual thunk to foo::bar()\" file=\"/p/a.c\" lineno=7}\n",
            record(thunkP));
  EXPECT_EQ("$INSTANCE " + id('F', thunkP) + " TH\n", capture_stdout([&] { thunkP->emit_instance(); }));
  EXPECT_EQ("$INSTANCE " + id('F', fP) + " GF\n", capture_stdout([&] { fP->emit_instance(); }));
}

// A literal operator's readable name holds double quotes, and a header's path
// may hold quotes and backslashes: neither may end the record's text.
FACT_TEST(MemberRecords, TextsAreEscaped) {
  Csource *sourceP = new Csource(textT("/p/a.cpp"), NULL);
  // The symbol reads as operator"" _km(unsigned long long), so the label needs two escaped quotes,
  // while the header's path needs one escaped quote and one escaped backslash.
  Cfunction *literalP = Cfunction::locate(textT("_Zli3_kmy"), 0, sourceP);
  literalP->m_fileP = new Cfile(sourceP, 1, textT("/p/q\"x\\y.h"));
  literalP->m_lineno = 2;
  // The address variable shares the function's symbol. Its label is the same readable name with
  // "&" in front, and it needs the same escaping.
  Cvariable *addressP = Cvariable::locate(textT("_Zli3_kmy"), FLAG_address | FLAG_no_source, sourceP, NULL);
  EXPECT_EQ(id('F', literalP) +
                " {mangle=\"_Zli3_kmy\" label=\"operator\\\"\\\" _km(unsigned long long)\" "
                "file=\"/p/q\\\"x\\\\y.h\" lineno=2}\n",
            record(literalP));
  EXPECT_EQ(
      id('V', addressP) + " {mangle=\"_Zli3_kmy\" label=\"&operator\\\"\\\" _km(unsigned long long)\" file=\".\"}\n",
      record(addressP));
}

// Names from object files and paths may hold line ends; a record never
// does: a line feed and a carriage return are each written as '?'.
FACT_TEST(MemberRecords, LineEndsAreWrittenAsQuestionMarks) {
  // Line ends are placed in the directory, the archive, the source, the arguments, the header and
  // the symbols, so that each kind of record has to replace them.
  Carchive *archiveP = new Carchive(textT("/p\n/l\rib.a"));
  Csource *sourceP = new Csource(textT("o\rbj/m\r.o"), archiveP);
  static char directoryA[] = "/w\rd", compilerA[] = "gcc", wordA[] = "a\r\n\"b";
  static char *argsA[] = {directoryA, compilerA, wordA, NULL};
  sourceP->m_argsPP = argsA;
  Cfunction *plainP = Cfunction::locate(textT("f\rx"), 0, sourceP);
  plainP->m_fileP = new Cfile(sourceP, 1, textT("/p/h\n.h"));
  plainP->m_lineno = 4;
  Cfunction *methodP = Cfunction::locate(textT("_ZN3a\rb1fEv"), 0, sourceP);
  Cvariable *variableP = Cvariable::locate(textT("v\r"), 0, sourceP, NULL);
  Cvariable *addressP = Cvariable::locate(textT("_ZN3a\rb1fEv"), FLAG_address | FLAG_no_source, sourceP, NULL);
  Cedge *readP = Cedge::locate(plainP, variableP, 5, plainP->m_fileP);
  readP->m_freq = 1;
  // Directories are not collapsed in this test, so each record shows a single step of the path,
  // here "o?bj" and further down "p?".
  Centity *directoryP = sourceP->m_parentP;
  EXPECT_EQ(id('A', archiveP) + " {label=\"l?ib.a\" file=\"./l?ib.a\"}\n", record(archiveP));
  EXPECT_EQ(id('D', directoryP) + " {label=\"o?bj\" file=\"./o?bj\"}\n", record(directoryP));
  EXPECT_EQ(id('D', archiveP->m_parentP) + " {label=\"p?\" file=\"./p?\"}\n", record(archiveP->m_parentP));
  EXPECT_EQ(id('S', sourceP) + " {label=\"m?.o\" file=\"./m?.o\" args=(\"/w?d\", \"gcc\", \"a??\\\"b\")}\n",
            record(sourceP));
  EXPECT_EQ(id('F', plainP) + " {label=\"f?x\" file=\"/p/h?.h\" lineno=4}\n", record(plainP));
  EXPECT_EQ(id('F', methodP) + " {mangle=\"_ZN3a?b1fEv\" label=\"a?b::f()\" }\n", record(methodP));
  // No class is created by hand: locating the method made it, and it is the only one in this fresh
  // model, so the list head is the class to check.
  EXPECT_EQ(id('C', Cclass::g_headP) + " {label=\"a?b\"}\n", record(Cclass::g_headP));
  EXPECT_EQ(id('V', variableP) + " {label=\"v?\" file=\".\"}\n", record(variableP));
  EXPECT_EQ(id('V', addressP) + " {mangle=\"_ZN3a?b1fEv\" label=\"&a?b::f()\" file=\".\"}\n", record(addressP));
  EXPECT_EQ("(RGV " + id('F', plainP) + " " + id('V', variableP) + ") {file=\"/p/h?.h\" lineno=5 freq=1}\n",
            record(readP));
}

// The file is named ":library:", yet once resolve has run the record must say "." and still keep
// the line number.
FACT_TEST(MemberRecords, LibraryFunctionWithAFile) {
  Csource *sourceP = new Csource(textT("/p/a.c"), NULL);
  Cfunction *fP = Cfunction::locate(textT("f"), FLAG_no_source, sourceP);
  fP->m_fileP = new Cfile(sourceP, 1, textT(":library:"));
  fP->m_lineno = 1;
  Cfunction::resolve();
  EXPECT_EQ(id('F', fP) + " {label=\"f\" file=\".\" lineno=1}\n", record(fP));
}

FACT_TEST(MemberRecords, ClassesAndTemplates) {
  // One symbol of a template member creates both the class foo and the template, even with no
  // source given. In a fresh model each is the head of its list, so the returned function is not
  // needed.
  Cfunction::locate(textT("_ZN3foo3barIiEEvT_"), 0, NULL);
  Cclass *classP = Cclass::g_headP;
  Ctemplate *templateP = Ctemplate::g_headP;
  EXPECT_EQ(id('C', classP) + " {label=\"foo\"}\n", record(classP));
  EXPECT_EQ(id('T', templateP) + " {label=\"void foo::bar<>(T0)\"}\n", record(templateP));
  EXPECT_EQ("$INSTANCE " + id('C', classP) + " C\n", capture_stdout([&] { classP->emit_instance(); }));
  EXPECT_EQ("$INSTANCE " + id('T', templateP) + " T\n", capture_stdout([&] { templateP->emit_instance(); }));
  // The parent here is the bare letter C or T, without an address: it stands for the one
  // collecting node of all classes or all templates.
  EXPECT_EQ("contain C " + id('C', classP) + "\n", capture_stdout([&] { classP->emit_edges(); }));
  EXPECT_EQ("contain T " + id('T', templateP) + "\n", capture_stdout([&] { templateP->emit_edges(); }));
}

FACT_TEST(MemberRecords, Variables) {
  Csource *sourceP = new Csource(textT("/p/a.c"), NULL);
  Cvariable *plainP = Cvariable::locate(textT("x"), 0, sourceP, NULL);
  Cvariable *mangledP = Cvariable::locate(textT("_ZN3foo1xE"), 0, sourceP, NULL);
  Cvariable *odd_nameP = Cvariable::locate(textT("_x"), 0, sourceP, NULL);
  Cfunction *methodP = Cfunction::locate(textT("_ZN3foo3barEv"), 0, sourceP);
  // The method was located first, so its address variable is placed under that function. For "x"
  // there is no such function, and the address is only checked by its label "&x".
  Cvariable *to_methodP = Cvariable::locate(textT("_ZN3foo3barEv"), FLAG_address | FLAG_no_source, sourceP, NULL);
  Cvariable *to_xP = Cvariable::locate(textT("x"), FLAG_address | FLAG_no_source, sourceP, NULL);
  EXPECT_EQ(id('V', plainP) + " {label=\"x\" file=\".\"}\n", record(plainP));
  EXPECT_EQ(id('V', mangledP) + " {mangle=\"_ZN3foo1xE\" label=\"foo::x\" file=\".\"}\n", record(mangledP));
  EXPECT_EQ(id('V', odd_nameP) + " {label=\"_x\" file=\".\"}\n", record(odd_nameP));
  EXPECT_EQ(id('V', to_methodP) + " {mangle=\"_ZN3foo3barEv\" label=\"&foo::bar()\" file=\".\"}\n", record(to_methodP));
  EXPECT_EQ(id('V', to_xP) + " {label=\"&x\" file=\".\"}\n", record(to_xP));
  EXPECT_EQ(methodP, to_methodP->m_parentP);
  // Lines: the containment line, then the membership line while a class exists.
  EXPECT_EQ("contain " + id('S', sourceP) + " " + id('V', mangledP) + "\nM " + id('C', Cclass::g_headP) + " " +
                id('V', mangledP) + "\n",
            capture_stdout([&] { mangledP->emit_edges(); }));
  // The address of a method gets a containment line under the function and no membership line,
  // unlike the member variable above.
  EXPECT_EQ("contain " + id('F', methodP) + " " + id('V', to_methodP) + "\n",
            capture_stdout([&] { to_methodP->emit_edges(); }));
  // A hidden variable writes no edge line at all, neither containment nor membership.
  plainP->m_flags |= FLAG_hidden;
  EXPECT_EQ("", capture_stdout([&] { plainP->emit_edges(); }));
}

FACT_TEST(MemberRecords, Relations) {
  Csource *sourceP = new Csource(textT("/p/a.c"), NULL);
  Cfile *ownP = new Cfile(sourceP, 1, textT("/p/a.c"));
  Cfile *headerP = new Cfile(sourceP, 2, textT("/p/a.h"));
  Cfunction *fP = Cfunction::locate(textT("f"), 0, sourceP);
  Cfunction *gP = Cfunction::locate(textT("g"), 0, sourceP);
  Cvariable *vP = Cvariable::locate(textT("v"), 0, sourceP, NULL);
  Cvariable *tableP = Cvariable::locate(textT("table"), 0, sourceP, NULL);
  // The relation code follows from the two ends: a function or a variable that refers to a
  // function gives CGF, and a function that uses a plain variable gives RGV.
  Cedge *callP = Cedge::locate(fP, gP, 3, ownP);
  // locate only finds or creates the edge and leaves its count alone; the caller has to set or
  // raise m_freq for each use.
  callP->m_freq = 2;
  Cedge *readP = Cedge::locate(fP, vP, 0, NULL);
  readP->m_freq = 1;
  Cedge *dataP = Cedge::locate(tableP, gP, 9, headerP);
  dataP->m_freq = 1;
  EXPECT_EQ("(CGF " + id('F', fP) + " " + id('F', gP) + ") {file=\".\" lineno=3 freq=2}\n", record(callP));
  EXPECT_EQ("(RGV " + id('F', fP) + " " + id('V', vP) + ") {freq=1}\n", record(readP));
  EXPECT_EQ("(CGF " + id('V', tableP) + " " + id('F', gP) + ") {file=\"/p/a.h\" lineno=9 freq=1}\n", record(dataP));
  // One hidden end is enough to suppress a relation. Here it is the target, and in the next step
  // it is the calling function.
  vP->m_flags |= FLAG_hidden;
  EXPECT_EQ("", record(readP));
  fP->m_flags |= FLAG_hidden;
  EXPECT_EQ("", record(callP));
}

namespace {

// One variable of every kind, each read by f, and the addresses of one
// static variable and of a function.
struct kindT {
  const char *nameP;
  // Passed unchanged as the flags argument of Cvariable::locate.
  int request;
  // Tells whether f is passed as the enclosing function or NULL for a variable outside any
  // function.
  bool in_function;
};

// The first letters must stay distinct, since the test records each written variable by that
// letter alone. The order must match the strings in the level table.
const kindT kinds[] = {
    {"global", 0, false}, {"file_static", FLAG_static, false}, {"count.1", FLAG_static, true}, {"param", 0x6, true},
    {"local", 0xe, true},
};

struct levelT {
  variablesE level;
  const char *writtenP;  // the kinds written, in table order, by the first letter of their names
};

// Rows are reached as levels[g_level], so they must stand in the order of the enum's values. Each
// level writes what the one before it writes and one kind more.
const levelT levels[] = {
    {No_variables, ""},
    {Global_variables, "g"},
    {Static_variables, "gf"},
    {Static_function_variables, "gfc"},
    {Function_parameters, "gfcp"},
    {All_variables, "gfcpl"},
};

// The test body takes no argument, so the level reaches it through this global, which must be set
// before each run.
variablesE g_level;

// Builds the same small model for each level, dumps it and compares the variables found in the
// document with the row of that level. Options are set first, since they decide what the end of
// the run hides.
void mask_body() {
  g_show_variables = g_level;
  g_no_function_calls = 0;
  Csource *sourceP = new Csource(textT("/p/a.c"), NULL);
  Cfunction *fP = Cfunction::locate(textT("f"), 0, sourceP);
  std::vector<Cvariable *> made;
  for (const kindT &kind : kinds) {
    // The vector runs parallel to the kinds table, so one index gives both the object and its name
    // in the checks below.
    made.push_back(Cvariable::locate(textT(kind.nameP), kind.request, sourceP, kind.in_function ? fP : NULL));
    ++Cedge::locate(fP, made.back(), 0, NULL)->m_freq;
  }
  // Two addresses that follow different rules: that of a static variable is shown or hidden
  // together with statics, while that of a function is written at every level.
  Cvariable *to_staticP = Cvariable::locate(textT("file_static"), FLAG_address | FLAG_no_source, sourceP, NULL);
  Cvariable *to_fP = Cvariable::locate(textT("f"), FLAG_address | FLAG_no_source, sourceP, NULL);
  ++Cedge::locate(fP, to_staticP, 0, NULL)->m_freq;
  ++Cedge::locate(fP, to_fP, 0, NULL)->m_freq;
  end_of_run();
  // Warnings go to stderr, so they are captured apart from the document and can be checked on
  // their own.
  testing::internal::CaptureStderr();
  std::string document = capture_stdout(dump_ta);
  std::string warnings = testing::internal::GetCapturedStderr();
  const levelT &row = levels[g_level];
  std::string written;
  for (size_t at = 0; at < made.size(); ++at) {
    bool instance = document.find("$INSTANCE " + id('V', made[at])) != std::string::npos;
    // The closing parenthesis limits the match to relations that end at this variable, which is
    // where f's reads put it.
    bool relation = document.find(" " + id('V', made[at]) + ") {") != std::string::npos;
    // A variable must have both lines or neither. A relation to a variable without an instance
    // line would leave the document with an undeclared end.
    EXPECT_EQ(instance, relation) << kinds[at].nameP;
    if (instance) written += kinds[at].nameP[0];
  }
  EXPECT_EQ(row.writtenP, written) << g_level;
  // The letter f stands for file_static in the row, so this is true from Static_variables upwards.
  // The address of that variable must then be written, and otherwise be flagged hidden.
  bool static_written = strchr(row.writtenP, 'f') != NULL;
  EXPECT_EQ(static_written, document.find("$INSTANCE " + id('V', to_staticP)) != std::string::npos) << g_level;
  EXPECT_EQ(!static_written, (to_staticP->m_flags & FLAG_hidden) != 0) << g_level;
  EXPECT_TRUE(has_line(document, "$INSTANCE " + id('V', to_fP) + " FA")) << g_level;
  // Every variable and relation counted, written or not: no warning, and the base is sound.
  EXPECT_EQ("", warnings) << g_level;
  EXPECT_EQ("", ta_check(document)) << g_level;
}

}  // namespace

// Each level gets its own isolated run, because the body fills global lists that would otherwise
// carry over. Zero is the passing result.
TEST(MemberWalk, VariableMaskOfEachLevel) {
  for (const levelT &row : levels) {
    g_level = row.level;
    EXPECT_EQ(0, run_isolated(mask_body)) << row.level;
  }
}

// A build of C++ sources with classes, templates, thunks, vtables, type
// information, a reset and undefined names: the whole fact base is sound.
FACT_TEST(MemberWalk, WholeFactBase) {
  // The widest level is chosen so that the check sees as many kinds of entity and relation as
  // possible.
  g_show_variables = All_variables;
  g_no_function_calls = 0;
  Csource *aP = new Csource(textT("/home/u/src/a.cpp"), NULL);
  Csource *bP = new Csource(textT("/home/u/src/lib/b.cpp"), NULL);
  Cfile *a_fileP = new Cfile(aP, 1, textT("/home/u/src/a.cpp"));
  Cfunction *mainP = Cfunction::locate(textT("main"), 0, aP);
  mainP->m_fileP = a_fileP;
  mainP->m_lineno = 4;
  Cfunction *barP = Cfunction::locate(textT("_ZN3foo3barEv"), 0, bP);
  Cfunction *tmplP = Cfunction::locate(textT("_ZN3foo3barIiEEvT_"), 0, bP);
  Cfunction::locate(textT("_ZThn8_N3foo3barEv"), 0, bP);
  Cvariable *vtableP = Cvariable::locate(textT("_ZTV3foo"), FLAG_weak, bP, NULL);
  Cvariable::locate(textT("_ZTI3foo"), FLAG_weak, bP, NULL);
  Cvariable::locate(textT("_ZTS3foo"), FLAG_weak, bP, NULL);
  // This address stands for slot 0 of the vtable of foo. The edge from the vtable and the virtual
  // mark on it are what later make bar a virtual function, class VF, in the document.
  Cvariable *slotP = Cvariable::locate(textT("_ZN3foo3barEv"), FLAG_address | FLAG_no_source, bP, NULL);
  slotP->m_flags |= FLAG_virtual;
  slotP->m_vtable = 0;
  ++Cedge::locate(vtableP, slotP, 0, NULL)->m_freq;
  // A static inside main: the symbol names its function, and main is also passed as the enclosing
  // one.
  Cvariable *countP = Cvariable::locate(textT("_ZZ4mainE5count"), FLAG_static | FLAG_function_scope, aP, mainP);
  ++Cedge::locate(mainP, countP, 5, a_fileP)->m_freq;
  ++Cedge::locate(mainP, barP, 6, a_fileP)->m_freq;
  ++Cedge::locate(mainP, tmplP, 7, a_fileP)->m_freq;
  // puts, stdout and _Z3gooi are used but defined nowhere in the model, so the dump has to give
  // each of them a place to be contained in.
  ++Cedge::locate(mainP, Cfunction::locate(textT("puts"), FLAG_no_source, aP), 8, a_fileP)->m_freq;
  ++Cedge::locate(mainP, Cvariable::locate(textT("stdout"), FLAG_no_source, aP, mainP), 9, a_fileP)->m_freq;
  // This name is used like any other undefined variable, but the dump must leave it out
  // completely, as checked below.
  Cvariable *pfP = Cvariable::locate(textT("__PRETTY_FUNCTION__"), FLAG_no_source, aP, mainP);
  ++Cedge::locate(mainP, pfP, 10, a_fileP)->m_freq;
  ++Cedge::locate(mainP, Cvariable::locate(textT("_Z3gooi"), FLAG_address | FLAG_no_source, aP, mainP), 11, NULL)
        ->m_freq;
  // After the reset, look-ups no longer return the earlier objects, though these stay in the
  // global lists and are still dumped. That is why a second class foo appears when baz is located.
  Cfunction::reset();
  Cvariable::reset();
  Cclass::reset();
  Ctemplate::reset();
  // After the reset: another member of a known class, and one of a new class.
  Csource *cP = new Csource(textT("/home/u/src/c.cpp"), NULL);
  Cfunction *bazP = Cfunction::locate(textT("_ZN3foo3bazEv"), 0, cP);
  Cfunction::locate(textT("_ZN2ns3fooEv"), 0, cP);
  // The edge crosses the reset: its target is an object made before it, reached through the
  // pointer kept above.
  ++Cedge::locate(bazP, barP, 2, NULL)->m_freq;
  end_of_run();
  std::string document = capture_stdout(dump_ta);
  EXPECT_EQ("", ta_check(document));
  // The collecting nodes for classes and templates have instance lines of their own, so that the
  // bare C and T used as containment parents are declared.
  EXPECT_TRUE(has_line(document, "$INSTANCE C B"));
  EXPECT_TRUE(has_line(document, "$INSTANCE T B"));
  EXPECT_TRUE(has_line(document, "C { label=\":classes:\" }"));
  EXPECT_TRUE(has_line(document, "$INSTANCE " + id('F', barP) + " VF"));
  EXPECT_TRUE(has_line(document, "$INSTANCE " + id('V', vtableP) + " TV"));
  EXPECT_EQ(std::string::npos, document.find(id('V', pfP)));
  // Each class of foo: the old one holds the members before the reset, the new one baz.
  unsigned int foo_classes = 0;
  // Class names are kept in mangled form, so foo is compared as "_ZN3fooE". Walking the list
  // counts both objects, which a look-up by name could not do.
  for (Cclass *classP = Cclass::g_headP; classP; classP = classP->m_nextP)
    foo_classes += !strcmp(classP->m_nameP, "_ZN3fooE");
  EXPECT_EQ(2u, foo_classes);
  // Both membership lines, for baz and for bar, are looked for under the one class that find
  // returns for this name.
  EXPECT_TRUE(has_line(document, "M " + id('C', Cclass::find(textT("_ZN3fooE"))) + " " + id('F', bazP)));
  EXPECT_TRUE(has_line(document, "M " + id('C', Cclass::find(textT("_ZN3fooE"))) + " " + id('F', barP)));
}

// Addresses of an alias met before its definition, from a vtable entry and
// from code, are one with the target's own address variable: the uses, the
// slot and the mark go there, and only that one is written.
FACT_TEST(MemberWalk, AliasAddressesFoldIntoTheTargets) {
  g_show_variables = All_variables;
  g_no_function_calls = 0;
  Csource *firstP = new Csource(textT("/p/a.cpp"), NULL);
  Cvariable *vtableP = Cvariable::locate(textT("_ZTV1A"), FLAG_weak, firstP, NULL);
  Cfunction *userP = Cfunction::locate(textT("_Z3usev"), 0, firstP);
  // D1 has no definition yet, so this address cannot be tied to a function. It gathers the virtual
  // mark, slot 2, the use by the vtable and one use by code, all of which must move later.
  Cvariable *slotP = Cvariable::locate(textT("_ZN1AD1Ev"), FLAG_address | FLAG_no_source, firstP, NULL);
  slotP->m_flags |= FLAG_virtual;
  slotP->m_vtable = 2;
  ++Cedge::locate(vtableP, slotP, 0, NULL)->m_freq;
  ++Cedge::locate(userP, slotP, 3, NULL)->m_freq;
  Csource *secondP = new Csource(textT("/p/b.cpp"), NULL);
  Cfunction *bodyP = Cfunction::locate(textT("_ZN1AD2Ev"), 0, secondP);
  Cvariable *ownP = Cvariable::locate(textT("_ZN1AD2Ev"), FLAG_address | FLAG_no_source, secondP, NULL);
  ++Cedge::locate(userP, ownP, 5, NULL)->m_freq;
  // Only now is D1 known to be another name of the body D2. The fold has to come after this
  // definition and before the end of the run, so that the functions are resolved with the uses
  // already moved.
  alias_define("_ZN1AD1Ev", bodyP);
  fold_aliases();
  end_of_run();
  std::string document = capture_stdout(dump_ta);
  EXPECT_EQ("", ta_check(document));
  EXPECT_EQ(document.find(id('V', slotP)), std::string::npos);
  EXPECT_TRUE(has_line(document, "$INSTANCE " + id('V', ownP) + " FA"));
  // Both addresses were used once by the same function, so the merged edge counts 1 + 1 = 2. The
  // line numbers 3 and 5 do not keep them apart.
  EXPECT_TRUE(has_line(document, "(CIF " + id('F', userP) + " " + id('V', ownP) + ") {freq=2}"));
  EXPECT_TRUE(has_line(document, "(CIF " + id('V', vtableP) + " " + id('V', ownP) + ") {freq=1}"));
  // The slot number and the virtual mark travelled from the alias's address to the target's, and
  // from there to the function: the body is VF and has vtable=2.
  EXPECT_TRUE(has_line(document, "$INSTANCE " + id('F', bodyP) + " VF"));
  EXPECT_EQ(id('F', bodyP) + " {mangle=\"_ZN1AD2Ev\" label=\"A::~A()\" vtable=2 }\n", record(bodyP));
}

// Without calls the model keeps the calls that report lines give and the
// function addresses, through which vtable slots reach their functions, but
// the document writes neither, and so matches its own schema.
namespace {

// Carries the level into the body, which takes no argument.
variablesE g_no_calls_level;

// The model holds a call, a function address, a variable read and a vtable slot. With calls
// switched off, only the read may appear as a relation, and only if the level writes variables.
void no_calls_body() {
  g_show_variables = g_no_calls_level;
  g_no_function_calls = 1;
  Csource *aP = new Csource(textT("/p/a.cpp"), NULL);
  Cfunction *fP = Cfunction::locate(textT("f"), 0, aP);
  ++Cedge::locate(fP, Cfunction::locate(textT("g"), FLAG_no_source, aP), 1, NULL)->m_freq;
  Cvariable *to_fP = Cvariable::locate(textT("f"), FLAG_address | FLAG_no_source, aP, NULL);
  ++Cedge::locate(fP, to_fP, 2, NULL)->m_freq;
  Cvariable *vP = Cvariable::locate(textT("v"), 0, aP, NULL);
  ++Cedge::locate(fP, vP, 3, NULL)->m_freq;
  Cfunction *methodP = Cfunction::locate(textT("_ZN1A1fEv"), 0, aP);
  Cvariable *vtableP = Cvariable::locate(textT("_ZTV1A"), FLAG_weak, aP, NULL);
  // The slot's address variable is left out of the document, yet it must stay in the model until
  // functions are resolved, because it is the link between the vtable and the method.
  Cvariable *slotP = Cvariable::locate(textT("_ZN1A1fEv"), FLAG_address | FLAG_no_source, aP, NULL);
  slotP->m_flags |= FLAG_virtual;
  slotP->m_vtable = 2;
  ++Cedge::locate(vtableP, slotP, 0, NULL)->m_freq;
  end_of_run();
  testing::internal::CaptureStderr();
  std::string document = capture_stdout(dump_ta);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ("", ta_check(document));
  EXPECT_EQ(std::string::npos, document.find(id('V', to_fP)));
  EXPECT_EQ(std::string::npos, document.find(id('V', slotP)));
  // Catches each relation whose code starts with C, so both CGF and CIF are ruled out at once.
  EXPECT_EQ(std::string::npos, document.find("\n(C"));
  // v is a global variable, so its read is expected at every level tested here except
  // No_variables.
  EXPECT_EQ(g_show_variables != No_variables, document.find("\n(RGV ") != std::string::npos);
  // The method still gets class VF and slot 2, although neither the slot's address nor the
  // vtable's edge to it was written.
  EXPECT_TRUE(has_line(document, "$INSTANCE " + id('F', methodP) + " VF"));
  EXPECT_NE(std::string::npos, record(methodP).find(" vtable=2 "));
}

}  // namespace

// Covers the lowest level, the first that writes a variable, and the highest. Each one runs
// isolated, so no objects carry over.
TEST(MemberWalk, NoCallsWritesNoCallAndNoFunctionAddress) {
  for (variablesE level : {No_variables, Global_variables, All_variables}) {
    g_no_calls_level = level;
    EXPECT_EQ(0, run_isolated(no_calls_body)) << level;
  }
}

TEST(TaCheck, FindsFaults) {
  // A minimal schema shared by all rows. It declares only the relations contain and CGF and has no
  // class FA, which is what the rows for undeclared names depend on.
  const std::string head =
      "\nSCHEME TUPLE :\n\n$INHERIT D   $ENTITY\n$INHERIT S   $ENTITY\n$INHERIT F   $ENTITY\n$INHERIT GF  F\n"
      "$INHERIT LF  F\ncontain  D   S\nCGF      F   GF\n\nSCHEME ATTRIBUTE :\n\n\nFACT TUPLE :\n\n";
  // Each row's facts continue the text right after the tuple heading and bring their own attribute
  // heading, so together they form a whole document.
  struct {
    const char *caseP;
    const char *factsP;
    const char *faultP;  // a text the check must print, or "" for none
  } cases[] = {
      {"sound", "$INSTANCE S1 S\n$INSTANCE F1 GF\ncontain S1 F1\n\nFACT ATTRIBUTE :\n\n(CGF F1 F1) {freq=1}\n", ""},
      {"hidden directory as parent", "$INSTANCE S1 S\ncontain D9 S1\n\nFACT ATTRIBUTE :\n\n", ""},
      {"missing instance", "$INSTANCE S1 S\ncontain S1 F1\n\nFACT ATTRIBUTE :\n\n", "F1 has no instance line"},
      {"missing membership end", "$INSTANCE F1 GF\nM C1 F1\n\nFACT ATTRIBUTE :\n\n", "C1 has no instance line"},
      {"two parents",
       "$INSTANCE S1 S\n$INSTANCE S2 S\n$INSTANCE F1 GF\ncontain S1 F1\ncontain S2 F1\n\nFACT ATTRIBUTE :\n\n",
       "F1 is contained twice"},
      {"cycle", "$INSTANCE F1 GF\n$INSTANCE F2 GF\ncontain F1 F2\ncontain F2 F1\n\nFACT ATTRIBUTE :\n\n",
       "contain cycle"},
      {"undeclared code", "$INSTANCE F1 GF\n\nFACT ATTRIBUTE :\n\n(RGV F1 F1) {freq=1}\n", "RGV is not declared"},
      {"undeclared class", "$INSTANCE F1 GF\n$INSTANCE V1 FA\ncontain F1 V1\n\nFACT ATTRIBUTE :\n\n",
       "class FA of V1 is not declared"},
      {"record without instance", "\nFACT ATTRIBUTE :\n\nV1 {label=\"v\" file=\".\"}\n", "V1 has no instance line"},
      {"two instance lines", "$INSTANCE F1 GF\n$INSTANCE F1 LF\n\nFACT ATTRIBUTE :\n\n", "second instance line"},
  };
  for (const auto &row : cases) {
    std::string faults = ta_check(head + row.factsP);
    // A sound row must give no output at all. For a faulty one it is enough that the expected text
    // occurs, so the check may report other faults for the same facts.
    if (!*row.faultP)
      EXPECT_EQ("", faults) << row.caseP;
    else
      EXPECT_NE(std::string::npos, faults.find(row.faultP)) << row.caseP << ": " << faults;
  }
  // A schema line may name only classes that the schema declares.
  std::string schema_fault = ta_check(
      "\nSCHEME TUPLE :\n\n$INHERIT F   $ENTITY\n$INHERIT GF  X\ncontain  F   FA\n\nSCHEME ATTRIBUTE :\n\n\n"
      "FACT TUPLE :\n\n\nFACT ATTRIBUTE :\n\n");
  // X is named as a parent class and FA as the end of a relation. Both must come out of a single
  // run, so the check has to go on after the first fault.
  EXPECT_NE(std::string::npos, schema_fault.find("class X, which it does not declare")) << schema_fault;
  EXPECT_NE(std::string::npos, schema_fault.find("class FA, which it does not declare")) << schema_fault;
}
