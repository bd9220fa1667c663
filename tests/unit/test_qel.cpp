// The entry's own operations: splitting a recorded command line, and the
// settings from double-dash options and the environment with their list
// grammar.
#include "qel.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct parsedT {
  int count;
  std::string words;  // joined by '|'
  std::string messages;
  std::string cwd;
};

// Runs parse_command on a private copy: it cuts the line up in place, and the words and cwdP point
// into that buffer. The result therefore holds copies.
parsedT parse(const std::string &text) {
  std::string line = text;
  // Each string needs two quote characters, so half the length bounds the number of words, with
  // room left for the closing NULL: a line of 7 characters gets 5 slots. The text "unset" makes a
  // missing NULL show up in the check below.
  std::vector<char *> words(line.size() / 2 + 2, (char *)"unset");
  testing::internal::CaptureStderr();
  parsedT parsed;
  cwdP = NULL;  // it would point into an earlier test's line
  parsed.count = parse_command(line.data(), words.data());
  parsed.messages = testing::internal::GetCapturedStderr();
  for (int i = 0; i < parsed.count; ++i) parsed.words += (i ? "|" : "") + std::string(words[i]);
  if (parsed.count > 0) {
    EXPECT_EQ(words[parsed.count], nullptr) << text;
  }
  parsed.cwd = cwdP ? cwdP : "";
  cwdP = NULL;
  return parsed;
}

// A variable that a test puts into the environment must be listed here, or it would reach the
// tests that follow.
const char *const qel_variables[] = {"QEL_COMPILE", "QEL_UNLINK", "QEL_IGNORE", "QEL_FORCE",
                                     "QEL_SILENT",  "QEL_SKIP",   "QEL_LIFT"};

// The settings are process-wide and outlive a case, so this runs before each call of settings to
// give the expected values a known start.
void initial_settings() {
  compile_flag = unlink_flag = silent_flag = 1;
  skip_flag = 0;
  g_show_variables = Global_variables;
  g_no_function_calls = g_debug_dwarf = 0;
  for (int i = 0; i < 12; ++i) ignore[i] = force[i] = 0;
  for (const char *nameP : qel_variables) unsetenv(nameP);
}

struct settingsT {
  int argc;
  std::string arguments;
  std::string lines;
  std::string messages;
};

// Feeds the arguments to get_environment, which takes its own options out of the array and returns
// the new count. What remains after the program name is joined for comparison, and the array must
// still end in NULL.
settingsT settings(const std::vector<std::string> &arguments) {
  std::vector<std::string> texts = arguments;
  std::vector<char *> argv;
  static char program[] = "qel";
  argv.push_back(program);
  for (std::string &text : texts) argv.push_back(text.data());
  argv.push_back(NULL);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  settingsT result;
  result.argc = get_environment(argv.data());
  result.messages = testing::internal::GetCapturedStderr();
  result.lines = testing::internal::GetCapturedStdout();
  for (int i = 1; i < result.argc; ++i) result.arguments += (i > 1 ? " " : "") + std::string(argv[i]);
  EXPECT_EQ(argv[result.argc], nullptr);
  return result;
}

// Names come out in the order of the suffixes table and not of the list given: "o , so" yields
// "so,o".
std::string suffix_set(const int *setP) {
  std::string names;
  for (int i = 0; i < 11; ++i)
    if (setP[i]) names += (names.empty() ? "" : ",") + std::string(suffixes[i]);
  return names;
}

}  // namespace

TEST(ParseCommand, Lines) {
  struct {
    const char *line;
    int count;
    const char *words;
    const char *cwd;
    const char *messages;
  } cases[] = {
      {"\"/tmp\" \"gcc\" \"-c\" \"a.c\"\n", 3, "gcc|-c|a.c", "/tmp", ""},
      {"\"/tmp\",\"gcc\" ,\t\"-c\",,\"a.c\" \r\n", 3, "gcc|-c|a.c", "/tmp", ""},
      {"\"/tmp\",\"gcc\" , \"-c\" junk \"a.c\" trailing\n", 3, "gcc|-c|a.c", "/tmp",
       "** Line 0: Unquoted text ignored >junk\n** Line 0: Unquoted text ignored >trailing\n"},
      {"\"/tmp\" \"gcc\" \"-c\" lost.c, x \"kept.c\"\n", 3, "gcc|-c|kept.c", "/tmp",
       "** Line 0: Unquoted text ignored >lost.c, x\n"},
      {"\"/tmp\"\"gcc\"\"-c\"\"a.c\"", 3, "gcc|-c|a.c", "/tmp", ""},
      {"\"/tmp\" \"-DX=\\\"y\\\"\" \"a\\\\b\" \"\\x\"\n", 3, "-DX=\"y\"|a\\b|x", "/tmp", ""},
      {"\"/\" \"\"\n", 1, "", "/", ""},
  };
  for (const auto &c : cases) {
    parsedT parsed = parse(c.line);
    EXPECT_EQ(parsed.count, c.count) << c.line;
    EXPECT_EQ(parsed.words, c.words) << c.line;
    EXPECT_EQ(parsed.cwd, c.cwd) << c.line;
    EXPECT_EQ(parsed.messages, c.messages) << c.line;
  }
}

TEST(ParseCommand, Refusals) {
  lineno = 4;
  struct {
    const char *line;
    const char *message;
  } cases[] = {
      {"\n", "** Line 4: Missing cwd start '\"' >\n\n"},
      {"/tmp gcc\n", "** Line 4: Missing cwd start '\"' >/tmp gcc\n\n"},
      {"\"/tmp\" \"gcc\n", "** Line 4: Missing end '\" >gcc\n'\n"},
      {"\"/tmp\" \"gcc\\", "** Line 4: Missing end '\" >gcc\\'\n"},
      {"\"/tm", "** Line 4: Missing end '\" >/tm'\n"},
      {"\"/tmp\"\n", "** Line 4: Missing cmd '\" >\"/tmp'\n"},
      {"\"/t\\mp\" junk\n", "** Line 4: Unquoted text ignored >junk\n** Line 4: Missing cmd '\" >\"/tmp'\n"},
      {"\"/no/such/dir\" \"gcc\"\n", "** Line 4: Can't change directory to /no/such/dir\nNo such file or directory\n"},
  };
  for (const auto &c : cases) {
    parsedT parsed = parse(c.line);
    EXPECT_EQ(parsed.count, -1) << c.line;
    EXPECT_EQ(parsed.messages, c.message) << c.line;
  }
  lineno = 0;
}

TEST(ParseCommand, ChangesDirectoryBeforeLaterStringsFail) {
  // Starting from / makes sure that /tmp can only come from the parse, which then fails on the
  // unclosed second string and does not go back. getcwd resolves links, so /tmp must be a real
  // directory.
  ASSERT_EQ(chdir("/"), 0);
  parse("\"/tmp\" \"gcc");
  char buffer[64];
  EXPECT_STREQ(getcwd(buffer, sizeof buffer), "/tmp");
}

TEST(ParseCommand, ManyWordsAndLongWords) {
  std::string line = "\"/tmp\"";
  for (int i = 0; i < 5000; ++i) line += " \"w" + std::to_string(i) + "\"";
  line += " \"" + std::string(100000, 'x') + "\"\n";
  parsedT parsed = parse(line);
  EXPECT_EQ(parsed.count, 5001);
  EXPECT_EQ(parsed.words.size(), parsed.words.rfind('|') + 1 + 100000);
}

TEST(Settings, LinesAndFlags) {
  struct {
    std::vector<std::string> arguments;
    // The two lists are printed even when nobody sets them. With QEL_COMPILE=NO the unlink and
    // skip settings print nothing: unlink still becomes 0, but the request to skip has no effect.
    // An empty QEL_SILENT counts as yes, and of two QEL_IGNORE options the last wins.
    const char *lines;
    int compile, unlink, silent, skip;
  } cases[] = {
      // clang-format off
      {{}, "// QEL_IGNORE=a;o;so\n// QEL_FORCE=v\n", 1, 1, 1, 0},
      {{"--QEL_COMPILE=NO", "--QEL_UNLINK=no", "--QEL_SKIP=yes"},
       "// QEL_COMPILE=NO// Will not compile source code (Extract by directly examining source code)\n"
       "// QEL_IGNORE=a;o;so\n// QEL_FORCE=v\n",
       0, 0, 1, 0},
      {{"--QEL_COMPILE=yes"},
       "// QEL_COMPILE=yes// Will not compile source code (Extract by compiling source code to assembler)\n"
       "// QEL_IGNORE=a;o;so\n// QEL_FORCE=v\n",
       1, 1, 1, 0},
      {{"--QEL_SILENT=No"},
       "// QEL_SILENT=No// Will not echo commands (Echoing compiler commands)\n// QEL_IGNORE=a;o;so\n"
       "// QEL_FORCE=v\n",
       1, 1, 0, 0},
      {{"--QEL_SILENT=", "--QEL_UNLINK=NO", "--QEL_SKIP=Yes"},
       "// QEL_SILENT=// Will not echo commands (Compiler commands not shown)\n"
       "// QEL_UNLINK=NO (Generated *.s files preserved)\n// QEL_SKIP=Yes (Pre-existing *.s files used)\n"
       "// QEL_IGNORE=a;o;so\n// QEL_FORCE=v\n",
       1, 0, 1, 1},
      {{"--QEL_UNLINK=yes", "--QEL_SKIP=no"},
       "// QEL_UNLINK=yes (Generated *.s files removed)\n// QEL_SKIP=no (Pre-existing *.s files ignored)\n"
       "// QEL_IGNORE=a;o;so\n// QEL_FORCE=v\n",
       1, 1, 1, 0},
      {{"--QEL_IGNORE=c", "--QEL_IGNORE=", "--QEL_FORCE="}, "// QEL_IGNORE=\n// QEL_FORCE=\n", 1, 1, 1, 0},
      // clang-format on
  };
  for (const auto &c : cases) {
    initial_settings();
    settingsT result = settings(c.arguments);
    std::string name = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(result.lines, c.lines) << name;
    EXPECT_EQ(compile_flag, c.compile) << name;
    EXPECT_EQ(unlink_flag, c.unlink) << name;
    EXPECT_EQ(silent_flag, c.silent) << name;
    EXPECT_EQ(skip_flag, c.skip) << name;
    EXPECT_EQ(result.argc, 1) << name;
  }
}

TEST(Settings, OptionsAreTakenOutWhereverTheyStand) {
  // A QEL_ option needs two dashes and its equals sign: -QEL_IGNORE=x and --QEL_IGNOREx stay in
  // the array. In the first row four of six arguments remain, which with the program name makes 5.
  struct {
    std::vector<std::string> arguments;
    int argc;
    const char *left;
    int debug_dwarf;
  } cases[] = {
      {{"-c", "--QEL_LIFT=x", "a.c", "--DEBUG_DWARFY", "--other", "-"}, 5, "-c a.c --other -", 1},
      {{"--QEL_IGNORE=a", "--QEL_FORCE=v"}, 1, "", 0},
      {{"-", "--QEL_SKIP=yes", "-c"}, 3, "- -c", 0},
      {{"-QEL_IGNORE=x", "--QEL_IGNOREx"}, 3, "-QEL_IGNORE=x --QEL_IGNOREx", 0},
  };
  for (const auto &c : cases) {
    initial_settings();
    settingsT result = settings(c.arguments);
    EXPECT_EQ(result.argc, c.argc) << c.left;
    EXPECT_EQ(result.arguments, c.left);
    EXPECT_EQ(g_debug_dwarf, c.debug_dwarf) << c.left;
  }
}

TEST(Settings, EnvironmentAndOptionTexts) {
  initial_settings();
  setenv("QEL_IGNORE", "o , so", 1);
  setenv("QEL_SILENT", "no", 1);
  setenv("QEL_LIFT", "1", 1);
  settingsT result = settings({"--QEL_FORCE=c"});
  EXPECT_EQ(result.lines,
            "// QEL_SILENT=no// Will not echo commands (Echoing compiler commands)\n// QEL_IGNORE=o , so\n"
            "// QEL_FORCE=c\n");
  // The compiler inherits the environment unchanged.
  EXPECT_STREQ(getenv("QEL_IGNORE"), "o , so");
  EXPECT_EQ(suffix_set(ignore), "so,o");
  EXPECT_EQ(suffix_set(force), "c");

  initial_settings();
  setenv("QEL_IGNORE", "c", 1);
  setenv("QEL_UNLINK", "no", 1);
  // The option replaces the list from the environment, so c is not ignored. QEL_COMPILE=no keeps
  // the unlink line from being printed, though the flag is set all the same.
  result = settings({"--QEL_IGNORE=s", "--QEL_COMPILE=no"});
  EXPECT_EQ(suffix_set(ignore), "s");
  EXPECT_EQ(result.lines.find("QEL_UNLINK"), std::string::npos);
  EXPECT_EQ(unlink_flag, 0);

  initial_settings();
  setenv("QEL_UNLINK", "no", 1);
  result = settings({});
  EXPECT_NE(result.lines.find("// QEL_UNLINK=no (Generated *.s files preserved)\n"), std::string::npos);
  EXPECT_EQ(unlink_flag, 0);
  initial_settings();
}

TEST(Settings, ListGrammar) {
  // Comma, semicolon and colon separate names. Blanks around a name are dropped while one inside
  // it stays: "a b" is a single unknown name. Case matters for suffixes, so S and C are known and
  // A is not. An unknown name is reported and the rest of the list still counts.
  struct {
    const char *ignore_list;  // NULL: the default
    const char *force_list;
    // An ignored V word lowers the detail to just below the kind it names: VS gives
    // Global_variables, VL gives Function_parameters, and of "VS;VL" the last counts. A forced one
    // includes the named kind: VS gives Static_variables. The force list is applied second, so its
    // default turns the No_variables of an ignored v into All_variables.
    variablesE detail;
    // Set by an ignored word that starts with f in either case, such as Fred; in the force list F
    // is just an unknown suffix.
    int no_calls;
    const char *ignored;
    const char *forced;
    const char *messages;
  } cases[] = {
      {NULL, NULL, All_variables, 0, "a,so,o", "", ""},
      {" o ;so", "", Global_variables, 0, "so,o", "", ""},
      {"A;S;C", "", Global_variables, 0, "S,C", "", "** Can't ignore suffix \"A\" - unknown\n"},
      {"v", NULL, All_variables, 0, "", "", ""},
      {"v", "o", No_variables, 0, "", "o", ""},
      {"v", "", No_variables, 0, "", "", ""},
      {"", "", Global_variables, 0, "", "", ""},
      {"VA", "", No_variables, 0, "", "", ""},
      {"vg", "", No_variables, 0, "", "", ""},
      {"VS", "", Global_variables, 0, "", "", ""},
      {"Vf", "", Static_variables, 0, "", "", ""},
      {"VP", "", Static_function_variables, 0, "", "", ""},
      {"VL", "", Function_parameters, 0, "", "", ""},
      {"VN", "", All_variables, 0, "", "", ""},
      {"VX", "", Global_variables, 0, "", "", ""},
      {"VS;VL", "", Function_parameters, 0, "", "", ""},
      {"Fred", "", Global_variables, 1, "", "", ""},
      {"f,c++:cxx", "", Global_variables, 1, "cxx,c++", "", ""},
      {"\t ;, ;", "", Global_variables, 0, "", "", ""},
      {"", "V", All_variables, 0, "", "", ""},
      {"", "VL", All_variables, 0, "", "", ""},
      {"", "vg", Global_variables, 0, "", "", ""},
      {"", "VS", Static_variables, 0, "", "", ""},
      {"", "VF", Static_function_variables, 0, "", "", ""},
      {"", "VP", Function_parameters, 0, "", "", ""},
      {"", "VN", No_variables, 0, "", "", ""},
      {"VN", "VX", All_variables, 0, "", "", ""},
      {"", "F;so;x", Global_variables, 0, "", "so",
       "** Can't force suffix \"F\" - unknown\n** Can't force suffix \"x\" - unknown\n"},
      {"a b;.o", "", Global_variables, 0, "", "",
       "** Can't ignore suffix \"a b\" - unknown\n** Can't ignore suffix \".o\" - unknown\n"},
  };
  for (const auto &c : cases) {
    initial_settings();
    std::vector<std::string> arguments;
    // NULL leaves the option out and the default list applies; an empty string is passed on and
    // replaces the default with nothing.
    if (c.ignore_list) arguments.push_back(std::string("--QEL_IGNORE=") + c.ignore_list);
    if (c.force_list) arguments.push_back(std::string("--QEL_FORCE=") + c.force_list);
    settingsT result = settings(arguments);
    std::string name =
        std::string(c.ignore_list ? c.ignore_list : "(default)") + " / " + (c.force_list ? c.force_list : "(default)");
    EXPECT_EQ(g_show_variables, c.detail) << name;
    EXPECT_EQ(g_no_function_calls, c.no_calls) << name;
    EXPECT_EQ(suffix_set(ignore), c.ignored) << name;
    EXPECT_EQ(suffix_set(force), c.forced) << name;
    EXPECT_EQ(result.messages, c.messages) << name;
  }
}

TEST(Settings, CharacterTables) {
  initial_settings();
  // The tables are read after a run of get_environment. The only character below with different
  // entries is $, which is 0 for labels and 6 for functions.
  settings({});
  struct {
    unsigned char c;
    int label, function;
  } cases[] = {{'A', 1, 1}, {'z', 2, 2}, {'5', 3, 3},  {'_', 4, 4},  {'.', 5, 5},
               {'$', 0, 6}, {'@', 0, 0}, {0x80, 7, 7}, {0xff, 7, 7}, {0, 0, 0}};
  for (const auto &c : cases) {
    EXPECT_EQ(label_char[c.c], c.label) << (int)c.c;
    EXPECT_EQ(function_char[c.c], c.function) << (int)c.c;
  }
}
