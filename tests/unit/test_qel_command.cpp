// The command driver: the path normaliser, the suffixes, both option
// tables, the compile decision and the compile and scanner vectors.
#include "qel.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::string joined(const std::vector<char *> &words) {
  std::string text;
  for (char *wordP : words) {
    if (!wordP) break;
    if (!text.empty()) text += ' ';
    text += wordP;
  }
  return text;
}

// A command from blank-separated words; the words stay valid with the object.
struct wordsT {
  std::vector<std::string> texts;
  std::vector<char *> words;
  explicit wordsT(const std::string &line) {
    size_t start = 0;
    while (start < line.size()) {
      size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      texts.push_back(line.substr(start, end - start));
      start = end + 1;
    }
    // The pointers are taken once texts is complete, since a growing vector moves its strings and
    // short ones carry their characters inside.
    for (std::string &text : texts) words.push_back(text.data());
    words.push_back(NULL);
  }
  int argc() const { return (int)texts.size(); }
};

// The scan of one command; it keeps the words that the scan points into.
struct scannedT {
  wordsT words;
  int result;
  std::string messages;
  commandT command;
  explicit scannedT(const std::string &line) : words(line) {
    testing::internal::CaptureStderr();
    result = scan_command(words.argc(), words.words.data(), &command);
    messages = testing::internal::GetCapturedStderr();
  }
  // A copied command would point into the words of the object it came from.
  scannedT(const scannedT &) = delete;
};

}  // namespace

TEST(AbsolutePath, Normalises) {
  char absolute[] = "/home/u/p", relative[] = "rel/dir", root[] = "/";
  struct {
    char *cwd;
    const char *path;
    const char *expected;
  } cases[] = {
      {absolute, "src/../inc/./a.h", "/home/u/p/inc/a.h"},
      {absolute, "/x/y", "/x/y"},
      {absolute, "a.c", "/home/u/p/a.c"},
      {NULL, "a/../b", "b"},
      {relative, "a/../b", "b"},
      {NULL, "../x", "../x"},
      {NULL, "/../x", "/../x"},
      {NULL, "/a/b/../../c", "/c"},
      {NULL, "./a/./b", "a/b"},
      {NULL, "/a/.", "/a/."},
      {NULL, "/a/..", "/a/.."},
      {NULL, "/a//b", "/a//b"},
      {NULL, "/a/.hidden/b..c", "/a/.hidden/b..c"},
      {NULL, "", ""},
      {root, "../x", "/x"},
      {root, "./a", "/a"},
      {root, "./../.././a/../b", "/b"},
      {root, "a.c", "/a.c"},
      {root, "/x", "/x"},
  };
  for (const auto &c : cases) {
    cwdP = c.cwd;
    EXPECT_STREQ(absolute_path(c.path), c.expected) << c.path << " in " << (c.cwd ? c.cwd : "(none)");
  }
  cwdP = NULL;
}

TEST(AbsolutePath, LongPathsWork) {
  char cwd[] = "/w";
  cwdP = cwd;
  // A long input with a short result: the .. takes the 100000 letters away again. The second path
  // stays long in the result.
  std::string path = std::string(100000, 'p') + "/../x.c";
  EXPECT_STREQ(absolute_path(path.c_str()), "/w/x.c");
  path = std::string(100000, 'q') + ".c";
  EXPECT_EQ(std::string(absolute_path(path.c_str())), "/w/" + path);
  cwdP = NULL;
}

TEST(Suffix, Numbers) {
  // The text after the last dot decides: x.c.o gives the number of .o, and dir.d/x ends in the
  // unknown "d/x". A word without a dot gives 11, an unknown or empty suffix -1.
  struct {
    const char *word;
    int expected;
  } cases[] = {
      {"lib.a", 0}, {"x.so", 1},  {"x.o", 2},    {"x.s", 3},   {"x.S", 4},  {"x.c", 5},      {"x.C", 6},   {"x.cc", 7},
      {"x.cxx", 8}, {"x.cpp", 9}, {"x.c++", 10}, {"prog", 11}, {"x.d", -1}, {"dir.d/x", -1}, {"x.c.o", 2}, {"x.", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(suffix_of(c.word), c.expected) << c.word;
}

TEST(ScanCommand, CompilerTable) {
  struct {
    const char *command;
    // In this table 1 comes with files to compile, 0 belongs to the command with /dev/null, and -1
    // to a missing value or an option that is not accepted. The kept, files and later columns are
    // compared only in rows with 1.
    int result;
    // Word 0 and the options that the compile will get again. Among those dropped are -c, -o,
    // optimising and linking options, -fpic and -flto, while -fno-inline stays.
    const char *kept;
    // Values in separate words must not end up here: -MF foo.d takes foo.d with it, and -m foo
    // takes foo.
    const char *files;
    const char *target;
    // Set by the exact words -S and -E. -Ex is kept as an option without setting the flag, and -Sx
    // is refused.
    bool dash_S, dash_E;
  } cases[] = {
      {"gcc -c foo.c", 1, "gcc", "foo.c", NULL, false, false},
      {"gcc -c -Dx -I inc foo.cpp", 1, "gcc -Dx -I inc", "foo.cpp", NULL, false, false},
      {"gcc -S foo.c -o out.s", 1, "gcc", "foo.c", "out.s", true, false},
      {"gcc -E foo.S", 1, "gcc", "foo.S", NULL, false, true},
      {"gcc -Ex -O2 -g3 -Wall -w -v -M -P -C -Q -h -r -lm x.c", 1, "gcc -Ex", "x.c", NULL, false, false},
      {"gcc -### -pipe -print a.c", 1, "gcc -pipe", "a.c", NULL, false, false},
      {"gcc -o x.o -c foo.c -MF foo.d -MT t -MQ q -MD", 1, "gcc", "foo.c", "x.o", false, false},
      {"gcc -L lib -Lother -l m -lz a.c", 1, "gcc", "a.c", NULL, false, false},
      {"gcc -B dir -Bx -Yx -nostdinc -traditional a.c", 1, "gcc -B dir -Bx -Yx -nostdinc -traditional", "a.c", NULL,
       false, false},
      {"gcc -D X -U Y -V v -u s -DZ -Iinc a.c", 1, "gcc -D X -U Y -V v -u s -DZ -Iinc", "a.c", NULL, false, false},
      {"gcc -G 8 -m32 -m64 -march=x -m foo a.c", 1, "gcc -m32 -m64", "a.c", NULL, false, false},
      {"gcc -aux-info f -ansi -b m -bx a.c", 1, "gcc -ansi -bx", "a.c", NULL, false, false},
      {"gcc -dD -dI -dM -dN -dA a.c", 1, "gcc -dD -dI -dM -dN", "a.c", NULL, false, false},
      {"gcc -fpic -fPIC -fpie -fPIE -flto -flto=auto -fno-inline a.c", 1, "gcc -fno-inline", "a.c", NULL, false, false},
      {"gcc -include h.h -imacros m.h -idirafter d -iprefix p -iwithprefix w -isystem s a.c", 1,
       "gcc -include h.h -imacros m.h -idirafter d -iprefix p -iwithprefix w -isystem s", "a.c", NULL, false, false},
      {"gcc -iquote q -isysroot r -imultilib m -iwithprefixbefore b -ifoo a.c", 1,
       "gcc -iquote q -isysroot r -imultilib m -iwithprefixbefore b -ifoo", "a.c", NULL, false, false},
      {"gcc -std -std=c99 -std=gnu++17 -static -shared a.c", 1, "gcc -std -std=c99 -std=gnu++17", "a.c", NULL, false,
       false},
      {"gcc -x c -xc++ -Xlinker -z a.c", 1, "gcc -x c -xc++ -Xlinker -z", "a.c", NULL, false, false},
      {"gcc --param max=1 --version a.c", 1, "gcc", "a.c", NULL, false, false},
      {"gcc a.c /dev/null", 0, "gcc", "a.c", NULL, false, false},
      {"gcc -c foo.c -o", -1, "gcc", "foo.c", NULL, false, false},
      {"gcc -I", -1, "gcc", "", NULL, false, false},
      {"gcc -T script a.c", -1, "gcc", "", NULL, false, false},
      {"gcc -Sx a.c", -1, "gcc", "", NULL, false, false},
      {"gcc -ox a.c", -1, "gcc", "", NULL, false, false},
      {"gcc -#x a.c", -1, "gcc", "", NULL, false, false},
      {"gcc - a.c", -1, "gcc", "", NULL, false, false},
      {"gcc -9 a.c", -1, "gcc", "", NULL, false, false},
  };
  for (const auto &c : cases) {
    scannedT scanned(c.command);
    const commandT &command = scanned.command;
    EXPECT_EQ(scanned.result, c.result) << c.command;
    if (c.result < 0) {
      EXPECT_NE(scanned.messages, "") << c.command;
      continue;
    }
    EXPECT_EQ(scanned.messages, "") << c.command;
    if (c.result == 0) continue;
    EXPECT_EQ(joined(command.kept), c.kept) << c.command;
    EXPECT_EQ(joined(command.files), c.files) << c.command;
    EXPECT_STREQ(command.targetP, c.target) << c.command;
    EXPECT_EQ(command.seen_dash_S, c.dash_S) << c.command;
    EXPECT_EQ(command.seen_dash_E, c.dash_E) << c.command;
    EXPECT_FALSE(command.running_as) << c.command;
  }
}

TEST(ScanCommand, AssemblerTable) {
  // After as or gas the same letters follow other rules: -D takes no value here, whereas the
  // compiler's -D X does. No option is kept, just word 0.
  struct {
    const char *command;
    int result;
    const char *files;
  } cases[] = {
      {"/usr/bin/as --64 -o x.o x.s", 1, "x.s"},
      {"/usr/bin/as --defsym a=1 x.s", 1, "x.s"},
      {"/usr/bin/gas -I inc -Iinc2 x.s", 1, "x.s"},
      {"/usr/bin/as -D -J -K -L -R -W -Z -a -f -g -n -v -w -x x.s", 1, "x.s"},
      {"/usr/bin/as -q x.s", -1, ""},
      {"/usr/bin/as x.s -o", -1, ""},
  };
  for (const auto &c : cases) {
    scannedT scanned(c.command);
    EXPECT_EQ(scanned.result, c.result) << c.command;
    EXPECT_TRUE(scanned.command.running_as) << c.command;
    if (scanned.result > 0) {
      EXPECT_EQ(joined(scanned.command.files), c.files) << c.command;
      EXPECT_EQ(joined(scanned.command.kept), scanned.words.texts[0]) << c.command;
    }
  }
}

TEST(ScanCommand, Messages) {
  // A missing value is reported with the name of the command, an unknown option with the option
  // itself; the assembler's message also shows the path it was called by.
  struct {
    const char *command;
    const char *message;
  } cases[] = {
      {"gcc -c foo.c -o", "** lineno 7: Can't scan args for gcc\n"},
      {"gcc -T x a.c", "** Line 7: Unknown compiler option '-T'\n"},
      {"/bin/as -q x.s", "** Line 7: Unknown /bin/as option '-q'\n"},
  };
  lineno = 7;
  for (const auto &c : cases) EXPECT_EQ(scannedT(c.command).messages, c.message) << c.command;
  lineno = 0;
}

TEST(ScanCommand, KindOfCommand) {
  // The last path component must be exactly as or gas, and something must stand before its slash:
  // x/as counts, while as, /as and /usr/bin/bas do not.
  struct {
    const char *word0;
    bool assembler;
  } cases[] = {
      {"/usr/bin/as", true},  {"x/as", true},  {"/as", false},          {"as", false},
      {"/usr/bin/gas", true}, {"/gas", false}, {"/usr/bin/gcc", false}, {"/usr/bin/bas", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(scannedT(std::string(c.word0) + " x.s").command.running_as, c.assembler) << c.word0;
}

TEST(CompileVector, HeadKeptOptionsSource) {
  wordsT words("gcc -c -Dx -I inc -O2 foo.cpp");
  commandT command;
  ASSERT_EQ(scan_command(words.argc(), words.words.data(), &command), 1);
  char compiler[] = "/usr/bin/g++", assembler[] = "foo.s", source[] = "foo.cpp", pre[] = "foo.S";
  // The order is compiler, target, fixed options, -S, the kept options without word 0, and the
  // source last. -c and -O2 are absent because the scan dropped them.
  EXPECT_EQ(joined(compile_vector(command, compiler, assembler, source, suffix_cpp)),
            "/usr/bin/g++ -o foo.s -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -fno-pie -S -Dx -I inc foo.cpp");
  // A source with suffix_S gets -E in place of -S; the rest of the vector is built alike.
  EXPECT_EQ(joined(compile_vector(command, compiler, assembler, pre, suffix_S)),
            "/usr/bin/g++ -o foo.s -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -fno-pie -E -Dx -I inc foo.S");
  EXPECT_EQ(compile_vector(command, compiler, assembler, source, suffix_c).back(), nullptr);
}

TEST(CompileVector, ScannerGetsDefinesIncludesAndTheSource) {
  wordsT words("gcc -DX -c -include h.h -U Y -I inc -Iinc2 -fno-inline foo.c");
  commandT command;
  ASSERT_EQ(scan_command(words.argc(), words.words.data(), &command), 1);
  char compiler[] = "gcc", source[] = "foo.c";
  std::vector<char *> scanner = scanner_vector(command, compiler, source);
  // Only -D, -U and -I pass, attached or with their value in the next word. -include h.h and
  // -fno-inline are options that the scan keeps, and they are filtered out here.
  EXPECT_EQ(joined(scanner), "gcc -DX -U Y -I inc -Iinc2 foo.c");
  EXPECT_EQ(scanner.back(), nullptr);
}

class CompileDecision : public ::testing::Test {
 protected:
  std::string dir, source, assembler;
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern has to be an array and
    // not a literal.
    char pattern[] = "/tmp/qel_decision_XXXXXX";
    dir = mkdtemp(pattern);
    source = dir + "/a.c";
    assembler = dir + "/a.s";
  }
  // The files go first because rmdir removes only an empty directory. unlink_flag is a global, so
  // it returns to 1 for other tests.
  void TearDown() override {
    unlink(source.c_str());
    unlink(assembler.c_str());
    rmdir(dir.c_str());
    unlink_flag = 1;
  }
  void make(const std::string &path, time_t when) {
    // The unnamed stream is closed at the end of this statement, before utime runs; a write
    // flushed later would set the modification time anew.
    std::ofstream(path) << "x\n";
    struct utimbuf times = {when, when};
    utime(path.c_str(), &times);
  }
};

TEST_F(CompileDecision, Table) {
  struct {
    const char *name;
    int unlink;
    // Passed in through a pointer and cleared by the decision unless the existing file is read;
    // skip_after holds the value expected afterwards.
    int skip;
    int source_time;     // 0: no source; else modification time
    int assembler_time;  // 0: no assembler file
    // The existing file is read if skip is set and it is strictly newer than the source: 200
    // against 100 is read, 200 against 200 is compiled. A missing source does not prevent reading.
    decisionE expected;
    int skip_after;
    // Becomes 1 in a single row: the file is missing and both unlink and skip are set. An
    // assembler file that was already there is not marked for removal.
    int unlink_me;
  } cases[] = {
      {"no unlink, no skip", 0, 0, 100, 200, Compile, 0, 0},
      {"no unlink, no skip, no file", 0, 0, 100, 0, Compile, 0, 0},
      {"file missing", 1, 1, 100, 0, Compile, 0, 1},
      {"file missing, no unlink", 0, 1, 100, 0, Compile, 0, 0},
      {"file exists, no skip", 1, 0, 100, 200, Compile, 0, 0},
      {"skip, assembler newer", 1, 1, 100, 200, Read_existing, 1, 0},
      {"skip, same second", 1, 1, 200, 200, Compile, 0, 0},
      {"skip, source newer", 1, 1, 300, 200, Compile, 0, 0},
      {"skip, no source", 1, 1, 0, 200, Read_existing, 1, 0},
      {"skip, no unlink, assembler newer", 0, 1, 100, 200, Read_existing, 1, 0},
  };
  for (const auto &c : cases) {
    unlink(source.c_str());
    unlink(assembler.c_str());
    if (c.source_time) make(source, c.source_time);
    if (c.assembler_time) make(assembler, c.assembler_time);
    unlink_flag = c.unlink;
    int skip = c.skip, unlink_me = 0;
    EXPECT_EQ(compile_decision(source.c_str(), assembler.c_str(), &skip, &unlink_me), c.expected) << c.name;
    EXPECT_EQ(skip, c.skip_after) << c.name;
    EXPECT_EQ(unlink_me, c.unlink_me) << c.name;
  }
}
