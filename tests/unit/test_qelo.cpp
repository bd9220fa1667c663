// The object-file reader: its report stream, the reports of objects that
// this machine's assembler makes from the fixtures, the fatal end caught by a
// host, and the error status.
#include <bfd.h>
#include <dis-asm.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "qelo/qelo.h"
#include "qelo/qelo_internal.h"

typedef std::vector<std::string> linesT;

static char g_name[] = "test_qelo";
// Both callbacks append here. report() empties it first and returns a copy, so a test can keep one
// report while making the next. The fatal test reads it directly, because a jump skips that
// return.
static linesT g_lines;
// Filled by setjmp in the fatal test and used by on_fatal(). The jump is valid only while the
// function that called setjmp is still running.
static jmp_buf g_jump;

// Checks that the length handed over equals the length of the text up to its terminator, then
// copies the text, so g_lines does not depend on how long the reader keeps its buffer.
static void collect(int lth, char *lineP) {
  EXPECT_EQ((size_t)lth, strlen(lineP)) << lineP;
  g_lines.emplace_back(lineP);
}

// A consumer that writes into every line it is handed.
static void scribble(int lth, char *lineP) {
  // Copied before the overwrite, so g_lines holds the line as the reader handed it over.
  g_lines.emplace_back(lineP);
  memset(lineP, 'X', lth);
}

// Does not return to the reader: control comes out of setjmp a second time, with the value 1.
static void on_fatal() { longjmp(g_jump, 1); }

static linesT report(const std::string &path, callbackT callback = collect) {
  g_lines.clear();
  objdumpfile(path.c_str(), callback);
  return g_lines;
}

// This machine's x86 disassembler never fails inside a section, so a
// stand-in for libopcodes' `disassembler` makes it fail at one address of the
// section .text when g_failure.set is true, and else hands out the real one.
static struct {
  bool set;
  bfd_vma vma;
  int result;
  // Null makes the failure print nothing.
  const char *textP;
} g_failure;
static disassembler_ftype g_real_fn;
// The addresses of the instructions disassembled with a relocation attached.
static std::vector<bfd_vma> g_with_reloc;

// Notes the relocation flag before deciding whether to fail, so an instruction that is made to
// fail is recorded too if it carries one.
static int failing_fn(bfd_vma vma, disassemble_info *info) {
  if (info->flags & INSN_HAS_RELOC) {
    g_with_reloc.push_back(vma);
  }
  // The address alone is ambiguous: sections of a relocatable object each start at 0, as .text and
  // .text.nosym of edges.o do. The section name picks the right one.
  if (!g_failure.set || vma != g_failure.vma || strcmp(info->section->name, ".text") != 0) {
    return g_real_fn(vma, info);
  }
  if (g_failure.textP) {
    info->fprintf_func(info->stream, "%s", g_failure.textP);
  }
  return g_failure.result;
}

// Has the name and signature of the libopcodes function, so the reader's call lands here first.
// RTLD_NEXT then finds the definition in a library loaded after this program, which needs
// libopcodes to be a shared library.
disassembler_ftype disassembler(enum bfd_architecture arch, bool big, unsigned long mach, bfd *abfd) {
  typedef disassembler_ftype (*realT)(enum bfd_architecture, bool, unsigned long, bfd *);
  static realT realP = (realT)dlsym(RTLD_NEXT, "disassembler");
  g_real_fn = realP(arch, big, mach, abfd);
  // A null result is passed on, so an architecture without a disassembler still looks like one to
  // the caller.
  return g_real_fn ? failing_fn : NULL;
}

// Objects of sections.c whose calls of static functions are relocated
// against section symbols: REL in i386 code, RELA in x86-64 code, with the
// addend 0 or pointing into the section, and the listed operands of their calls.
static const struct {
  const char *nameP;
  const char *optionsP;
  linesT operands;
} g_section_builds[] = {
    {"sections32.o", "-m32 -O2 -fno-pie", {"10 <work>", "0 <first>", "10 <work>", "31 <other>+0x11", "0 <first>"}},
    {"sections32f.o",
     "-m32 -O2 -ffunction-sections",
     {"0 <work>", "0 <first>", "0 <work>", "11 <other>+0x11", "0 <first>"}},
    {"sections64.o", "-m64 -O2 -fno-pie", {"10 <work>", "0 <first>", "10 <work>", "2c <other>+0xc", "0 <first>"}},
    {"sections64f.o",
     "-m64 -O2 -ffunction-sections",
     {"0 <work>", "0 <first>", "0 <work>", "c <other>+0xc", "0 <first>"}},
};

// The objects of the tests, made once in a temporary directory.
class Reader : public ::testing::Test {
 protected:
  static std::string s_dir;

  // ASSERT_EQ returns from its own function, which must therefore be void. A failed command ends
  // run(), not the function that called it.
  static void run(const std::string &command) { ASSERT_EQ(system(command.c_str()), 0) << command; }

  static void SetUpTestSuite() {
    char pattern[] = "/tmp/test_qelo_XXXXXX";
    s_dir = mkdtemp(pattern);
    std::string fixtures = QEL_FIXTURES "/qelo/";
    std::string patch = "python3 " QEL_FIXTURES "/../e2e/elf_patch.py ";
    run("cd " + s_dir + " && gcc -m32 -c " + fixtures + "edges.s -o edges.o" + " && gcc -m32 -c " + fixtures +
        "order.s -o order.o" + " && gcc -m32 -c " + fixtures + "calls32.s -o calls32.o" + " && gcc -m64 -c " +
        fixtures + "calls64.s -o calls64.o" + " && gcc -m32 -c " + fixtures + "loops32.s -o loops32.o" +
        " && gcc -m32 -nostdlib -static -s -Wl,-e,pick loops32.o -o stripped" +
        " && ar rc both.a calls32.o loops32.o && ar rc none.a" +
        " && : > empty.o && mkdir dir && echo text > text.txt" + " && cp calls32.o symtab.o && " + patch +
        "symtab.o size .symtab 0x7ffffff0 && ar rcS fatal.a calls32.o symtab.o loops32.o");
    for (const auto &build : g_section_builds) {
      run("cd " + s_dir + " && gcc " + build.optionsP + " -c " + fixtures + "sections.c -o " + build.nameP);
    }
    objdump_init(g_name);
  }

  static void TearDownTestSuite() { run("rm -rf " + s_dir); }

  // The reader repeats this full path in its "File" and "Archive" lines, so the expected reports
  // are built with it too.
  static std::string path(const char *nameP) { return s_dir + "/" + nameP; }
};

std::string Reader::s_dir;

TEST(Burp, AppendsAndGrows) {
  static const struct {
    const char *nameP;
    size_t lth;
  } cases[] = {
      {"empty", 0}, {"short", 5}, {"one below the start size", 119}, {"the start size", 120}, {"long", 300},
  };
  for (const auto &c : cases) {
    // The buffer comes from malloc because it has to grow: with "ab" in front, 119 characters end
    // at 121 and 120 at 122, both past the 120 in alloc. It is freed through f.buffer, which may
    // have changed by then.
    SFILE f = {(char *)malloc(121), 0, 120};
    burp(&f, "ab");
    std::string text(c.lth, 'q');
    // The result counts the characters of this call alone, not the new position.
    EXPECT_EQ(burp(&f, "%s", text.c_str()), (int)c.lth) << c.nameP;
    EXPECT_EQ(f.pos, c.lth + 2) << c.nameP;
    EXPECT_LE(f.pos, f.alloc) << c.nameP;
    EXPECT_EQ(std::string(f.buffer, f.pos), "ab" + text) << c.nameP;
    free(f.buffer);
  }
}

TEST(Burp, TextThatCannotBeFormattedAppendsNothing) {
  setlocale(LC_ALL, "C");
  // The C locale has no multibyte form for 0x100, so the formatting functions report an error
  // instead of a length.
  static const wchar_t unconvertible[] = {0x100, 0};
  SFILE f = {(char *)malloc(121), 0, 120};
  burp(&f, "Line 1\n");
  EXPECT_EQ(burp(&f, "%ls\n", unconvertible), 0);
  EXPECT_EQ(std::string(f.buffer, f.pos), "Line 1\n");
  free(f.buffer);
}

TEST(Burp, NullTextAsTheLibraryFormatsIt) {
  // The volatile keeps the compiler from seeing a constant null and treating the call specially.
  const char *volatile nullP = NULL;
  char expected[16];
  // The standard does not define %s with a null pointer, so the expected text is taken from the C
  // library itself.
  snprintf(expected, sizeof expected, "%s", nullP);
  SFILE f = {(char *)malloc(121), 0, 120};
  EXPECT_EQ(burp(&f, "%s", nullP), (int)strlen(expected));
  EXPECT_EQ(std::string(f.buffer, f.pos), expected);
  free(f.buffer);
}

// The x86 disassembler hands over each styled piece as "%.*s"; the piece is
// appended as the C library formats it, here after text that fills the
// buffer nearly to its start size.
TEST(Burp, StyledPiecesAsTheLibraryFormatsThem) {
  static const struct {
    const char *nameP;
    int precision;
    const char *textP;
  } cases[] = {
      {"whole text", 3, "mov"},
      {"precision below the length", 5, "%eax,%ebx"},
      {"text ends before the precision", 9, "ret"},
      {"empty piece", 0, "push"},
      {"negative precision: the whole text", -1, "nop"},
      {"null text without precision", -1, NULL},
      {"null text, precision below its form", 3, NULL},
      {"null text, precision of its form", 6, NULL},
  };
  std::string before(118, 'a');
  for (const auto &c : cases) {
    const char *volatile textP = c.textP;
    char expected[32];
    int lth = snprintf(expected, sizeof expected, "%.*s", c.precision, textP);
    SFILE f = {(char *)malloc(121), 0, 120};
    burp(&f, "%s", before.c_str());
    EXPECT_EQ(print_styled(&f, dis_style_text, "%.*s", c.precision, textP), lth) << c.nameP;
    EXPECT_EQ(std::string(f.buffer, f.pos), before + expected) << c.nameP;
    EXPECT_LE(f.pos, f.alloc) << c.nameP;
    free(f.buffer);
  }
}

// A missing file, an empty file and a directory give no line at all. A file that opens but is no
// object still gets the closing line.
TEST_F(Reader, PathsWithoutAReport) {
  static const struct {
    const char *nameP;
    linesT expected;
  } cases[] = {
      {"missing.o", {}},
      {"empty.o", {}},
      {"dir", {}},
      {"text.txt", {"End of report"}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(report(path(c.nameP)), c.expected) << c.nameP;
  }
}

TEST_F(Reader, ArchiveWithoutMembers) {
  EXPECT_EQ(report(path("none.a")), linesT({"Archive " + path("none.a"), "End of report"}));
}

TEST_F(Reader, ListingEdgeCases) {
  linesT expected = {
      "", "File " + path("edges.o"), "Format elf32-i386", "Disassembly of section .text", "", "00000000 <first>-0x10:",
  };
  for (int i = 0; i < 16; ++i) {
    char line[80];
    snprintf(line, sizeof line, "%08x:\t90                   \tnop", i);
    expected.push_back(line);
  }
  linesT rest = {
      "",
      "00000010 <first>:",
      "00000010:\tc3                   \tret",
      "\t...",  // eight zero bytes
      "00000019:\tc3                   \tret",
      "",
      "0000001a <tail2>:",
      "0000001a:\tc3                   \tret",
      "\t...",  // two zero bytes at the block's end
      "",
      "0000001d <tail3>:",
      "0000001d:\tc3                   \tret",
      "0000001e:\t00 00                \tadd    %al,(%eax)",  // three at the end are listed
      "\t...",
      "",
      "00000021 <long10>:",
      "00000021:\tc7 80 44 33 22 11 78 \tmovl   $0x12345678,0x11223344(%eax)",
      "00000028:\t56 34 12 ",
      "",
      "0000002b <caller>:",
      "0000002b:\t50                   \tpush   %eax",
      "0000002c:\te8 fc ff ff ff       \tcall   2d <ext>+0x2d",  // right after a one-byte instruction
      "00000031:\tb8 01 00 00 00       \tmov    $0x1,%eax",
      "00000036:\te8 fc ff ff ff       \tcall   37 <ext>+0x37",
      "0000003b:\tc3                   \tret",
      "",
      "0000003c <table>:",
      "0000003c:\t48 65 6c 6c 6f 2c 20 72 65 70 6f 72 74 21 01 02     Hello, report!..",
      "0000004c:\t74 61 69 6c                                         tail",
      "",
      "00000050 <after>:",
      "00000050:\tc3                   \tret",
      "",
      "00000051 <zeros10>:",
      "00000051:\tc3                   \tret",
      "\t...",  // ten zero bytes: the skip stops at a multiple of 4
      "0000005a:\t00 00                \tadd    %al,(%eax)",
      "0000005c:\tc3                   \tret",
      "Disassembly of section .text.nosym",
      "",
      "00000000 {.text.nosym}:",
      "00000000:\t90                   \tnop",
      "00000001:\tc3                   \tret",
      "End of report",
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(report(path("edges.o")), expected);
}

TEST_F(Reader, SymbolsAtOneAddressNameItByTheirOrder) {
  // Each header's rival at its address: a data object, a local function, a
  // name with a leading '.', names ending in ".o" and ".a", a compiler
  // marker, and a longer name beside a one-character one.
  linesT expected = {"00000000 <zfun>:",     "00000001 <zglobal>:",   "00000002 <zdot>:", "00000003 <zfile>:",
                     "00000004 <zarchive>:", "00000005 <zcompiled>:", "00000006 <o>:"};
  linesT headers;
  for (const std::string &line : report(path("order.o"))) {
    // A header has a space after its eight digits, where an instruction line has a colon.
    // Comparing the whole list also shows that each address gets one header only.
    if (line.size() > 9 && line[8] == ' ') {
      headers.push_back(line);
    }
  }
  EXPECT_EQ(headers, expected);
}

TEST_F(Reader, AFailedInstructionEndsItsBlockOnly) {
  // The block of long10 (at 0x21, one instruction) fails at its start, the
  // block of caller (at 0x2b) at its second instruction.
  static const struct {
    const char *nameP;
    bfd_vma vma;
    // Zero ends the block just as -1 does: an instruction without length would leave the walk at
    // the same address.
    int result;
    const char *textP;
    // With text, the line shows the address and the text but no bytes. Without text, the address
    // is left out as well.
    linesT expected;
  } cases[] = {
      {"failure with text", 0x21, -1, "(bad", {"00000021 <long10>:", "00000021:\t(bad"}},
      {"failure without text", 0x21, -1, NULL, {"00000021 <long10>:"}},
      {"result 0 with text", 0x21, 0, "nop?", {"00000021 <long10>:", "00000021:\tnop?"}},
      {"result 0 without text", 0x21, 0, NULL, {"00000021 <long10>:"}},
      {"failure inside a block",
       0x2c,
       -1,
       "(bad",
       {"00000021 <long10>:", "00000021:\tc7 80 44 33 22 11 78 \tmovl   $0x12345678,0x11223344(%eax)",
        "00000028:\t56 34 12 ", "", "0000002b <caller>:", "0000002b:\t50                   \tpush   %eax",
        "0000002c:\t(bad"}},
      {"failure inside a block without text",
       0x2c,
       -1,
       NULL,
       {"00000021 <long10>:", "00000021:\tc7 80 44 33 22 11 78 \tmovl   $0x12345678,0x11223344(%eax)",
        "00000028:\t56 34 12 ", "", "0000002b <caller>:", "0000002b:\t50                   \tpush   %eax"}},
  };
  for (const auto &c : cases) {
    g_failure = {true, c.vma, c.result, c.textP};
    linesT lines = report(path("edges.o"));
    // Cleared before the assertions, since a failing ASSERT_TRUE leaves the test at once and would
    // pass the failure on to later tests.
    g_failure.set = false;
    auto from = std::find(lines.begin(), lines.end(), "00000021 <long10>:");
    // The header after the failed block: caller follows long10, and table follows caller.
    auto to = std::find(lines.begin(), lines.end(), c.vma == 0x21 ? "0000002b <caller>:" : "0000003c <table>:");
    ASSERT_TRUE(from != lines.end() && to != lines.end()) << c.nameP;
    // The listing goes on with the next block, whose empty line comes first.
    EXPECT_EQ(linesT(from, to - 1), c.expected) << c.nameP;
    EXPECT_EQ(*(to - 1), "") << c.nameP;
    EXPECT_EQ(lines.back(), "End of report") << c.nameP;
  }
}

TEST_F(Reader, AFailedBlockLeavesNoRelocationToTheNext) {
  // twice, the first block of .text, fails at its start, before its call to
  // the pc thunk; h's block follows.
  g_with_reloc.clear();
  // A run without failures gives the full list of relocated instructions to compare with.
  report(path("calls32.o"));
  std::vector<bfd_vma> normal = g_with_reloc;
  g_with_reloc.clear();
  g_failure = {true, 0, -1, "(bad"};
  linesT lines = report(path("calls32.o"));
  g_failure.set = false;
  auto h = std::find_if(lines.begin(), lines.end(),
                        [](const std::string &line) { return line.size() > 9 && line.compare(8, 5, " <h>:") == 0; });
  ASSERT_TRUE(h != lines.end());
  bfd_vma h_vma = strtoul(h->c_str(), NULL, 16);
  std::vector<bfd_vma> later;
  // Keeps what the failing run should still record. A relocation left over from the first block
  // would be attached to an instruction of h and make the lists differ.
  for (bfd_vma vma : normal) {
    if (vma >= h_vma) {
      later.push_back(vma);
    }
  }
  // Without this, two empty lists would pass.
  ASSERT_FALSE(later.empty());
  EXPECT_EQ(g_with_reloc, later);
}

// The callee of every call line, as the consumer of 32-bit code reads it.
static linesT callees(const linesT &lines) {
  linesT names;
  for (const std::string &line : lines) {
    // Eight digits, a colon, a tab, 21 characters of bytes and another tab put the mnemonic at
    // column 32.
    if (line.size() > 36 && line[8] == ':' && line.compare(32, 5, "call ") == 0) {
      size_t open = line.find('<', 32);
      // Takes the text between the angle brackets, so an offset behind them is dropped:
      // "<ext>+0x2d" gives "ext".
      names.push_back(line.substr(open + 1, line.find('>', open) - open - 1));
    }
  }
  return names;
}

// The operand of every direct call line, in 32-bit and 64-bit code.
static linesT call_operands(const linesT &lines) {
  linesT operands;
  for (const std::string &line : lines) {
    size_t at = line.find("\tcall ");
    if (at != std::string::npos && line.find('<', at) != std::string::npos) {
      operands.push_back(line.substr(line.find_first_not_of(' ', at + 6)));
    }
  }
  return operands;
}

TEST_F(Reader, CallsAreNamedByTheirRelocations) {
  // sink and g are undefined, h is defined in the object, twice needs no
  // relocation, and each thunk call follows a one-byte push.
  linesT expected = {
      "__x86.get_pc_thunk.ax", "__x86.get_pc_thunk.ax", "__x86.get_pc_thunk.bx", "sink", "g", "twice", "h"};
  EXPECT_EQ(callees(report(path("calls32.o"))), expected);
}

// A PC-relative relocation against a section symbol reaches that section at
// the addend plus the distance from the field to the instruction's end.
TEST_F(Reader, CallsAgainstSectionSymbolsNameTheirTarget) {
  for (const auto &build : g_section_builds) {
    EXPECT_EQ(call_operands(report(path(build.nameP))), build.operands) << build.optionsP;
  }
}

TEST_F(Reader, SourceAndLineLinesNeverRepeat) {
  std::string source;
  std::string line;
  int lines = 0;
  for (const std::string &text : report(path("calls32.o"))) {
    if (text.rfind("Source ", 0) == 0) {
      EXPECT_NE(text, source);
      source = text;
      // A new source may begin with the line number that the old one ended with.
      line.clear();
    } else if (text.rfind("Line ", 0) == 0) {
      // Compared with the latest "Line" only, so a number may come back after a different one.
      EXPECT_NE(text, line);
      EXPECT_NE(text, "Line 0");
      line = text;
      ++lines;
    }
  }
  EXPECT_GT(lines, 3);
}

TEST_F(Reader, SixtyFourBitAddressesHaveSixteenDigits) {
  int listed = 0;
  for (const std::string &line : report(path("calls64.o"))) {
    if (line.size() > 17 && strchr("0123456789abcdef", line[0])) {
      EXPECT_TRUE(line[16] == ':' || line.compare(16, 2, " <") == 0) << line;
      // Rejects the eight-digit forms, where a colon or a "<" would stand this early.
      EXPECT_FALSE(line[8] == ':' || line[9] == '<') << line;
      ++listed;
    }
  }
  EXPECT_GT(listed, 5);
}

TEST_F(Reader, WithoutSymbolsAddressesAreBareNumbers) {
  int headers = 0;
  int branches = 0;
  for (const std::string &line : report(path("stripped"))) {
    if (line.size() > 9 && line[8] == ' ') {
      EXPECT_EQ(line.compare(8, 8, " {.text}"), 0) << line;
      ++headers;
    }
    // A find that starts past the end returns npos, so short lines are harmless here.
    size_t operand = line.find(" 0x", 32);
    // Direct jumps and calls only: a '*' marks an indirect one, which has no fixed target.
    if (line.size() > 36 && line[8] == ':' && (line[32] == 'j' || line.compare(32, 5, "call ") == 0) &&
        line.find('*') == std::string::npos) {
      EXPECT_NE(operand, std::string::npos) << line;
      EXPECT_EQ(line.find('<'), std::string::npos) << line;
      ++branches;
    }
  }
  EXPECT_EQ(headers, 1);
  EXPECT_GT(branches, 3);
}

TEST_F(Reader, ArchiveMembersAndALongHeader) {
  linesT lines = report(path("both.a"));
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Archive " + path("both.a"));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "File calls32.o");
  EXPECT_EQ(lines.back(), "End of report");
  int files = 0;
  bool long_header = false;
  for (const std::string &line : lines) {
    files += line.rfind("File ", 0) == 0;
    // The size test comes first and keeps size() - 2 in range. The Burp tests start with 120
    // bytes, so this header is longer than such a buffer.
    long_header |= line.size() > 120 && line.find("<a_function_with_a_rather_long_name") == 9 &&
                   line.compare(line.size() - 2, 2, ">:") == 0;
  }
  EXPECT_EQ(files, 2);
  EXPECT_TRUE(long_header);
}

// Equal reports show that the reader does not build a later line from text it has already handed
// out.
TEST_F(Reader, WritingIntoALineChangesNoLaterLine) {
  linesT plain = report(path("loops32.o"));
  EXPECT_EQ(report(path("loops32.o"), scribble), plain);
}

TEST_F(Reader, CaughtFatalEndLetsTheHostGoOn) {
  linesT good = report(path("calls32.o"));
  std::string bad = path("symtab.o");
  objdump_init(g_name, on_fatal);
  // Locals changed after setjmp have reliable values after a jump only if they are volatile.
  volatile int caught = 0;
  // The second round shows that a caught fatal end can be followed by another one, not just by a
  // good report.
  for (volatile int round = 0; round < 2; round = round + 1) {
    g_lines.clear();
    // Nothing with a destructor lives between here and the jump.
    if (setjmp(g_jump) == 0) {
      objdumpfile(bad.c_str(), collect);
      ADD_FAILURE() << "no fatal end";
    } else {
      ++caught;
    }
    // The report ends at the fatal condition, without "End of report".
    EXPECT_EQ(g_lines, linesT({"", "File " + bad, "Format elf32-i386"}));
    EXPECT_EQ(report(path("calls32.o")), good);
  }
  EXPECT_EQ(caught, 2);
  EXPECT_EQ(objdump_finalize(), 1);
  // Installs the default again, so later tests do not jump into a function that has returned.
  objdump_init(g_name);
}

// A fatal end inside an archive member ends that member's report only: the
// archive goes on with its next member, and its status is 1.
TEST_F(Reader, CaughtFatalEndInAnArchiveMemberEndsThatMemberOnly) {
  linesT expected = report(path("both.a"));
  expected[0] = "Archive " + path("fatal.a");
  auto second = std::find(expected.begin(), expected.end(), "File loops32.o");
  ASSERT_TRUE(second != expected.end());
  expected.insert(second - 1, {"", "File symtab.o", "Format elf32-i386"});
  std::string archive = path("fatal.a");
  objdump_init(g_name, on_fatal);
  g_lines.clear();
  testing::internal::CaptureStderr();
  volatile int status = -1;
  // Nothing with a destructor lives between here and the jump.
  if (setjmp(g_jump) == 0) {
    status = objdumpfile(archive.c_str(), collect);
  }
  EXPECT_EQ(status, 1) << "the fatal end left the archive";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("test_qelo: symtab.o: file truncated\n"), std::string::npos);
  EXPECT_EQ(g_lines, expected);
  objdump_init(g_name);
}

// Neither objdump_finalize() nor a new objdump_init() nor a good report clears the status, so it
// carries over to later tests in the same process.
TEST_F(Reader, ErrorStatusStaysOnceSet) {
  report(path("text.txt"));
  EXPECT_EQ(objdump_finalize(), 1);
  objdump_init(g_name);
  report(path("calls32.o"));
  EXPECT_EQ(objdump_finalize(), 1);
}

// The return value belongs to one call, unlike the lasting status: good paths after text.txt give
// 0 again. Missing files and directories also count as 0.
TEST_F(Reader, EachPathReturnsItsOwnStatus) {
  static const struct {
    const char *nameP;
    int status;
  } cases[] = {
      {"text.txt", 1}, {"calls32.o", 0}, {"both.a", 0}, {"missing.o", 0}, {"dir", 0}, {"text.txt", 1}, {"empty.o", 0},
  };
  testing::internal::CaptureStderr();
  for (const auto &c : cases) {
    EXPECT_EQ(objdumpfile(path(c.nameP).c_str(), collect), c.status) << c.nameP;
  }
  testing::internal::GetCapturedStderr();
}
