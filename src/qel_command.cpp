// One recorded build command: the expansion of its response files, the
// option scan with the tables of compiler and assembler options, the
// treatment of each named file by its suffix, the compiler run, the removal
// of generated assembler files, and the path normaliser that the whole
// driver uses.
#include "dwarf.h"
#include "qel.h"
#include "source.h"
#include "util.h"
#include "xmalloc.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#define HAVE_DECL_BASENAME 1
#include <libiberty/libiberty.h>

namespace {

// Exact and Prefix compare textP with the whole word, dash included, while Third takes textP as a
// set of characters; rows with Any, Two or Longer leave it NULL.
enum matchE {
  Any,     // every word with the letter
  Two,     // the letter ends the word
  Longer,  // more follows the letter
  Exact,   // the word is the text
  Prefix,  // the word begins with the text
  Third,   // the character after the letter is one of the text's
};

// Keep_value, Drop_value and Target also consume the next word of the command. Dash_E and Dash_S
// set a flag and are not kept, because compile_vector adds its own -S or -E.
enum actionE { Drop, Keep, Keep_value, Drop_value, Dash_E, Dash_S, Target };

struct optionT {
  const char *lettersP;  // the option's second character is one of these
  matchE match;
  const char *textP;
  actionE action;
};

// The first row that matches decides; a word that matches none is unknown.
const optionT compiler_options[] = {
    {"#", Exact, "-###", Drop},
    {"-", Exact, "--param", Drop_value},
    {"M", Exact, "-MF", Drop_value},
    {"M", Exact, "-MT", Drop_value},
    {"M", Exact, "-MQ", Drop_value},
    {"Ll", Two, NULL, Drop_value},
    {"-CLMOPQcghlrvw", Any, NULL, Drop},
    {"B", Two, NULL, Keep_value},
    {"BYnt", Any, NULL, Keep},
    {"DIUVu", Two, NULL, Keep_value},
    {"DIUVu", Longer, NULL, Keep},
    {"E", Two, NULL, Dash_E},
    {"E", Longer, NULL, Keep},
    {"Gm", Two, NULL, Drop_value},
    {"m", Exact, "-m32", Keep},
    {"m", Exact, "-m64", Keep},
    {"Gm", Any, NULL, Drop},
    {"S", Two, NULL, Dash_S},
    {"o", Two, NULL, Target},
    {"a", Exact, "-aux-info", Drop_value},
    {"a", Any, NULL, Keep},
    {"b", Two, NULL, Drop_value},
    {"b", Longer, NULL, Keep},
    {"d", Third, "DIMN", Keep},
    {"d", Any, NULL, Drop},
    // Position-independent code and link-time objects leave assembler text
    // that the reader cannot follow.
    {"f", Exact, "-fpic", Drop},
    {"f", Exact, "-fPIC", Drop},
    {"f", Exact, "-fpie", Drop},
    {"f", Exact, "-fPIE", Drop},
    {"f", Prefix, "-flto", Drop},
    {"f", Any, NULL, Keep},
    {"i", Exact, "-idirafter", Keep_value},
    {"i", Exact, "-imacros", Keep_value},
    {"i", Exact, "-include", Keep_value},
    {"i", Exact, "-iprefix", Keep_value},
    {"i", Exact, "-iwithprefix", Keep_value},
    {"i", Exact, "-isystem", Keep_value},
    {"i", Exact, "-iquote", Keep_value},
    {"i", Exact, "-isysroot", Keep_value},
    {"i", Exact, "-imultilib", Keep_value},
    {"i", Exact, "-iwithprefixbefore", Keep_value},
    {"i", Any, NULL, Keep},
    {"p", Exact, "-print", Drop},
    {"p", Any, NULL, Keep},
    // Code written for a dialect fails to compile without its -std=.
    {"s", Exact, "-std", Keep},
    {"s", Prefix, "-std=", Keep},
    {"s", Any, NULL, Drop},
    {"W", Any, NULL, Drop},
    {"x", Two, NULL, Keep_value},
    {"x", Longer, NULL, Keep},
    {"X", Any, NULL, Keep_value},
};

// clang-format off
const optionT assembler_options[] = {
    {"-", Exact, "--defsym", Drop_value},
    {"-", Any, NULL, Drop},
    {"Io", Two, NULL, Drop_value},
    {"Io", Longer, NULL, Drop},
    {"DJKLRWZafgnvwx", Any, NULL, Drop},
};
// clang-format on

bool matches(const optionT &option, const char *wordP) {
  // The test for an empty second character must come first: strchr also finds the terminating
  // null, so a lone "-" would otherwise match a letter set. As it is, "-" matches no row and
  // counts as an unknown option.
  if (!wordP[1] || !strchr(option.lettersP, wordP[1])) return false;
  switch (option.match) {
    case Any:
      return true;
    case Two:
      return !wordP[2];
    case Longer:
      return wordP[2] != '\0';
    case Exact:
      return !strcmp(wordP, option.textP);
    case Prefix:
      return !strncmp(wordP, option.textP, strlen(option.textP));
    case Third:
      // The same guard as above, for a word such as "-d" that ends before its third character.
      return wordP[2] && strchr(option.textP, wordP[2]);
  }
  return false;
}

// Row order is part of the tables' meaning. "-MF" must meet its Exact row, which also drops the
// file name after it, before the row that drops any -M word; otherwise "deps.d" in "-MF deps.d"
// would be taken for an input file.
template <size_t N>
const optionT *find_option(const optionT (&table)[N], const char *wordP) {
  for (const optionT &option : table)
    if (matches(option, wordP)) return &option;
  return NULL;
}

bool ends_with(const char *wordP, const char *endP) {
  size_t lth = strlen(wordP), end_lth = strlen(endP);
  // The length test keeps the pointer from starting before the word when the ending is the longer
  // of the two.
  return lth >= end_lth && !strcmp(wordP + lth - end_lth, endP);
}

// Needs a directory before the name: "/usr/bin/as" qualifies, a bare "as" or "/as" does not.
bool assembler_command(const char *wordP) {
  size_t lth = strlen(wordP);
  return (lth > 3 && ends_with(wordP, "/as")) || (lth > 4 && ends_with(wordP, "/gas"));
}

// The scanner gets the options that shape the preprocessed text.
bool scanner_option(const char *wordP) {
  return wordP[0] == '-' && (wordP[1] == 'I' || wordP[1] == 'D' || wordP[1] == 'U');
}

// Holds the result of absolute_path, so each call overwrites what the previous call returned; a
// caller that needs the path for longer must copy it.
std::string full_path;
// compile_source keeps a pointer into this string as its assembler name, so it must not change
// until read_source has finished with that file.
std::string filename1;

// One file of a command: what the command's files share.
struct runT {
  const commandT *commandP;
  char **argv;
  char *const *env;
  // Starts as the command's own argv[0]; process_file may replace it with g++, and the replacement
  // then holds for the later files of the command too.
  char *compilerP;
  // Starts as skip_flag and is cleared by compile_decision at the first file that must be
  // compiled; from then on the command's remaining files are compiled as well.
  int skip_compile;
};

// Stores the working directory, the words and a closing NULL, so three words take five entries.
// The array is a new one because compile_source's vector is gone once it returns. wordsPP must end
// with NULL.
void record_words(Csource *sourceP, char **wordsPP) {
  size_t count = 0;
  while (wordsPP[count]) ++count;
  // XMALLOC is given a 32-bit size; without this test a huge count would wrap to a small block and
  // the loop below would write past it.
  if ((count + 2) * sizeof(char *) > UINT32_MAX) outofmemory();
  char **recordPP = static_cast<char **>(XMALLOC((uint32_t)((count + 2) * sizeof(char *))));
  recordPP[0] = dupstring(cwdP);
  for (size_t i = 0; i < count; ++i) recordPP[i + 1] = dupstring(wordsPP[i]);
  recordPP[count + 1] = NULL;
  sourceP->m_argsPP = recordPP;
}

// Only an assembler file that this program named may be removed, and only
// one that looks like one.
void remove_assembler(const char *assemblerP, bool derived) {
  if (!derived) {
    fprintf(stderr, "Line %d: May not unlink file %s\n", lineno, assemblerP);
    removal_refused = 1;
    return;
  }
  if (strlen(assemblerP) < 3 || !ends_with(assemblerP, ".s")) {
    fprintf(stderr, "Line %d: May not delete %s\n", lineno, assemblerP);
    removal_refused = 1;
    return;
  }
  if (unlink(assemblerP) != 0) {
    print_error(errno, "Line %d: Can't delete %s\n", lineno, assemblerP);
  }
}

// A FIFO or a device as assembler file would block the open, or the
// compiler that writes it.
bool refused_special(const char *assemblerP, mode_t mode) {
  if (S_ISREG(mode)) return false;
  fprintf(stderr, "Line %d: %s is not an ordinary file\n", lineno, assemblerP);
  g_ret = 1;
  return true;
}

// The assembler file of the current compile that the normal road removes
// after reading; a fatal end on the way removes it under the same rules.
struct generatedT {
  const char *assemblerP;  // NULL: none
  bool derived;
};
generatedT generated = {NULL, false};

void remove_generated() {
  const char *assemblerP = generated.assemblerP;
  generated.assemblerP = NULL;
  if (assemblerP && access(assemblerP, F_OK) == 0) remove_assembler(assemblerP, generated.derived);
}

void read_source(char *sourceWordP, const char *assemblerP, char **wordsPP, int unlink_me, bool derived) {
  Csource *sourceP = new Csource(absolute_path(sourceWordP), NULL);
  record_words(sourceP, wordsPP);
  int fd = open(assemblerP, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    print_error(errno, "Line %d: Can't open %s\n", lineno, assemblerP);
    return;
  }
  struct stat status;
  if (fstat(fd, &status) == 0 && refused_special(assemblerP, status.st_mode)) {
    close(fd);
    return;
  }
  // A whole build's run must tell which assembler file lost its DWARF.
  std::string assembler(absolute_path(assemblerP));
  g_dwarf.m_assemblerP = assembler.c_str();
  read_asm(fd, sourceP);
  g_dwarf.m_assemblerP = NULL;
  close(fd);
  if (unlink_me) remove_assembler(assemblerP, derived);
}

// The stem of an object file with each candidate source suffix in turn.
void look_up_object(char *wordP, int suffix) {
  const char *dotP = strrchr(wordP, '.');
  std::string stem(wordP, (size_t)(dotP - wordP) + 1);
  // Relies on the order of the suffix enumeration. A shared object tries suffix_o first, a plain
  // object starts at suffix_s, and the first path that is already a known source ends the search.
  // With "lib/foo.o" the stem is "lib/foo.", dot included.
  for (int candidate = suffix == suffix_so ? suffix_o : suffix_s; candidate <= suffix_cplusplus; ++candidate) {
    filename1 = stem + suffixes[candidate];
    char *pathP = absolute_path(filename1.c_str());
    if (Csource::lookup(pathP)) {
      fprintf(stderr, "-- Line %d: Assuming %s generated from %s\n", lineno, wordP, pathP);
      return;
    }
  }
  // No known source fits the name, so the object file itself is read.
  read_object(wordP, suffix);
}

void compile_source(runT *runP, char *sourceWordP, int suffix) {
  const commandT &command = *runP->commandP;
  bool derived = !(command.seen_dash_S && command.targetP);
  char *assemblerP;
  if (derived) {
    const char *dotP = strrchr(sourceWordP, '.');
    filename1.assign(sourceWordP, (size_t)(dotP - sourceWordP) + 1);
    filename1 += 's';
    assemblerP = filename1.data();
  } else {
    assemblerP = const_cast<char *>(command.targetP);
  }
  if (!strcmp(assemblerP, "-")) {
    fprintf(stderr, "** Line %d: Can't write the assembler text of %s to standard output\n", lineno, sourceWordP);
    return;
  }
  if (!compile_flag) {
    read_source(sourceWordP, assemblerP, runP->argv, 0, derived);
    return;
  }
  struct stat status;
  if (stat(assemblerP, &status) == 0 && refused_special(assemblerP, status.st_mode)) return;
  int unlink_me = 0;
  if (compile_decision(sourceWordP, assemblerP, &runP->skip_compile, &unlink_me) == Read_existing) {
    read_source(sourceWordP, assemblerP, runP->argv, 0, derived);
    return;
  }
  std::vector<char *> words = compile_vector(command, runP->compilerP, assemblerP, sourceWordP, suffix);
  if (unlink_me) {
    generated = {assemblerP, derived};
    g_fatal_cleanupP = remove_generated;
  }
  if (call_cc(words.data(), runP->env, suffix) != 0) {
    generated.assemblerP = NULL;
    fprintf(stderr, "** Line %d: Failed to compile %s\n", lineno, assemblerP);
    std::vector<char *> scanner = scanner_vector(command, runP->compilerP, sourceWordP);
    read_vur(assemblerP, suffix, scanner.data());
    return;
  }
  read_source(sourceWordP, assemblerP, words.data(), unlink_me, derived);
  generated.assemblerP = NULL;
}

void process_file(runT *runP, char *wordP) {
  int suffix = suffix_of(wordP);
  if (suffix < 0) {
    fprintf(stderr, "** Line %d: Unknown suffix %s\n", lineno, wordP);
    return;
  }
  if (ignore[suffix]) return;
  // An assembler run does not preprocess, so its .S file is read directly like a .s file. The
  // ignore test above still goes by the suffix as written.
  if (runP->commandP->running_as && suffix == suffix_S) suffix = suffix_s;
  switch (suffix) {
    case suffix_a:
    case no_suffix:
      read_object(wordP, suffix);
      return;
    case suffix_so:
    case suffix_o:
      // When commands come from standard input, an object is first traced back to a source seen
      // earlier, unless its suffix is forced.
      if (!use_stdin || force[suffix])
        read_object(wordP, suffix);
      else
        look_up_object(wordP, suffix);
      return;
    case suffix_s:
      read_source(wordP, wordP, runP->argv, 0, false);
      return;
    case suffix_S:
      compile_source(runP, wordP, suffix);
      return;
    default:  // the C and C++ sources
      // Depends on the C++ suffixes standing at suffix_cxx and after it in the enumeration.
      if (suffix >= suffix_cxx && !use_stdin) {
        static char gplusplusP[] = "/usr/bin/g++";
        runP->compilerP = gplusplusP;
      }
      if (!runP->commandP->seen_dash_E) compile_source(runP, wordP, suffix);
  }
}

// Reading a FIFO as response file would block, and a directory ends the
// reader's process.
bool refused_response_file(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    struct stat status;
    if (argv[i][0] == '@' && stat(argv[i] + 1, &status) == 0 && !S_ISREG(status.st_mode)) {
      fprintf(stderr, "** Line %d: Response file %s is not an ordinary file\n", lineno, argv[i] + 1);
      g_ret = 1;
      return true;
    }
  }
  return false;
}

}  // namespace

char *absolute_path(const char *pathP) {
  if (*pathP == '/' || !cwdP || *cwdP != '/') {
    full_path = pathP;
  } else if (!cwdP[1]) {
    // The root is its own parent, and its name already ends in '/'.
    while (!strncmp(pathP, "./", 2) || !strncmp(pathP, "../", 3)) pathP += pathP[1] == '/' ? 2 : 3;
    full_path = std::string("/") + pathP;
  } else {
    full_path = std::string(cwdP) + "/" + pathP;
  }
  char *bufferP = full_path.data();
  for (size_t i = 0; bufferP[i];) {
    if (bufferP[i] != '.') {
      ++i;
    } else if (bufferP[i + 1] == '/' && (i == 0 || bufferP[i - 1] == '/')) {
      memmove(bufferP + i, bufferP + i + 2, strlen(bufferP + i + 2) + 1);
    } else if (bufferP[i + 1] == '.' && bufferP[i + 2] == '/' && i >= 2 && bufferP[i - 1] == '/') {
      size_t start = i - 2;
      while (start > 0 && bufferP[start - 1] != '/') --start;
      memmove(bufferP + start, bufferP + i + 3, strlen(bufferP + i + 3) + 1);
      i = start;
    } else {
      ++i;
    }
  }
  full_path.resize(strlen(bufferP));
  return full_path.data();
}

// The result is an index into suffixes, which ends with NULL. The comparison respects case, which
// keeps .s apart from .S.
int suffix_of(const char *wordP) {
  const char *dotP = strrchr(wordP, '.');
  if (!dotP) return no_suffix;
  for (int suffix = 0; suffixes[suffix]; ++suffix)
    if (!strcmp(dotP + 1, suffixes[suffix])) return suffix;
  return -1;
}

// Returns 1 for a command to process, 0 for one to pass over, and -1 for an unknown option or a
// missing value. The lists hold pointers into argv, so argv must outlive the command.
int scan_command(int argc, char **argv, commandT *commandP) {
  commandP->running_as = assembler_command(argv[0]);
  commandP->seen_dash_S = commandP->seen_dash_E = false;
  commandP->targetP = NULL;
  // The program name takes the first place in kept; compile_vector relies on that when it skips
  // one entry.
  commandP->kept.assign(1, argv[0]);
  commandP->scanner.clear();
  commandP->files.clear();
  for (int i = 1; i < argc; ++i) {
    char *wordP = argv[i];
    if (*wordP != '-') {
      // Only a file word gets here: in "-o /dev/null" the name is consumed as the option's value
      // and the command goes on.
      if (!strcmp(wordP, "/dev/null")) return 0;
      commandP->files.push_back(wordP);
      continue;
    }
    const optionT *optionP =
        commandP->running_as ? find_option(assembler_options, wordP) : find_option(compiler_options, wordP);
    if (!optionP) {
      if (commandP->running_as)
        fprintf(stderr, "** Line %d: Unknown %s option '%s'\n", lineno, argv[0], wordP);
      else
        fprintf(stderr, "** Line %d: Unknown compiler option '%s'\n", lineno, wordP);
      return -1;
    }
    char *valueP = NULL;
    if (optionP->action == Keep_value || optionP->action == Drop_value || optionP->action == Target) {
      if (i + 1 >= argc) {
        fprintf(stderr, "** lineno %d: Can't scan args for %s\n", lineno, argv[0]);
        return -1;
      }
      // Advancing the index keeps the value from being scanned as a file or an option of its own.
      valueP = argv[++i];
    }
    switch (optionP->action) {
      case Keep:
      case Keep_value:
        commandP->kept.push_back(wordP);
        if (valueP) commandP->kept.push_back(valueP);
        if (scanner_option(wordP)) {
          commandP->scanner.push_back(wordP);
          if (valueP) commandP->scanner.push_back(valueP);
        }
        break;
      case Target:
        commandP->targetP = valueP;
        break;
      case Dash_E:
        commandP->seen_dash_E = true;
        break;
      case Dash_S:
        commandP->seen_dash_S = true;
        break;
      case Drop:
      case Drop_value:
        break;
    }
  }
  return 1;
}

// Decides from unlink_flag and the skip state whether to run the compiler. It sets the unlink mark
// only when the assembler file does not exist yet, so a file that was there before the run is not
// removed.
decisionE compile_decision(const char *sourceP, const char *assemblerP, int *skip_compileP, int *unlink_meP) {
  if (!unlink_flag && !*skip_compileP) return Compile;
  if (access(assemblerP, F_OK) != 0) {
    *unlink_meP = unlink_flag;
    *skip_compileP = 0;
    return Compile;
  }
  // Reached with the skip off when only unlink_flag is set: the existing file is overwritten but
  // stays.
  if (!*skip_compileP) return Compile;
  struct stat source_stat, assembler_stat;
  if (access(sourceP, F_OK) != 0) return Read_existing;
  // The assembler file must be strictly newer in whole seconds; equal times, or a failed stat,
  // lead to a compile.
  if (stat(sourceP, &source_stat) == 0 && stat(assemblerP, &assembler_stat) == 0 &&
      source_stat.st_mtime < assembler_stat.st_mtime)
    return Read_existing;
  *skip_compileP = 0;
  return Compile;
}

// GCC 12 writes DWARF 5 and position-independent code unless told otherwise;
// the readers understand DWARF 3 and absolute code. A class's members (its
// vtable slots) are written only where its vtable is, unless asked for in
// every unit.
std::vector<char *> compile_vector(const commandT &command, char *compilerP, char *assemblerP, char *sourceP,
                                   int suffix) {
  // Static because the returned vector holds bare pointers to these arrays.
  static char dash_o[] = "-o", dwarf[] = "-gdwarf-3", strict[] = "-gstrict-dwarf",
              class_debug[] = "-femit-class-debug-always", no_pie[] = "-fno-pie", dash_S[] = "-S", dash_E[] = "-E";
  std::vector<char *> words = {compilerP, dash_o,      assemblerP, dwarf,
                               strict,    class_debug, no_pie,     suffix == suffix_S ? dash_E : dash_S};
  // For "gcc -O2 -DX -c a.c" the result is gcc -o a.s, the four fixed options, -S, -DX and a.c:
  // the scan dropped -O2 and -c, and the first kept entry gives way to compilerP.
  words.insert(words.end(), command.kept.begin() + 1, command.kept.end());
  words.push_back(sourceP);
  // Both execve and the loop that prints the command in call_cc stop at this NULL.
  words.push_back(NULL);
  return words;
}

std::vector<char *> scanner_vector(const commandT &command, char *compilerP, char *sourceP) {
  std::vector<char *> words = {compilerP};
  words.insert(words.end(), command.scanner.begin(), command.scanner.end());
  words.push_back(sourceP);
  words.push_back(NULL);
  return words;
}

int call_cc(char **argv, char *const *env, int) {
  if (!silent_flag) {
    fprintf(stderr, "%4d: ", lineno);
    for (char **wordPP = argv; *wordPP; ++wordPP) fprintf(stderr, "%s ", *wordPP);
    fputc('\n', stderr);
  }
  // Nothing buffered may be written twice by the child.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    print_error(errno, "** Line %d: Fork to cc failed\n", lineno);
    error_exit(2);
  }
  if (pid == 0) {
    // An ignored signal stays ignored across execve, so the compiler would inherit that setting
    // from this program.
    signal(SIGPIPE, SIG_DFL);
    execve(argv[0], argv, env);
    fprintf(stderr, "** Line %d: Return from execve %s\n", lineno, argv[0]);
    fflush(stderr);
    // _exit skips the exit handlers and stdio buffers copied from the parent; the status 1 makes
    // the parent treat this as a failed compile.
    _exit(1);
  }
  int status;
  pid_t waited;
  // A signal that interrupts the wait is no failure; the child is still there to be waited for.
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited != pid) {
    print_error(errno, "** Line %d: Wait for cc failed\n", lineno);
    error_exit(3);
  }
  if (WIFSIGNALED(status)) {
    fprintf(stderr, "** Line %d: cc did not terminate normally\n", lineno);
    return -1;
  }
  return WEXITSTATUS(status);
}

int process_command(int argc, char **argv, char *const *env) {
  if (refused_response_file(argc, argv)) return -1;
  // The compiler reads @file arguments itself; standing in for it, qel reads
  // them the same way before it looks at the command.
  char **wordsPP = argv;
  expandargv(&argc, &wordsPP);
  commandT command;
  int scan = scan_command(argc, wordsPP, &command);
  if (scan > 0) {
    runT run = {&command, wordsPP, env, wordsPP[0], skip_flag};
    for (char *fileP : command.files) process_file(&run, fileP);
  }
  if (wordsPP != argv) freeargv(wordsPP);
  return scan > 0 ? 0 : scan;
}
