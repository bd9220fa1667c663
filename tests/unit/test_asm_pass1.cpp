// Pass 1 through read_asm on real files: the request flags of .type and .comm
// and the pending directives they consume, labels with their strings, files
// and first lines of functions, the DWARF section lines of GCC 12, and the
// file reading's messages, huge lines included.
#include "dwarf.h"
#include "file.h"
#include "function.h"
#include "label.h"
#include "qel.h"
#include "qel_asm.h"
#include "qel_tables.h"
#include "source.h"
#include "variable.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

// Feeds short assembler texts to read_asm and checks what reading leaves behind: functions and
// variables in the global hash tables, file entries, the label table, the DWARF tree and the
// messages on standard error. A test builds a text, reads it as a new source, then looks members
// up by name and parent. The tests share one process and the member tables keep their contents, so
// the new source as parent is what tells equal names apart. g_labelsP, g_file_memoryP and g_dwarf
// describe the last text read, so they must be checked before the next read.
class AsmPass1 : public testing::Test {
 protected:
  static void SetUpTestSuite() { build_qel_tables(); }
  // Set again before each test, because NoVariablesWhenVariablesAreOff leaves the global at
  // No_variables.
  void SetUp() override { g_show_variables = All_variables; }
};

// Reads text as the assembler file of a new source; returns the source and
// leaves the messages that read_asm wrote in *errorsP.
Csource *read_text(const std::string &text, std::string *errorsP = NULL) {
  // Captured even when the caller passes no errorsP; the caller then gets the text with pass 2's
  // trace lines removed, so exact comparisons see messages only.
  std::string errors;
  Csource *sourceP = read_asm_text("pass1", text, &errors);
  if (errorsP) *errorsP = without_trace(errors);
  return sourceP;
}

Cfunction *find_function(const char *nameP, const Centity *parentP) {
  // Walks every bucket and its m_hashP chain instead of hashing the name. The parent is compared
  // by pointer, so a function of the same name under an earlier source does not match.
  for (Cfunction *headP : Cfunction::g_hash)
    for (Cfunction *functionP = headP; functionP; functionP = functionP->m_hashP)
      if (!strcmp(functionP->m_nameP, nameP) && functionP->m_parentP == parentP) return functionP;
  return NULL;
}

// The parent is a source for file-level variables and a Cfunction for function statics; a static
// sought under its source gives NULL, which is how the tests tell the two placements apart.
Cvariable *find_variable(const char *nameP, const Centity *parentP) {
  for (Cvariable *headP : Cvariable::g_hash)
    for (Cvariable *variableP = headP; variableP; variableP = variableP->m_hashP)
      if (!strcmp(variableP->m_nameP, nameP) && variableP->m_parentP == parentP) return variableP;
  return NULL;
}

std::string replace_all(std::string text, const std::string &from, const std::string &to) {
  // The search goes on behind the inserted text, so a replacement that contains the pattern is not
  // replaced again. The pattern must not be empty: find would then match at each position and the
  // loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

struct requestCaseT {
  const char *nameP;
  const char *beforeP;  // the lines before the .type of NAME
  // The expected FLAG_static and FLAG_weak bits; 0 means that neither is set.
  int flags;
};

// Without a request a symbol is static. A .globl clears that, .weak alone gives FLAG_weak, and
// both together give 0. A request stays pending over other statements until the .type of its own
// symbol, and a request for another symbol has no effect.
const requestCaseT request_cases[] = {
    {"neither", "", FLAG_static},
    {"globl", " .globl NAME\n", 0},
    {"weak", " .weak NAME\n", FLAG_weak},
    {"globl and weak", " .globl NAME\n .weak NAME\n", 0},
    {"pending across statements", " .globl NAME\n .section .text\n .align 2\nx: nop\n", 0},
    {"globl of another symbol", " .globl __gxx_personality_v0\n", FLAG_static},
    {"weak of another symbol", " .weak OTHER\n .set OTHER,NAME\n", FLAG_static},
    {"globl of a prefix of the name", " .globl NAM\n", FLAG_static},
    {"tab separated", "\t.globl\tNAME\n", 0},
};

TEST_F(AsmPass1, TypeRequestOfFunctions) {
  int i = 0;
  for (const requestCaseT &c : request_cases) {
    // A number in the name keeps the cases apart. Case 2 reads " .globl function_case2", then the
    // .type line, the label and a ret.
    std::string name = "function_case" + std::to_string(++i);
    std::string text = replace_all(c.beforeP, "NAME", name) + " .type " + name + ", @function\n" + name + ":\n ret\n";
    Csource *sourceP = read_text(text);
    Cfunction *functionP = find_function(name.c_str(), sourceP);
    ASSERT_NE(functionP, nullptr) << c.nameP;
    // Only these two bits are compared, so other flags that reading sets do not disturb the case.
    EXPECT_EQ(functionP->m_flags & (FLAG_static | FLAG_weak), c.flags) << c.nameP;
  }
}

TEST_F(AsmPass1, TypeRequestOfObjects) {
  const char *types[] = {"@object", "@gnu_unique_object"};
  int i = 0;
  for (const char *typeP : types)
    for (const requestCaseT &c : request_cases) {
      // The counter runs on over both types: the nine rows give variable_case1 to 9 for @object
      // and 10 to 18 for @gnu_unique_object.
      std::string name = "variable_case" + std::to_string(++i);
      std::string text =
          replace_all(c.beforeP, "NAME", name) + " .type " + name + ", " + typeP + "\n" + name + ":\n .long 1\n";
      Csource *sourceP = read_text(text);
      Cvariable *variableP = find_variable(name.c_str(), sourceP);
      ASSERT_NE(variableP, nullptr) << c.nameP << " " << typeP;
      EXPECT_EQ(variableP->m_flags & (FLAG_static | FLAG_weak), c.flags) << c.nameP << " " << typeP;
    }
}

TEST_F(AsmPass1, LaterStaticFunctionAfterPersonalityStaysStatic) {
  Csource *sourceP = read_text(
      " .globl outer_g\n .type outer_g, @function\nouter_g:\n .globl __gxx_personality_v0\n ret\n"
      " .size outer_g, .-outer_g\n .type inner_s, @function\ninner_s:\n ret\n");
  EXPECT_EQ(find_function("outer_g", sourceP)->m_flags & FLAG_static, 0);
  // The .globl of the personality routine has no .type to consume it and is still pending here. It
  // must not make the next function global.
  EXPECT_EQ(find_function("inner_s", sourceP)->m_flags & FLAG_static, FLAG_static);
}

// An alias is another name of its target: pass 1 makes no function or
// variable for it, whatever its binding, and whether its target is known.
TEST_F(AsmPass1, SetAliasesMakeNoMembers) {
  // Covers aliases with global, weak and no binding, one with an undefined target, one set to an
  // expression and a .weakref. Nothing in the text calls or loads them, so a member by such a name
  // could only come from the directive itself.
  Csource *sourceP = read_text(
      " .file 1 \"/src/a.cpp\"\n .globl _ZN1AD2Ev\n .type _ZN1AD2Ev, @function\n_ZN1AD2Ev:\n .loc 1 7 1\n ret\n"
      " .size _ZN1AD2Ev, .-_ZN1AD2Ev\n .globl _ZN1AD1Ev\n .set _ZN1AD1Ev,_ZN1AD2Ev\n"
      " .weak _ZN1AC1Ev\n .set _ZN1AC1Ev,_ZN1AD2Ev\n .set alias_static,_ZN1AD2Ev\n"
      " .globl alias_none\n .set alias_none,undefined_target\n .set .LANCHOR0,. + 0\n"
      " .globl var_target\n .type var_target, @object\nvar_target:\n .long 1\n .globl var_alias\n"
      " .set var_alias,var_target\n .weakref lone,other\n");
  for (const char *nameP : {"_ZN1AD1Ev", "_ZN1AC1Ev", "alias_static", "alias_none", "lone", "other"})
    EXPECT_EQ(find_function(nameP, sourceP), nullptr) << nameP;
  EXPECT_EQ(find_variable("var_alias", sourceP), nullptr);
  // The targets must exist; otherwise the null results above would also pass if nothing had been
  // read.
  EXPECT_NE(find_function("_ZN1AD2Ev", sourceP), nullptr);
  EXPECT_NE(find_variable("var_target", sourceP), nullptr);
}

struct commCaseT {
  const char *nameP;
  const char *textP;
  const char *variableP;
  int flags;
};

// A .local waits for the .comm of the same symbol. In the last row the .comm of comm_y lies
// between and must leave the request of comm_d in place.
const commCaseT comm_cases[] = {
    {"local then comm", " .local comm_a\n .comm comm_a,4,4\n", "comm_a", FLAG_static},
    {"comm alone", " .comm comm_b,4,4\n", "comm_b", 0},
    {"local of another symbol", " .local comm_x\n .comm comm_c,4,4\n", "comm_c", 0},
    {"local kept for its own comm", " .local comm_d\n .comm comm_y,4,4\n .comm comm_d,8,8\n", "comm_d", FLAG_static},
};

TEST_F(AsmPass1, CommRequest) {
  for (const commCaseT &c : comm_cases) {
    Csource *sourceP = read_text(c.textP);
    Cvariable *variableP = find_variable(c.variableP, sourceP);
    ASSERT_NE(variableP, nullptr) << c.nameP;
    EXPECT_EQ(variableP->m_flags & (FLAG_static | FLAG_function_scope), c.flags) << c.nameP;
  }
}

TEST_F(AsmPass1, FunctionStaticsGoUnderTheirFunction) {
  // A name _ZZ<function>E<variable> carries its enclosing function: _ZZ5firstvE1y belongs to
  // _Z5firstv. Where the inner part has no parameter types the plain name is used, so _ZZ4mainE1x
  // belongs to main and not to _Z4main.
  struct {
    const char *textP;
    const char *variableP;
    const char *functionP;
    int flags;
  } cases[] = {
      // An enclosing name without parameter types is an extern "C" name.
      {" .local _ZZ4mainE1x\n .comm _ZZ4mainE1x,4,4\n", "_ZZ4mainE1x", "main", FLAG_static | FLAG_function_scope},
      {" .local _ZZ4cfunE1m\n .comm _ZZ4cfunE1m,4,4\n .globl cfun\n .type cfun, @function\ncfun:\n ret\n",
       "_ZZ4cfunE1m", "cfun", FLAG_static | FLAG_function_scope},
      {" .local _ZZN2ns1fEvE1k\n .comm _ZZN2ns1fEvE1k,4,4\n", "_ZZN2ns1fEvE1k", "_ZN2ns1fEv",
       FLAG_static | FLAG_function_scope},
      {" .type _ZZ5firstvE1y, @object\n_ZZ5firstvE1y:\n .long 1\n", "_ZZ5firstvE1y", "_Z5firstv",
       FLAG_static | FLAG_function_scope},
      {" .weak _ZZ6secondvE1z\n .type _ZZ6secondvE1z, @gnu_unique_object\n", "_ZZ6secondvE1z", "_Z6secondv",
       FLAG_weak | FLAG_function_scope},
  };
  for (const auto &c : cases) {
    Csource *sourceP = read_text(c.textP);
    // Most rows never declare the function, so finding it shows that reading the variable's name
    // made it, with the source as parent.
    Cfunction *functionP = find_function(c.functionP, sourceP);
    ASSERT_NE(functionP, nullptr) << c.textP;
    // Looked up under the function, not the source, since the parent is what this test is about.
    Cvariable *variableP = find_variable(c.variableP, functionP);
    ASSERT_NE(variableP, nullptr) << c.textP;
    EXPECT_EQ(variableP->m_flags & (FLAG_static | FLAG_weak | FLAG_function_scope), c.flags) << c.textP;
  }
}

TEST_F(AsmPass1, NoVariablesWhenVariablesAreOff) {
  g_show_variables = No_variables;
  Csource *sourceP = read_text(" .local off_a\n .comm off_a,4,4\n .type off_b, @object\noff_b:\n .long 1\n");
  EXPECT_EQ(find_variable("off_a", sourceP), nullptr);
  EXPECT_EQ(find_variable("off_b", sourceP), nullptr);
}

int kept_labels() {
  int n = 0;
  while (g_labelsP[n].labelP) ++n;
  return n;
}

TEST_F(AsmPass1, LabelsAndTheirStrings) {
  // The numbers on the right count statements. The quoted ';' starts no new one, a .section line
  // between .LC1 and its .string is passed over, a label before an instruction has no string, and
  // of "a: b: c" just the first label is kept.
  read_text(
      ".LASF5:\n .string \"abc\"\n"                   // 1, 2
      ".LC0:\n movl $1, %eax\n"                       // 3, 4
      ".LC1:\n .section .rodata\n .string \"x;y\"\n"  // 5, 6, 7
      ".LC2:\n .string plain\n"                       // 8, 9
      "a: b: c\n");                                   // 10
  ASSERT_EQ(kept_labels(), 5);
  struct {
    const char *labelP;
    int lineno;
    const char *stringP;
  } expected[] = {
      {".LASF5", 1, "\"abc\""}, {".LC0", 3, NULL}, {".LC1", 5, "\"x;y\""}, {".LC2", 8, "plain"}, {"a", 10, NULL}};
  for (int i = 0; i < 5; ++i) {
    labelT &label = g_labelsP[i];
    // The label points into the file's text and is not NUL-terminated, so its length must go with
    // it. The string's length counts its quotes: "abc" has 5 characters here.
    EXPECT_EQ(std::string(label.labelP, label.label_lth), expected[i].labelP);
    EXPECT_EQ(label.lineno, expected[i].lineno) << expected[i].labelP;
    if (!expected[i].stringP) {
      EXPECT_EQ(label.stringP, nullptr) << expected[i].labelP;
    } else {
      ASSERT_NE(label.stringP, nullptr) << expected[i].labelP;
      EXPECT_EQ(std::string(label.stringP, label.string_lth), expected[i].stringP);
    }
  }
}

TEST_F(AsmPass1, LabelLengthCases) {
  struct {
    int lth;
    int kept;
    int label_lth;
  } cases[] = {{200, 1, -56}, {255, 1, -1}, {256, 0, 0}, {1000000, 1, 64}};
  for (const auto &c : cases) {
    read_text(std::string(c.lth, 'L') + ":\n nop\n");
    ASSERT_EQ(kept_labels(), c.kept) << c.lth;
    if (c.kept) {
      EXPECT_EQ(g_labelsP[0].label_lth, c.label_lth) << c.lth;
    }
  }
}

TEST_F(AsmPass1, FileAndFirstLocPlaceTheFunction) {
  Csource *sourceP = read_text(
      " .file \"x.c\"\n .file 1 \"/inc/a\\\"b.h\"\n .file 2 \"/src/x.c\"\n"
      " .type f_loc, @function\nf_loc:\n .loc 9 4 1\n .loc 2 12 3\n .loc 1 30 1\n ret\n .size f_loc, .-f_loc\n"
      " .loc 1 40 1\n .type g_loc, @function\ng_loc:\n ret\n");
  Cfunction *functionP = find_function("f_loc", sourceP);
  ASSERT_NE(functionP, nullptr);
  ASSERT_NE(functionP->m_fileP, nullptr);
  EXPECT_STREQ(functionP->m_fileP->m_nameP, "/src/x.c");
  EXPECT_EQ(functionP->m_lineno, 12);
  EXPECT_EQ(find_function("g_loc", sourceP)->m_fileP, nullptr);
  ASSERT_NE(Cfile::locate(sourceP, 1), nullptr);
  EXPECT_STREQ(Cfile::locate(sourceP, 1)->m_nameP, "/inc/a\"b.h");
  // Label statement numbers stay those of the walk after the escaped quote.
  EXPECT_EQ(g_labelsP[0].lineno, 5);
}

TEST_F(AsmPass1, FileNamesAreUnquoted) {
  // Escapes are octal with one to three digits: \1a is byte 1 followed by 'a'. \000 would end the
  // name early and \400 is 256, more than a byte holds, so neither makes a file entry.
  struct {
    const char *quotedP;
    const char *nameP;  // null: no file entry
  } cases[] = {
      {"\"/s/a\\\\b.c\"", "/s/a\\b.c"}, {"\"/s/\\303\\274.c\"", "/s/\303\274.c"},
      {"\"/s/\\1a.c\"", "/s/\001a.c"},  {"\"/s/\\000.c\"", nullptr},
      {"\"/s/\\400.c\"", nullptr},
  };
  for (const auto &c : cases) {
    Csource *sourceP = read_text(std::string(" .file 1 ") + c.quotedP + "\n");
    Cfile *fileP = Cfile::locate(sourceP, 1);
    if (!c.nameP) {
      EXPECT_EQ(fileP, nullptr) << c.quotedP;
      continue;
    }
    ASSERT_NE(fileP, nullptr) << c.quotedP;
    EXPECT_STREQ(fileP->m_nameP, c.nameP) << c.quotedP;
  }
}

TEST_F(AsmPass1, SectionLinesWithAndWithoutFlags) {
  struct {
    const char *nameP;
    const char *textP;
    bool message;
  } cases[] = {
      {"flags",
       " .section .debug_info,\"\",@progbits\n.Ldebug_info0:\n .long 1\n"
       " .section .debug_abbrev,\"\",@progbits\n.Ldebug_abbrev0:\n .uleb128 0\n",
       false},
      {"no flags", " .section .debug_info\n .long 1\n .section .debug_abbrev\n .uleb128 0\n", false},
      {"no abbrev", " .section .debug_info,\"\",@progbits\n .long 1\n", true},
      {"other sections", " .section .debug_line,\"\",@progbits\n .section .debug_infox\n", true},
  };
  for (const auto &c : cases) {
    std::string errors;
    read_text(c.textP, &errors);
    // Looks for part of the message only, as the stub sections are no full unit and other text on
    // standard error must not decide the row. The name has to match whole: .debug_infox is not
    // .debug_info.
    EXPECT_EQ(errors.find("information not found") != std::string::npos, c.message) << c.nameP << ": " << errors;
  }
}

// The smallest compile unit: one abbreviation and a root without attributes.
std::string small_unit(const char *flagsP, const char *labelP) {
  std::string abbrev = std::string(" .section .debug_abbrev") + flagsP + "\n" + (*labelP ? ".Ldebug_abbrev0:\n" : "") +
                       " .uleb128 0x1\n .uleb128 0x11\n .byte 0\n .byte 0\n .byte 0\n .byte 0\n";
  // The length 0x8 counts the bytes after itself: 2 for .value, 4 for .long, 1 for the address
  // size and 1 for the abbreviation code. An attribute added to the unit must raise it.
  std::string info = std::string(" .section .debug_info") + flagsP + "\n" + labelP +
                     " .long 0x8\n .value 0x3\n .long .Ldebug_abbrev0\n .byte 0x8\n .uleb128 0x1\n";
  return abbrev + info;
}

TEST_F(AsmPass1, DwarfLoadsFromGcc12SectionLines) {
  struct {
    const char *nameP;
    const char *flagsP;
    const char *labelP;
  } cases[] = {
      {"flags and labels", ",\"\",@progbits", ".Ldebug_info0:\n"},
      {"flags, two labels", ",\"\",@progbits", ".Ldebug_info0:\n.Lother:  \n"},
      {"no flags, no label", "", ""},
      {"no flags, label", "", ".Ldebug_info0:\n"},
  };
  for (const auto &c : cases) {
    std::string errors;
    read_text(small_unit(c.flagsP, c.labelP), &errors);
    EXPECT_NE(g_dwarf.m_nodeP, nullptr) << c.nameP << ": " << errors;
    // A file without DWARF after it leaves no unit to answer for it.
    read_text(" nop\n", &errors);
    EXPECT_EQ(g_dwarf.m_nodeP, nullptr) << c.nameP;
  }
}

TEST_F(AsmPass1, MessageForFileWithoutDwarf) {
  std::string errors;
  Csource *sourceP = read_text(" nop\n", &errors);
  EXPECT_EQ(errors, std::string("** Dwarf symbol abbrev=(nil) debug=(nil) information not found in ") +
                        sourceP->m_nameP + "\n");
}

TEST_F(AsmPass1, FileMessages) {
  std::string errors;
  Csource *sourceP = read_text("", &errors);
  // The comparison is exact, so an empty file gives this one message and not the one about missing
  // DWARF as well.
  EXPECT_EQ(errors, std::string("** Line 0: ") + sourceP->m_nameP + " is empty\n");

  char pathP[] = "/pass1/dir.s";
  Csource *directoryP = new Csource(pathP, NULL);
  // A descriptor open for writing only: fstat succeeds, read fails.
  char nameP[] = "/tmp/test_asm_pass1.XXXXXX";
  int fd = mkstemp(nameP);
  // The file must hold something, or reading would stop at the message for an empty file before it
  // gets to read.
  ASSERT_EQ(write(fd, "x\n", 2), 2);
  close(fd);
  fd = open(nameP, O_WRONLY);
  // The name can go at once, because the open descriptor keeps the file alive until close.
  unlink(nameP);
  testing::internal::CaptureStderr();
  read_asm(fd, directoryP);
  errors = testing::internal::GetCapturedStderr();
  close(fd);
  EXPECT_EQ(errors, "** Line 0: read dir.s returned -1\nBad file descriptor\n");

  testing::internal::CaptureStderr();
  read_asm(-1, directoryP);
  errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "** Line 0: fstat dir.s returned -1\nBad file descriptor\n");
}

TEST_F(AsmPass1, FileThatEndsBeforeItsSize) {
  // A sysfs file claims a whole page and holds a few bytes.
  int fd = open("/sys/devices/system/cpu/online", O_RDONLY);
  if (fd < 0) GTEST_SKIP() << "no sysfs";
  char pathP[] = "/pass1/short.s";
  Csource *sourceP = new Csource(pathP, NULL);
  testing::internal::CaptureStderr();
  // A stale value on purpose: a reader that printed errno after the short read would show the text
  // of ENOENT instead.
  errno = ENOENT;
  read_asm(fd, sourceP);
  std::string errors = testing::internal::GetCapturedStderr();
  close(fd);
  // No call failed: the text is not that of some earlier failure.
  EXPECT_EQ(errors.rfind("** Line 0: read short.s returned 0\nInput/output error\n", 0), 0u) << errors;
  EXPECT_EQ(errors.find("information not found"), std::string::npos) << errors;
}

TEST_F(AsmPass1, FileBeyondWhatAnIntCountsIsNotRead) {
  char nameP[] = "/tmp/test_asm_pass1.XXXXXX";
  int fd = mkstemp(nameP);
  unlink(nameP);
  // 3 << 30 is 3221225472 bytes, above the 2147483647 that an int holds. The cast comes first, so
  // that the shift is done in off_t.
  ASSERT_EQ(ftruncate(fd, (off_t)3 << 30), 0);  // sparse: no disk used
  char pathP[] = "/pass1/huge.s";
  Csource *sourceP = new Csource(pathP, NULL);
  int size = g_file_memory_size;
  testing::internal::CaptureStderr();
  read_asm(fd, sourceP);
  std::string errors = testing::internal::GetCapturedStderr();
  close(fd);
  EXPECT_EQ(errors, "** Line 0: read huge.s returned -1\nFile too large\n");
  // The size is refused before the buffer grows for it.
  EXPECT_EQ(g_file_memory_size, size);
}

TEST_F(AsmPass1, LastLineWithoutNewline) {
  read_text(" nop\nend:");
  ASSERT_EQ(kept_labels(), 1);
  EXPECT_EQ(g_labelsP[0].lineno, 2);
  // A newline is added to a last line that has none, so the statement walk finds an end for the
  // label.
  EXPECT_STREQ(g_file_memoryP, " nop\nend:\n");
}

TEST_F(AsmPass1, HugeLines) {
  std::string huge(20 * 1000 * 1000, 'a');
  read_text(".LASF1:\n .string \"" + huge + "\"\n .type huge_f, @function\nhuge_f:\n .quad " + huge + "\n");
  ASSERT_EQ(kept_labels(), 2);
  // 20000000 characters and two quotes: the string's length is an int, unlike the signed char of a
  // label's length.
  EXPECT_EQ(g_labelsP[0].string_lth, (int)huge.size() + 2);
  EXPECT_EQ(g_labelsP[1].lineno, 4);
  // A bigger file after a smaller one, then a smaller one again: the buffer only grows.
  int size = g_file_memory_size;
  read_text(" nop\n");
  EXPECT_EQ(g_file_memory_size, size);
}

}  // namespace
