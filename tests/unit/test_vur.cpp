// The source scanner: the report lines of small preprocessed texts, runs of
// the real preprocessor on small C and C++ sources, and the failures of
// starting, reading and waiting for it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vur/vur.h"
#include "vur/vur_seams.h"

namespace {

// The lines of the latest report, in the order they were handed over. The callback takes no
// context argument, so it can only reach its results through a global. Nothing empties it by
// itself: a run that did not clear it first would append to the previous report.
std::vector<std::string> g_lines;

// The callback given to vur_parse and vur. The length must equal strlen, so a reported line ends
// in a NUL and holds none inside it.
void collect(int lth, char *lineP) {
  EXPECT_EQ((size_t)lth, strlen(lineP));
  // The copy has to come before the overwrite below, or the tests would compare X's. The overwrite
  // exposes a scanner that reads its line again after handing it over.
  g_lines.emplace_back(lineP, lth);
  memset(lineP, 'X', lth);  // the line is the consumer's to write into
}

// Ends each line with a newline, the last one too. No lines give "", which is what the cases with
// an empty report expect.
std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) {
    text += line + "\n";
  }
  return text;
}

// The report between "File t.c" and "End of report", one line each.
std::string scanned(const std::string &text) {
  g_lines.clear();
  // The length is passed separately, so a NUL inside the text does not end it.
  vur_parse("t.c", text.data(), text.size(), collect);
  EXPECT_GE(g_lines.size(), 2u);
  // EXPECT_GE only records a failure and goes on. Without this return, front() and back() would be
  // called on an empty vector, or a single line would give a range whose begin lies after its end.
  // Exactly two lines give an empty range and so "".
  if (g_lines.size() < 2) {
    return "";
  }
  EXPECT_EQ(g_lines.front(), "File t.c");
  EXPECT_EQ(g_lines.back(), "End of report");
  return joined(std::vector<std::string>(g_lines.begin() + 1, g_lines.end() - 1));
}

// One text and the report expected between its first and last line. The text is a std::string
// because one case holds a NUL, at which a plain C string would end.
struct caseT {
  const char *nameP;
  std::string text;
  const char *reportP;
};

const caseT cases[] = {
    {"definition and call", "# 1 \"m.c\"\nint main(void) { return f(1); }\n",
     "Source m.c\nLine 1\nFunction main\nCalls f\n"},
    {"before the first marker", "int f(void) { g(); }", "Line 0\nFunction f\nCalls g\n"},
    {"same file again, lines only where they change",
     "# 1 \"a.c\"\nint f() {\n# 3 \"a.c\"\ng(1);\n# 3 \"a.c\" 2\nh(2);\nk(3);\n}\n",
     "Source a.c\nLine 1\nFunction f\nLine 3\nCalls g\nCalls h\nLine 4\nCalls k\n"},
    {"another file", "# 1 \"a.c\"\nvoid f() {\n# 7 \"b.h\"\ng(); }",
     "Source a.c\nLine 1\nFunction f\nSource b.h\nLine 7\nCalls g\n"},
    {"the same line in another file",
     "# 2 \"h.h\"\nint h(void) { return 1; }\n# 2 \"a.c\"\nint main(void) { return h(); }\n",
     "Source h.h\nLine 2\nFunction h\nSource a.c\nLine 2\nFunction main\nCalls h\n"},
    {"member and qualified calls", "void f() { p->m(1); s.m(1); ns::h(2); ::k(3); }",
     "Line 0\nFunction f\nCalls m\nCalls m\nCalls ns::h\nCalls ::k\n"},
    {"conditions and returns", "void f() { if (x) { } while (g(y)) { } if (h(x)) { } return k(x); }",
     "Line 0\nFunction f\nCalls g\nCalls h\nCalls k\n"},
    {"nested calls after their enclosing call", "void f() { f(g(h(1))); }",
     "Line 0\nFunction f\nCalls f\nCalls g\nCalls h\n"},
    {"calls among the arguments of a call", "void f() { x = f(a(1), (b)(2), c(g(3)) + d); }",
     "Line 0\nFunction f\nCalls f\nCalls a\nCalls c\nCalls g\n"},
    {"constructor with initializers", "A::A(int x) : a(x), b(2) { c(); }",
     "Line 0\nFunction A::A\nFunction a\nFunction b\nCalls c\n"},
    {"escaped quote inside a string", "void f() { s = \"a\\\" g(b);\"; }", "Line 0\nFunction f\n"},
    {"escaped quote inside a character", "void f() { c = '\\''; g(c); }", "Line 0\nFunction f\nCalls g\n"},
    {"numbers before a parenthesis", "void f() { 0x10(a); 1e5(b); 7(c); }", "Line 0\nFunction f\n"},
    {"digit separators", "void f() { x = 1'000'000 + 0xFF'FF; g(x); }", "Line 0\nFunction f\nCalls g\n"},
    {"digit separators in arguments", "void f() { g(1'000, 0x1'F); h(2); }", "Line 0\nFunction f\nCalls g\nCalls h\n"},
    {"character literal prefix", "void f() { c = L'x'; g(u8'y'); }", "Line 0\nFunction f\nCalls g\n"},
    {"pointer and template calls", "void f() { (*fp)(x); t<T>(x); a[1](x); }", "Line 0\nFunction f\n"},
    {"prototypes and declarations at file level", "int f(int);\nextern int g(void);\nint x = h(1);\n", ""},
    {"old-style definition", "int f(a) int a; { g(a); }", ""},
    {"CR LF counts one line per pair", "# 1 \"c.c\"\r\nint f()\r\n{\r\ng();\r\n}\r\n",
     "Source c.c\nLine 1\nFunction f\nLine 3\nCalls g\n"},
    {"lone CR counts a line", "int f() {\rg();\r}", "Line 0\nFunction f\nLine 1\nCalls g\n"},
    {"pragma and stray hash lines", "void f() {\n#pragma once g(1);\nh(2); # k(3);\n}",
     "Line 0\nFunction f\nLine 1\nCalls h\n"},
    {"depth never below 0", "}}} void f() { g(); } int k(int);", "Line 0\nFunction f\nCalls g\n"},
    {"member functions end with their own body",
     "struct S { int g(int x) { return h(x); } int k(int); };\nvoid t() { u(); }",
     "Line 0\nFunction g\nCalls h\nLine 1\nFunction t\nCalls u\n"},
    {"namespace and C linkage",
     "namespace n { int f() { return g(); } int h(int); }\nextern \"C\" { void k() { m(); } void p(void); }",
     "Line 0\nFunction f\nCalls g\nLine 1\nFunction k\nCalls m\n"},
    {"catch inside a function", "void f() { try { g(); } catch (E& e) { h(); } k(); }",
     "Line 0\nFunction f\nCalls g\nCalls h\nCalls k\n"},
    {"if constexpr and else", "void f() { if constexpr (c) { g(); } else (x); h(); }",
     "Line 0\nFunction f\nCalls g\nCalls h\n"},
    {"text ends inside a literal", "void f() { g(); \"abc", "Line 0\nFunction f\nCalls g\n"},
    {"backslash before the end of the text", "void f() { g(); \"\\", "Line 0\nFunction f\nCalls g\n"},
    {"backslash before the end of a marker's name", "# 1 \"a\\", ""},
    {"unterminated literal ends at the line end", "void f() {\nc = 'x;\ng();\n}",
     "Line 0\nFunction f\nLine 2\nCalls g\n"},
    {"NUL inside the text", std::string("void f() {\0 g(); }", 18), "Line 0\nFunction f\nCalls g\n"},
    {"marker number too large for an int", "# 99999999999 \"big.c\"\nvoid f() {}", "Line 0\nFunction f\n"},
    {"marker at the largest line", "# 2147483647 \"m.c\"\nvoid f() {\ng(); }",
     "Source m.c\nLine 2147483647\nFunction f\nCalls g\n"},
    {"marker without a blank or number", "#5 \"x.c\"\nvoid f() {}\n# \"y.c\"\nvoid g() {}",
     "Line 0\nFunction f\nLine 1\nFunction g\n"},
    {"marker name unquoted", "# 1 \"a\\\\b\\\"c\\nd\\101\\0.c\" 1 3\nvoid f() {}",
     "Source a\\b\"c?dA?.c\nLine 1\nFunction f\n"},
    {"marker name holding a line end", "# 1 \"a\nb.c\"\nvoid f() {}", "Source a?b.c\nLine 1\nFunction f\n"},
};

// EXPECT_EQ lets the remaining cases run after a mismatch, and the printed name tells which one
// failed.
TEST(VurParse, Cases) {
  for (const caseT &c : cases) {
    EXPECT_EQ(scanned(c.text), c.reportP) << c.nameP;
  }
}

// No keyword that can stand before a parenthesis is a function or a call.
TEST(VurParse, Keywords) {
  // clang-format off
  const char *const keywords[] = {
      "if", "for", "while", "do", "switch", "case", "return", "sizeof", "throw", "__attribute__",
      "__mode__", "catch", "decltype", "typeof", "__typeof__", "alignof", "_Alignof", "__alignof__",
      "static_assert", "_Static_assert", "noexcept", "constexpr", "requires", "asm", "__asm",
      "__asm__", "__extension__", "__typeof", "__attribute", "_Generic", "else", "volatile",
      "__volatile__", "int", "unsigned", "char", "__builtin_offsetof", "__builtin_va_arg", "typeid",
      "__alignof", "alignas", "_Alignas", "explicit", "__volatile", "goto", "_Atomic", "new", "delete",
      "void", "short", "long", "float", "double", "signed", "bool", "_Bool", "wchar_t", "char8_t",
      "char16_t", "char32_t", "const", "__builtin_types_compatible_p", "__builtin_choose_expr",
      "__builtin_complex", "__builtin_shuffle", "__builtin_convertvector", "__builtin_has_attribute",
      "__builtin_bit_cast"};
  // clang-format on
  for (const char *keywordP : keywords) {
    std::string word = keywordP;
    EXPECT_EQ(scanned(word + " (a) { }\nvoid f() { " + word + " (x); " + word + "(y) { } }"), "Line 1\nFunction f\n")
        << keywordP;
  }
}

// Words that a keyword begins or ends, that share a keyword's length and
// first character, or that are longer than every keyword are functions and
// calls like any other.
TEST(VurParse, WordsNearKeywords) {
  // clang-format off
  const char *const words[] = {
      "i", "iff", "fi", "In", "into", "sizeo", "sizeofs", "_Alignxx", "__typeog", "__typeof_", "_Alignofx",
      "dos", "d", "char9_t", "std::int", "int::x", "__builtin_types_compatible_q",
      "__builtin_types_compatible_pp", "__builtin_types_compatible_p_x"};
  // clang-format on
  for (const char *wordP : words) {
    std::string word = wordP;
    // The word is both the function defined and the one called inside it, so a word wrongly
    // dropped as a keyword loses both lines.
    EXPECT_EQ(scanned(word + " (a) { " + word + "(x); }"), "Line 0\nFunction " + word + "\nCalls " + word + "\n")
        << wordP;
  }
}

// Calls nested deeply, each reported after the one that encloses it.
TEST(VurParse, DeepNesting) {
  // The text is f0( f1( f2( and so on, closed by 20000 parentheses. The expected order is
  // outermost first, f0 to f19999. A scanner that recursed once per level would need as many stack
  // frames.
  const int depth = 20000;
  std::string text = "void g() {";
  std::string report = "Line 0\nFunction g\n";
  for (int i = 0; i < depth; ++i) {
    text += " f" + std::to_string(i) + "(";
    report += "Calls f" + std::to_string(i) + "\n";
  }
  EXPECT_EQ(scanned(text + std::string(depth, ')') + "; }"), report);
}

// Words and file names of any length give their whole line.
TEST(VurParse, LongLines) {
  std::string word(100000, 'w');
  std::string name(100000, 'n');
  EXPECT_EQ(scanned("# 1 \"" + name + "\"\nvoid " + word + "() { " + word + "(); }"),
            "Source " + name + "\nLine 1\nFunction " + word + "\nCalls " + word + "\n");
  // The line buffer's first size: a line of 256 characters and its NUL.
  std::string callee(250, 'c');
  // "Calls " is 6 characters, and with the 250 of the name the line has exactly 256.
  EXPECT_EQ(scanned("void f() { " + callee + "(); }"), "Line 0\nFunction f\nCalls " + callee + "\n");
  g_lines.clear();
  // Called directly because scanned() fixes the file name as t.c. An empty text still gives the
  // first and last line.
  vur_parse(name.c_str(), "", 0, collect);
  EXPECT_EQ(joined(g_lines), "File " + name + "\nEnd of report\n");
  g_lines.clear();
  // A line end in the given name would split the File line in two, so it is reported as a question
  // mark.
  vur_parse("a\nb.c", "", 0, collect);
  EXPECT_EQ(joined(g_lines), "File a?b.c\nEnd of report\n");
}

// No child of the test is left unreaped.
void expect_no_child() {
  int status;
  // With WNOHANG, waitpid returns 0 for a child still running and its pid for one that has ended.
  // Only a process with no children at all gets -1 with ECHILD, so both leftovers are caught.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// Real runs in a temporary directory.
class VurRun : public ::testing::Test {
 protected:
  std::string m_dir;
  // What was written to standard error during the last run, by vur and by the preprocessor it
  // started.
  std::string m_stderr;
  int m_result;

  void SetUp() override {
    // An array rather than a pointer to a literal, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/test_vur_XXXXXX";
    m_dir = mkdtemp(pattern);
    // The program to start and the read function are globals that tests replace, so each test
    // begins from the real ones.
    g_vur_cppP = "/usr/bin/cpp";
    g_vur_readP = read;
  }

  void TearDown() override {
    // Tests point g_vur_cppP into a local string, which no longer exists once the test body has
    // returned. TearDown also runs after a failed ASSERT, so the reset belongs here and not at the
    // end of the tests.
    g_vur_cppP = "/usr/bin/cpp";
    g_vur_readP = read;
    ASSERT_EQ(system(("rm -rf " + m_dir).c_str()), 0);
  }

  std::string path(const std::string &name) { return m_dir + "/" + name; }

  // The temporary stream is closed at the end of the statement. The text is therefore on disk
  // before another process opens it, and a script is no longer open for writing when it is
  // executed.
  void write(const std::string &name, const std::string &text) { std::ofstream(path(name)) << text; }

  // A file that can't be opened gives an empty string, which differs from the sources compared
  // here.
  std::string contents(const std::string &name) {
    std::ifstream in(path(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // vur on the words, after a slot 0 that it does not read.
  void run(std::vector<std::string> words, char *slot0P = NULL) {
    // The pointers lead into the strings of words, which is taken by value: it gives writable
    // characters and lives until vur has returned.
    std::vector<char *> argv;
    argv.push_back(slot0P);
    for (std::string &word : words) {
      argv.push_back(word.data());
    }
    // vur gets no count of its words; this NULL marks their end.
    argv.push_back(NULL);
    g_lines.clear();
    // The capture redirects the descriptor itself, so a child process that inherits it is captured
    // as well. The check for the missing header's message depends on that.
    testing::internal::CaptureStderr();
    m_result = vur(argv.data(), collect);
    m_stderr = testing::internal::GetCapturedStderr();
  }

  // The Function and Calls lines of the last run.
  std::string facts() {
    std::string text;
    for (const std::string &line : g_lines) {
      // Source and Line lines are left out because they carry the temporary directory and whatever
      // files the installed preprocessor names in its own markers.
      if (line.compare(0, 9, "Function ") == 0 || line.compare(0, 6, "Calls ") == 0) {
        text += line + "\n";
      }
    }
    return text;
  }
};

TEST_F(VurRun, OptionsHandedOn) {
  ASSERT_EQ(system(("mkdir -p " + path("inc") + " " + path("inc2")).c_str()), 0);
  write("inc/h.h", "int hfun(int x) { return hcall(x); }\n");
  write("inc2/k.h", "int kfun(int x) { return kcall(x); }\n");
  write("a.c",
        "#include \"h.h\"\n#include \"k.h\"\n"
        "#ifdef WANT\nint wanted(void) { return WANT(1); }\n#endif\n"
        "#ifdef GONE\nint gone(void) { return 0; }\n#endif\n");
  // -I and -D come both with a separate value and joined to it. -UGONE must stay after -DGONE, or
  // gone() would be reported. The value of -o must not be taken for the source.
  run({"-I", path("inc"), "-I" + path("inc2"), "-D", "WANT=wcall", "-DGONE", "-UGONE", "-O2", "-c", "-o", path("a.o"),
       path("a.c")});
  EXPECT_EQ(m_result, 0) << m_stderr;
  EXPECT_EQ(g_lines.front(), "File " + path("a.c"));
  EXPECT_EQ(g_lines.back(), "End of report");
  EXPECT_EQ(facts(), "Function hfun\nCalls hcall\nFunction kfun\nCalls kcall\nFunction wanted\nCalls wcall\n");
  EXPECT_NE(joined(g_lines).find("Source " + path("inc/h.h") + "\nLine 1\nFunction hfun\n"), std::string::npos)
      << joined(g_lines);
  // The -c and -o words must not lead to an object file.
  EXPECT_EQ(access(path("a.o").c_str(), F_OK), -1);
  expect_no_child();
}

// Of several operands only the last is the source: no other is written over.
TEST_F(VurRun, OneOperand) {
  write("a.c", "int a(void) { return 1; }\n");
  write("b.c", "int b(void) { return c(); }\n");
  std::string compiler = "/usr/bin/gcc";
  // cpp takes a second operand as its output file, so handing on both names would write over b.c.
  // Slot 0 holds a compiler path to show that it is not counted as an operand.
  run({path("a.c"), path("b.c")}, compiler.data());
  EXPECT_EQ(m_result, 0) << m_stderr;
  EXPECT_EQ(g_lines.front(), "File " + path("b.c"));
  EXPECT_EQ(facts(), "Function b\nCalls c\n");
  EXPECT_EQ(contents("a.c"), "int a(void) { return 1; }\n");
  EXPECT_EQ(contents("b.c"), "int b(void) { return c(); }\n");
  // An option that lacks its value word does not take the source as it.
  run({path("b.c"), "-I"});
  EXPECT_EQ(m_result, 0) << m_stderr;
  EXPECT_EQ(facts(), "Function b\nCalls c\n");
}

// A stand-in preprocessor names its words in a line marker.
TEST_F(VurRun, PreprocessorWords) {
  // "$*" joins the words the script received with blanks, so they come back as one Source line.
  // The script opens no source, so a.c need not exist.
  write("cpp.sh", "#!/bin/sh\nprintf '# 1 \"%s\"\\nvoid f() {}\\n' \"$*\"\n");
  // The stream creates the file without execute permission, and the script can't be started until
  // it has it.
  ASSERT_EQ(chmod(path("cpp.sh").c_str(), 0755), 0);
  std::string program = path("cpp.sh");
  g_vur_cppP = program.c_str();
  run({"-I", "inc", "-DX", "-O2", "-c", "-o", "x.o", "-U", "Y", "-include", "-Iz", "a.c"});
  EXPECT_EQ(m_result, 0) << m_stderr;
  // Kept are -I, -D and -U with their values, separate or joined, and the source at the end. -O2,
  // -c, -o with x.o, and -include are dropped.
  EXPECT_EQ(joined(g_lines), "File a.c\nSource -I inc -DX -U Y -Iz a.c\nLine 1\nFunction f\nEnd of report\n");
}

// The preprocessor starts with SIGPIPE at its default, also when the
// program ignores it; a stand-in names the signals it ignores in a marker.
TEST_F(VurRun, PreprocessorStartsWithTheDefaultSigpipe) {
  // SigIgn in /proc is a hexadecimal mask of ignored signals. Inside the command substitution $$
  // still means the script's shell, not the subshell or sed.
  write("cpp.sh",
        "#!/bin/sh\nprintf '# 1 \"%s\"\\nvoid f() {}\\n' \"$(sed -n 's/^SigIgn:\\t*//p' /proc/$$/status)\"\n");
  ASSERT_EQ(chmod(path("cpp.sh").c_str(), 0755), 0);
  std::string program = path("cpp.sh");
  g_vur_cppP = program.c_str();
  // An ignored signal stays ignored across fork and exec, unlike a handled one, so the child would
  // inherit this unless vur resets it.
  void (*savedP)(int) = signal(SIGPIPE, SIG_IGN);
  run({"a.c"});
  // Restored before the checks, since a failing ASSERT returns from the test at once.
  signal(SIGPIPE, savedP);
  EXPECT_EQ(m_result, 0) << m_stderr;
  // File, Source, Line, Function and End of report make five. ASSERT is needed because the
  // following lines index into the vector.
  ASSERT_EQ(g_lines.size(), 5u) << joined(g_lines);
  ASSERT_EQ(g_lines[1].compare(0, 7, "Source "), 0) << g_lines[1];
  unsigned long long ignored = strtoull(g_lines[1].c_str() + 7, NULL, 16);
  // Signal n is bit n - 1 of the mask. On Linux SIGPIPE is 13, so the bit tested is 0x1000.
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << g_lines[1];
}

TEST_F(VurRun, CppSource) {
  write("k.cpp",
        "namespace n {\nstruct S {\n  int g(int x) { return h(x); }\n  int h(int);\n"
        "  S() : m(k()) {}\n  int m;\n  static int k();\n};\n}\n"
        "int use(n::S &s) { try { return s.g(1); } catch (int e) { return n::S::k(); } }\n");
  run({path("k.cpp")});
  EXPECT_EQ(m_result, 0) << m_stderr;
  // The declarations of h and k inside the struct give no line. The initializer m counts as a
  // Function, as in the constructor case above, and catch is no call.
  EXPECT_EQ(facts(),
            "Function g\nCalls h\nFunction S\nFunction m\nCalls k\nFunction use\nCalls g\n"
            "Calls n::S::k\n");
}

// What the compiler rejects the preprocessor still passes; a preprocessor
// that stops at a missing header still has its text scanned.
TEST_F(VurRun, RejectedSources) {
  write("bad.c", "int f(void) { g(1) undeclared_type x; return }\nint k(void) { m(); }\n");
  // Makes sure that the compiler really refuses this source; otherwise the run below would prove
  // nothing.
  ASSERT_NE(system(("gcc -c -o /dev/null " + path("bad.c") + " 2>/dev/null").c_str()), 0);
  run({path("bad.c")});
  EXPECT_EQ(m_result, 0) << m_stderr;
  EXPECT_EQ(facts(), "Function f\nCalls g\nFunction k\nCalls m\n");
  write("missing.c", "int f(void) { return g(); }\n#include \"no_such_header.h\"\nint h(void) { return 0; }\n");
  run({path("missing.c")});
  // The exit status of the preprocessor becomes the result. It stops at the include, so f before
  // it is reported and h after it is not.
  EXPECT_EQ(m_result, 1);
  EXPECT_NE(m_stderr.find("no_such_header.h"), std::string::npos) << m_stderr;
  EXPECT_EQ(facts(), "Function f\nCalls g\n");
  EXPECT_EQ(g_lines.back(), "End of report");
  expect_no_child();
}

// Output beyond the pipe's and the buffer's first size is read whole.
TEST_F(VurRun, LargeOutput) {
  std::string text;
  // The source comes to about 169,000 bytes, well over the 65,536 that a Linux pipe holds by
  // default, so it can't arrive in one piece.
  for (int i = 0; i < 5000; ++i) {
    text += "int f" + std::to_string(i) + "(int x) { return g(x); }\n";
  }
  write("big.c", text);
  run({path("big.c")});
  EXPECT_EQ(m_result, 0) << m_stderr;
  size_t functions = 0;
  for (const std::string &line : g_lines) {
    // The comparison adds 1 for a line that begins with "Function f" and 0 for others.
    functions += line.compare(0, 10, "Function f") == 0;
  }
  EXPECT_EQ(functions, 5000u);
  EXPECT_EQ(g_lines.back(), "End of report");
}

TEST_F(VurRun, NoFileName) {
  // inc is the value of -I and not an operand, so no word is left to be the source.
  run({"-O2", "-I", "inc", "-c"});
  EXPECT_EQ(m_result, -1);
  EXPECT_EQ(m_stderr, "vur: no filename in arguments\n");
  EXPECT_TRUE(g_lines.empty());
  expect_no_child();
}

TEST_F(VurRun, PreprocessorNotStarted) {
  g_vur_cppP = "/nonexistent/cpp";
  write("a.c", "int a(void) { return 1; }\n");
  run({path("a.c")});
  // A program that can't be started gives 1, unlike the -1 for missing file names, failed reads
  // and killed children.
  EXPECT_EQ(m_result, 1);
  EXPECT_EQ(m_stderr, "Return from execve /nonexistent/cpp\n");
  EXPECT_TRUE(g_lines.empty());
  expect_no_child();
}

// A preprocessor that writes nothing gives no report, only its status.
TEST_F(VurRun, NoText) {
  write("a.c", "int a(void) { return 1; }\n");
  const char *const programs[] = {"/bin/true", "/bin/false"};
  for (const char *programP : programs) {
    g_vur_cppP = programP;
    run({path("a.c")});
    // Character 5 follows "/bin/", so it is t for true, which exits with 0, and f for false, which
    // exits with 1.
    EXPECT_EQ(m_result, programP[5] == 't' ? 0 : 1) << programP;
    EXPECT_TRUE(g_lines.empty()) << programP;
  }
  expect_no_child();
}

TEST_F(VurRun, PreprocessorKilled) {
  write("cpp.sh", "#!/bin/sh\necho 'int f(void) { g(); }'\nkill -9 $$\n");
  ASSERT_EQ(chmod(path("cpp.sh").c_str(), 0755), 0);
  std::string program = path("cpp.sh");
  g_vur_cppP = program.c_str();
  run({path("a.c")});
  // A process ended by a signal has no exit status to pass on, hence -1. What it wrote before is
  // still in the pipe and is scanned all the same.
  EXPECT_EQ(m_result, -1);
  EXPECT_EQ(m_stderr, "cpp did not terminate normally\n");
  EXPECT_EQ(facts(), "Function f\nCalls g\n");
  expect_no_child();
}

// Does nothing, but must exist: an ignored SIGALRM would interrupt no call, and the default action
// would end the test program.
void on_alarm(int) {}

// Signals that interrupt the reading and the waiting are ridden out.
TEST_F(VurRun, Interrupted) {
  // The first two sleeps keep read waiting. Closing standard output then ends the text while the
  // script lives on for 0.2 seconds, which keeps waitpid waiting.
  write("cpp.sh", "#!/bin/sh\nsleep 0.1\necho 'int f(void) {'\nsleep 0.1\necho 'g(); }'\nexec >&-\nsleep 0.2\n");
  ASSERT_EQ(chmod(path("cpp.sh").c_str(), 0755), 0);
  std::string program = path("cpp.sh");
  g_vur_cppP = program.c_str();
  struct sigaction action, saved;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_alarm;  // no SA_RESTART: read and waitpid fail with EINTR
  ASSERT_EQ(sigaction(SIGALRM, &action, &saved), 0);
  // A tick every 5000 microseconds gives about 20 during each sleep of 0.1 seconds and 40 during
  // the last one.
  struct itimerval every = {{0, 5000}, {0, 5000}}, off = {{0, 0}, {0, 0}};
  // Started only after the handler is in place and stopped before the old action returns, because
  // a tick under the default action would end the process. A forked child does not inherit the
  // timer.
  setitimer(ITIMER_REAL, &every, NULL);
  run({path("a.c")});
  setitimer(ITIMER_REAL, &off, NULL);
  sigaction(SIGALRM, &saved, NULL);
  EXPECT_EQ(m_result, 0) << m_stderr;
  EXPECT_EQ(facts(), "Function f\nCalls g\n");
  expect_no_child();
}

// Has the signature of read, which it replaces through g_vur_readP. EIO is a lasting error, unlike
// EINTR, so it must not be tried again.
ssize_t failing_read(int, void *, size_t) {
  errno = EIO;
  return -1;
}

// A read error leaves neither a zombie nor a child blocked on a full pipe.
TEST_F(VurRun, ReadFails) {
  // One line of 1 MiB is far more than a pipe holds, so the preprocessor blocks in its write. It
  // can only end once the reading end is closed; waiting for it before that would hang here.
  std::string text(1 << 20, 'x');
  write("big.c", text + "\n");
  g_vur_readP = failing_read;
  run({path("big.c")});
  EXPECT_EQ(m_result, -1);
  EXPECT_EQ(m_stderr, "Can't read from cpp\n");
  EXPECT_TRUE(g_lines.empty());
  expect_no_child();
}

// Another child of the program that has ended is left for its own waiter.
TEST_F(VurRun, WaitsForItsOwnChild) {
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // _exit skips the exit handlers and buffered output copied from the test program.
    _exit(7);
  }
  siginfo_t info;
  // WNOWAIT waits for the child to end but leaves it to be reaped. It is thus certain to be ready
  // before vur runs, and a wait for just any child would pick it up.
  ASSERT_EQ(waitid(P_PID, other, &info, WEXITED | WNOWAIT), 0);
  write("a.c", "int a(void) { return b(); }\n");
  run({path("a.c")});
  EXPECT_EQ(m_result, 0) << m_stderr;
  EXPECT_EQ(facts(), "Function a\nCalls b\n");
  int status;
  // Succeeds only if vur left this child alone; its status 7 is still there to collect.
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_EQ(WEXITSTATUS(status), 7);
  expect_no_child();
}

}  // namespace
