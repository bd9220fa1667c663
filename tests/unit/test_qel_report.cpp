// The report-line consumer: report texts fed to the callback line by line,
// each in a fresh fact model, with the archives, sources, files, functions and
// calls they leave; the check of a report's end; and the reader's own reports
// of objects this machine's compiler makes, a fatal end among them.
#include "archive.h"
#include "edge.h"
#include "fact_test.h"
#include "file.h"
#include "function.h"
#include "qel.h"
#include "source.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> linesT;

// The path of an entity: a directory's path, or the archive in parentheses
// after which a member stands.
std::string path_of(const Centity *entityP) {
  if (!entityP) return "";
  if (entityP->type() == directoryE) {
    char bufferA[2048];
    entityP->full_path(bufferA, sizeof bufferA);
    return bufferA;
  }
  const Centity *parentP = entityP->m_parentP;
  if (parentP && parentP->type() == archiveE) return path_of(parentP) + "(" + entityP->m_nameP + ")";
  // No separator is added here, so the slash in "/t/lib.a" has to come from the parent's path or
  // from the name itself. A null parent adds nothing, which is why an object without one shows its
  // bare name, as in "S a.o".
  return path_of(parentP) + entityP->m_nameP;
}

std::string position(const Cfile *fileP, int lineno) {
  if (!fileP) return "";
  return " " + std::string(fileP->m_nameP) + ":" + std::to_string(lineno);
}

// The facts of the model, one a line, sorted: "A path", "S path",
// "0 source-path name" for a file 0, "F name [file:line] [in parent]" and
// "C caller callee xfreq [file:line]".
linesT facts() {
  linesT lines;
  for (Carchive *archiveP = Carchive::g_headP; archiveP; archiveP = archiveP->m_nextP)
    lines.push_back("A " + path_of(archiveP));
  for (Csource *sourceP = Csource::g_headP; sourceP; sourceP = sourceP->m_nextP)
    lines.push_back("S " + path_of(sourceP));
  for (Cfile *fileP = Cfile::g_headP; fileP; fileP = fileP->m_nextP)
    lines.push_back(std::to_string(fileP->m_number) + " " + path_of(fileP->m_parentP) + " " + fileP->m_nameP);
  for (Cfunction *bucketP : Cfunction::g_hash)
    for (Cfunction *functionP = bucketP; functionP; functionP = functionP->m_hashP)
      lines.push_back("F " + std::string(functionP->m_nameP) + position(functionP->m_fileP, functionP->m_lineno) +
                      (functionP->m_parentP ? " in " + path_of(functionP->m_parentP) : ""));
  // Both ends of an edge are read without a test, so an edge needs its caller and callee set
  // before facts() runs; its file may be null, which leaves out the position.
  for (Cedge *bucketP : Cedge::g_hash)
    for (Cedge *edgeP = bucketP; edgeP; edgeP = edgeP->m_hashP)
      lines.push_back("C " + std::string(edgeP->m_fromP->m_nameP) + " " + edgeP->m_toP->m_nameP + " x" +
                      std::to_string(edgeP->m_freq) + position(edgeP->m_fileP, edgeP->m_lineno));
  // Lists and hash chains come in an order the expected facts should not depend on. Sorting
  // removes it but keeps duplicates, which is how two "A /t/lib.a" lines can be told from one.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Instruction lines in the layouts of 32-bit and 64-bit code.
std::string insn32(const char *textP) { return std::string("00000003:\te8 fc ff ff ff       \t") + textP; }
// The address has 16 digits here against 8 in insn32, which moves the instruction text from offset
// 32 to offset 40: address and colon, tab, 21 columns of bytes, tab.
std::string insn64(const char *textP) { return std::string("0000000000000004:\te8 00 00 00 00       \t") + textP; }

// Each line goes to the callback in a writable buffer of its own.
void feed(const linesT &lines) {
  for (const std::string &line : lines) {
    std::vector<char> bufferA(line.begin(), line.end());
    bufferA.push_back('\0');
    // The length leaves out the terminating null, so an empty line is passed as length 0 with a
    // buffer that holds just the null. The buffer is gone after this turn, and a pointer kept into
    // it would dangle.
    read_object_callback((int)line.size(), bufferA.data());
  }
}

// With this working directory the table expects "Archive lib.a" to become "/t/lib.a" and "Source
// m.c" to become "/t/m.c", while the name on a File line stays as written.
char g_cwd[] = "/t";
char g_name[] = "x.o";

// The expected facts may be listed in any order, as run_report sorts a copy. The status does two
// jobs: it is compared with g_ret, and a nonzero value also makes run_report expect the failure
// message.
struct reportT {
  const char *caseP;
  linesT lines;
  linesT expected;
  int status;  // g_ret after the report
};

// Has to stand before reports, which copies these strings while it is initialized: objects in one
// translation unit are constructed in the order of their definitions, so a later head32 would be
// read before it exists.
const std::string head32[] = {"", "File a.o", "Format elf32-i386", "Disassembly of section .text"};

const reportT reports[] = {
    {"a 64-bit object gives its source and file 0, no function and no call",
     {"", "File a.o", "Format elf64-x86-64", "Disassembly of section .text", "", "Source /t/a.c", "Line 2",
      "0000000000000000 <f>:", insn64("call   9 <g>"), "End of report"},
     {"0 a.o /t/a.c", "S a.o"},
     0},
    {"32-bit headers define, call lines call, once per pair with their count",
     {head32[0], head32[1], head32[2], head32[3], "", "Source /t/a.c", "Line 5", "00000000 <f>:", "Line 6",
      insn32("call   4 <g>"), insn32("call   9 <g>"), insn32("call   e <h>+0x3"), "", "Line 9",
      "00000020 <g>:", insn32("call   24 <f>"), "End of report"},
     {"0 a.o /t/a.c", "C f g x2 /t/a.c:6", "C f h x1 /t/a.c:6", "C g f x1 /t/a.c:9", "F f /t/a.c:5", "F g /t/a.c:9",
      "F h", "S a.o"},
     0},
    {"@PLT is cut from a name longer than four, and only in capitals",
     {head32[0], head32[1], "00000000 <f>:", insn32("call   4 <g@PLT>"), insn32("call   4 <@PLT>"),
      insn32("call   4 <h@plt>"), "End of report"},
     {"C f @PLT x1", "C f g x1", "C f h@plt x1", "F @PLT", "F f", "F g", "F h@plt", "S a.o"},
     0},
    {"indirect calls, calls without '>', short lines and other mnemonics record nothing",
     {head32[0], head32[1], "00000000 <f>:", insn32("call   *%eax"), insn32("call   4 <g"), insn32("jmp    4 <g>"),
      "00000003:\te8 fc ff ff ff       \tcall", "0000000", "00000000 <h", "End of report"},
     {"F f", "S a.o"},
     0},
    {"the members of an archive: one archive, a source and file 0 each, the functions of both",
     {"Archive lib.a", "", "File a.o", "Format elf32-i386", "", "Source /t/a.c", "Line 2",
      "00000000 <f>:", insn32("call   4 <g>"), "", "File b.o", "Format elf32-i386", "", "Source /t/b.c", "Line 7",
      "00000000 <g>:", "End of report"},
     {"0 /t/lib.a(a.o) /t/a.c", "0 /t/lib.a(b.o) /t/b.c", "A /t/lib.a", "C f g x1 /t/a.c:2", "F f /t/a.c:2",
      "F g /t/b.c:7", "S /t/lib.a(a.o)", "S /t/lib.a(b.o)"},
     0},
    {"a member without line information takes no file, line or function of the one before",
     {"Archive lib.a", "", "File a.o", "Format elf32-i386", "", "Source /t/a.c", "Line 2", "00000000 <f>:", "",
      "File b.o", "Format elf32-i386", insn32("call   4 <h>"), "00000000 <g>:", "End of report"},
     {"0 /t/lib.a(a.o) /t/a.c", "A /t/lib.a", "F f /t/a.c:2", "F g", "F h", "S /t/lib.a(a.o)", "S /t/lib.a(b.o)"},
     0},
    {"every Archive and File line makes a new entity",
     {"Archive lib.a", "", "File a.o", "Archive lib.a", "", "File a.o", "End of report"},
     {"A /t/lib.a", "A /t/lib.a", "S /t/lib.a(a.o)", "S /t/lib.a(a.o)"},
     0},
    {"outside executable mode all Source lines name one file 0, each resets the line",
     {head32[0], head32[1], "", "Source /t/a.c", "Line 4", "Source /t/b.h", "00000000 <f>:", "End of report"},
     {"0 a.o /t/a.c", "F f /t/a.c:0", "S a.o"},
     0},
    {"in executable mode each Source line selects a source under the executable",
     {"", "File prog", "Format elf32-i386", "Disassembly of section .init", "", "Source /u/a.c", "Line 3",
      "00000000 <f>:", "Disassembly of section .text", "", "Source src/b.c", "Line 8",
      "00000010 <g>:", insn32("call   4 <f>"), "Source /u/a.c", "End of report"},
     {"0 prog/u/a.c /u/a.c", "0 prog/t/src/b.c /t/src/b.c", "C g f x1 /t/src/b.c:8", "F f /u/a.c:3", "F g /t/src/b.c:8",
      "S prog", "S prog/u/a.c", "S prog/t/src/b.c"},
     0},
    {"only the first Disassembly line can switch on executable mode",
     {"", "File a.o", "Disassembly of section .text", "Disassembly of section .init", "Source /u/a.c", "Source /u/b.c",
      "End of report"},
     {"0 a.o /u/a.c", "S a.o"},
     0},
    {"a .init section with more after its name is no executable",
     {"", "File a.o", "Disassembly of section .init2", "Source /u/a.c", "Source /u/b.c", "End of report"},
     {"0 a.o /u/a.c", "S a.o"},
     0},
    {"a scanner report gives its function at its line and a call at the next",
     {"File m.c", "Source m.c", "Line 3", "Function f", "Line 4", "Calls g", "End of report"},
     {"0 m.c /t/m.c", "C f g x1 /t/m.c:4", "F f /t/m.c:3", "F g", "S m.c"},
     0},
    {"a call before any function makes the callee only",
     {"File m.c", "Source m.c", "Line 1", "Calls g", "Function f", "End of report"},
     {"0 m.c /t/m.c", "F f /t/m.c:1", "F g", "S m.c"},
     0},
    {"a name with a replaced line end stays one name",
     {"File x?File y", "Function a?Function b", "End of report"},
     {"F a?Function b", "S x?File y"},
     0},
    {"Line takes the number before any other text",
     {"File m.c", "Source m.c", "Line 12abc", "Function f", "End of report"},
     {"0 m.c /t/m.c", "F f /t/m.c:12", "S m.c"},
     0},
    {"Core, Format, empty lines, tabs and dots, and unknown capitals change nothing",
     {"Core core", "File m.c", "Format elf32-i386", "", "\t...", "Function", "Calls", "Ends", "Sourced x",
      "End of report"},
     {"S m.c"},
     0},
    {"a Source line before any File line gives no file",
     {"Source /t/a.c", "Line 3", "Function f", "End of report"},
     {"F f"},
     0},
    {"End of report is found by its first thirteen characters", {"File m.c", "End of reports"}, {"S m.c"}, 0},
    {"a report without End of report fails, and keeps its facts",
     {"File m.c", "Function f", "Calls g"},
     {"C f g x1", "F f", "F g", "S m.c"},
     1},
};

// run_isolated is handed a function without parameters, so the case under test travels through
// this pointer, which the loop in ReportTexts sets before the call.
const reportT *g_reportP;

void run_report() {
  cwdP = g_cwd;
  lineno = 7;
  g_ret = 0;
  // Init has to come before the first line and final after the last, since final judges whether
  // "End of report" was seen: g_ret stays 0 if it was and becomes 1 if not.
  read_object_init(suffix_o);
  feed(g_reportP->lines);
  // Capture begins after feed, so the comparison below covers what read_object_final prints and
  // nothing printed while the lines were read.
  testing::internal::CaptureStderr();
  read_object_final(g_name);
  std::string messages = testing::internal::GetCapturedStderr();
  linesT expected = g_reportP->expected;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(facts(), expected) << g_reportP->caseP;
  EXPECT_EQ(g_ret, g_reportP->status) << g_reportP->caseP;
  EXPECT_EQ(messages, g_reportP->status ? "** Line 7: Failed to fully process x.o\n" : "") << g_reportP->caseP;
}

}  // namespace

TEST(ReportConsumer, ReportTexts) {
  for (const reportT &report : reports) {
    g_reportP = &report;
    EXPECT_EQ(0, run_isolated(run_report)) << report.caseP;
  }
}

// Neither the calls setting nor the defining source's placement applies to a
// report: calls count, and functions stay without a parent until the end.
FACT_TEST(ReportConsumer, CallsCountWhateverTheSettingAndFunctionsKeepTheirPlace) {
  cwdP = g_cwd;
  g_no_function_calls = 1;
  char path[] = "/t/a.c", name[] = "f";
  Csource *compiledP = new Csource(path, NULL);
  Cfunction *definedP = Cfunction::locate(name, 0, compiledP);
  definedP->m_fileP = new Cfile(compiledP, 1, path);
  definedP->m_lineno = 40;
  read_object_init(suffix_o);
  // The first Disassembly line names .init, which turns on executable mode, so "Source /t/a.c"
  // selects a source instead of giving prog a file. No read_object_final follows: facts() shows
  // the model as the last line left it.
  feed({"", "File prog", "Disassembly of section .init", "Source /t/a.c", "Line 3",
        "00000000 <f>:", insn32("call   4 <g>"), "End of report"});
  // The compiled source is found again; its function keeps its position.
  EXPECT_EQ(facts(), linesT({"0 /t/a.c /t/a.c", "1 /t/a.c /t/a.c", "C f g x1 /t/a.c:3", "F f /t/a.c:40 in /t/a.c",
                             "F g", "S /t/a.c", "S prog"}));
}

namespace {

// Objects that this machine's compiler makes from a fixture, in a temporary
// directory: 32-bit and 64-bit, one with a symbol table that cannot be read,
// and a text file.
class ReportedObjects : public ::testing::Test {
 public:
  static std::string s_dir;

  static void SetUpTestSuite() {
    char pattern[] = "/tmp/test_qel_report_XXXXXX";
    s_dir = mkdtemp(pattern);
    std::string source = QEL_FIXTURES "/qelo/calls.c";
    // The && chain stops at the first step that fails and hands its status to the assertion below.
    // symtab.o is a copy, so calls32.o stays readable; the patch gives its .symtab a size of
    // 0x7ffffff0, far past the end of the file, which the reader answers with "file truncated".
    std::string command = "cd " + s_dir + " && gcc -m32 -g -c " + source + " -o calls32.o && gcc -m64 -g -c " + source +
                          " -o calls64.o && cp calls32.o symtab.o && python3 " QEL_FIXTURES
                          "/../e2e/elf_patch.py symtab.o size .symtab 0x7ffffff0 && echo text > text.txt";
    ASSERT_EQ(system(command.c_str()), 0) << command;
  }

  static void TearDownTestSuite() { ASSERT_EQ(system(("rm -rf " + s_dir).c_str()), 0); }
};

std::string ReportedObjects::s_dir;
char g_program[] = "qel";

// Reads the paths in turn; the messages of all, and g_ret after each.
std::string read_objects(const std::vector<std::string> &names, std::vector<int> *statusesP) {
  g_program_nameP = g_program;
  testing::internal::CaptureStderr();
  for (const std::string &name : names) {
    std::string path = ReportedObjects::s_dir + "/" + name;
    // Cleared before each file, so that the status stored below belongs to this file and is not a
    // 1 left by an earlier failure.
    g_ret = 0;
    read_object(&path[0], suffix_o);
    statusesP->push_back(g_ret);
  }
  return testing::internal::GetCapturedStderr();
}

bool has_line(const linesT &lines, const std::string &prefix) {
  // compare gives 0 when the line starts with the prefix, and nonzero for a line shorter than the
  // prefix. A caller's "C f g x1 " ends in a space so that a count such as 12 does not match.
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string &line) { return !line.compare(0, prefix.size(), prefix); });
}

// A case of this suite, run in a fresh fact model.
#define OBJECTS_TEST(name)                                                   \
  static void name##_body();                                                 \
  TEST_F(ReportedObjects, name) { EXPECT_EQ(0, run_isolated(name##_body)); } \
  static void name##_body()

}  // namespace

OBJECTS_TEST(SixtyFourBitObjectGivesSourceAndFileZeroOnly) {
  std::vector<int> statuses;
  EXPECT_EQ(read_objects({"calls64.o"}, &statuses), "");
  EXPECT_EQ(statuses, std::vector<int>({0}));
  std::string object = ReportedObjects::s_dir + "/calls64.o";
  // The whole list is compared, so a single F or C line from the 64-bit object would fail the
  // test.
  EXPECT_EQ(facts(), linesT({"0 " + object + " " + QEL_FIXTURES "/qelo/calls.c", "S " + object}));
}

// The fatal end stops the report of its object only: what came before stays,
// and the next object is read whole.
OBJECTS_TEST(FatalEndFailsItsObjectAndTheRunGoesOn) {
  std::vector<int> statuses;
  // The damaged object is read both before and after a good one, which covers its effect on the
  // next file and a second fatal end in the same run.
  std::string messages = read_objects({"symtab.o", "calls32.o", "symtab.o"}, &statuses);
  std::string bad = ReportedObjects::s_dir + "/symtab.o";
  std::string failed = "qel: " + bad + ": file truncated\n** Line 0: Failed to fully process " + bad + "\n";
  EXPECT_NE(messages.find(failed), std::string::npos) << messages;
  EXPECT_EQ(messages.find("calls32.o"), std::string::npos) << messages;
  EXPECT_EQ(statuses, std::vector<int>({1, 0, 1}));
  linesT got = facts();
  // Both readings of symtab.o get as far as their File line, and a File line makes a new source,
  // hence two equal facts.
  EXPECT_EQ(std::count(got.begin(), got.end(), "S " + bad), 2);
  EXPECT_TRUE(has_line(got, "F f " QEL_FIXTURES "/qelo/calls.c:9")) << testing::PrintToString(got);
  EXPECT_TRUE(has_line(got, "C f g x1 ")) << testing::PrintToString(got);
}

// Writes a source into the suite's directory.
void write_source(const std::string &name, const char *textP) {
  std::ofstream(ReportedObjects::s_dir + "/" + name) << textP;
}

// Scans a source of the suite's directory as after a failed compile, with
// the command's words of the scanner; the messages, and g_ret after it.
std::string scan(const std::string &name, int *statusP) {
  std::string path = ReportedObjects::s_dir + "/" + name;
  char compiler[] = "/usr/bin/gcc", assembler[] = "x.s";
  char *argv[] = {compiler, &path[0], NULL};
  g_ret = 0;
  testing::internal::CaptureStderr();
  read_vur(assembler, suffix_c, argv);
  *statusP = g_ret;
  return testing::internal::GetCapturedStderr();
}

// A scanned function and its calls lie in the file of the Source line in
// effect at them: the header that defines it, or the source itself.
OBJECTS_TEST(ScannedFunctionsAndCallsLieInTheFileOfTheirSourceLine) {
  write_source("h2.h", "int hcall(int);\nstatic inline int hinl(int x) { return hcall(x); }\n");
  write_source("h3.h", "static int h3f(void)\n{\n  return hinl(3);\n}\n");
  write_source("bad2.c",
               "#include \"h2.h\"\nint use(int a)\n{\n  return hinl(a) + ;\n}\n#include \"h3.h\"\n"
               "int more(void) { return h3f(); }\n");
  int status;
  EXPECT_EQ(scan("bad2.c", &status), "");
  EXPECT_EQ(status, 0);
  std::string dir = ReportedObjects::s_dir + "/", source = dir + "bad2.c";
  EXPECT_EQ(
      facts(),
      linesT({"0 " + source + " " + dir + "h2.h", "1 " + source + " " + source, "2 " + source + " " + dir + "h3.h",
              "C h3f hinl x1 " + dir + "h3.h:3", "C hinl hcall x1 " + dir + "h2.h:2", "C more h3f x1 " + source + ":7",
              "C use hinl x1 " + source + ":4", "F h3f " + dir + "h3.h:1", "F hcall", "F hinl " + dir + "h2.h:2",
              "F more " + source + ":7", "F use " + source + ":2", "S " + source}));
}

// A preprocessor that stops at a missing header fails the run; the functions
// before the header stay.
OBJECTS_TEST(AScanCutShortFailsAndKeepsWhatItDelivered) {
  write_source("cut.c", "int before(void) { return kept(); }\n#include \"missing.h\"\nint after(void) { return 0; }\n");
  int status;
  std::string messages = scan("cut.c", &status);
  std::string source = ReportedObjects::s_dir + "/cut.c";
  EXPECT_NE(messages.find("missing.h"), std::string::npos) << messages;
  std::string failed = "** Line 0: Failed to preprocess " + source + "\n";
  EXPECT_EQ(messages.substr(messages.size() - std::min(messages.size(), failed.size())), failed) << messages;
  EXPECT_EQ(status, 1);
  EXPECT_EQ(facts(), linesT({"0 " + source + " " + source, "C before kept x1 " + source + ":1",
                             "F before " + source + ":1", "F kept", "S " + source}));
}

// An error that the reader only counts fails its own file, and no other.
OBJECTS_TEST(EachFileIsJudgedByItsOwnReaderStatus) {
  std::vector<int> statuses;
  // A good file follows each failing one. If an error count were carried over, calls32.o would end
  // with 1 and the statuses would not alternate 1, 0, 1, 0.
  std::string messages = read_objects({"text.txt", "calls32.o", "missing.o", "calls32.o"}, &statuses);
  std::string text = ReportedObjects::s_dir + "/text.txt", missing = ReportedObjects::s_dir + "/missing.o";
  EXPECT_EQ(messages, "qel: " + text + ": file format not recognized\n** Line 0: Failed to fully process " + text +
                          "\nqel: '" + missing + "': No such file\n** Line 0: Failed to fully process " + missing +
                          "\n");
  EXPECT_EQ(statuses, std::vector<int>({1, 0, 1, 0}));
}
