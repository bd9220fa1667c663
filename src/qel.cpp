// The entry of qel: the banner, the settings from double-dash options and the
// environment, one command from the arguments or one per line of standard
// input, then the end of the run with the fact base and the end line.
#include "qel.h"
#include "alias.h"
#include "class.h"
#include "directory.h"
#include "function.h"
#include "qel_ta.h"
#include "record.h"
#include "template.h"
#include "util.h"
#include "variable.h"
#include "xmalloc.h"

#include <ctype.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <new>

int compile_flag = 1;
int unlink_flag = 1;
int silent_flag = 1;
int skip_flag = 0;
int use_stdin = 0;
int lineno = 0;
char *cwdP = NULL;
int g_ret = 0;
char *g_program_nameP = NULL;
variablesE g_show_variables = Global_variables;
int g_no_function_calls = 0;
int g_debug_dwarf = 0;
const char *const suffixes[12] = {"a", "so", "o", "s", "S", "c", "C", "cc", "cxx", "cpp", "c++", NULL};
int ignore[12];
int force[12];
char label_char[256];
char function_char[256];
int removal_refused = 0;

namespace {

char *qel_compileP, *qel_unlinkP, *qel_ignoreP, *qel_forceP, *qel_silentP, *qel_skipP;

struct optionT {
  const char *prefixP;
  char **textPP;  // NULL: the word is taken and sets nothing here
};

const optionT options[] = {
    {"--QEL_COMPILE=", &qel_compileP}, {"--QEL_UNLINK=", &qel_unlinkP}, {"--QEL_IGNORE=", &qel_ignoreP},
    {"--QEL_FORCE=", &qel_forceP},     {"--QEL_SILENT=", &qel_silentP}, {"--QEL_SKIP=", &qel_skipP},
    {"--DEBUG_DWARF", NULL},           {"--QEL_LIFT=", NULL},
};

// Takes the recognised options out of the arguments; returns the new count.
int take_options(char **argv) {
  int kept = 1;
  for (int i = 1; argv[i]; ++i) {
    const optionT *optionP = NULL;
    if (!strncmp(argv[i], "--", 2))
      for (const optionT &option : options)
        if (!strncmp(argv[i], option.prefixP, strlen(option.prefixP))) {
          optionP = &option;
          break;
        }
    if (!optionP) {
      argv[kept++] = argv[i];
      continue;
    }
    if (optionP->textPP)
      *optionP->textPP = argv[i] + strlen(optionP->prefixP);
    else if (!strcmp(optionP->prefixP, "--DEBUG_DWARF"))
      g_debug_dwarf = 1;
  }
  argv[kept] = NULL;
  return kept;
}

void from_environment(char **textPP, const char *nameP) {
  if (!*textPP) *textPP = getenv(nameP);
}

bool is_word(const char *textP, const char *wordP) { return !strcasecmp(textP, wordP); }

// V items: the variable detail chosen by the item's second character.
struct detailT {
  char second;  // upper case; '\0' for an item of "V" alone
  variablesE detail;
};

// clang-format off
const detailT ignore_details[] = {{'\0', No_variables},     {'A', No_variables},
                                  {'G', No_variables},      {'S', Global_variables},
                                  {'F', Static_variables},  {'P', Static_function_variables},
                                  {'L', Function_parameters}, {'N', All_variables}};
const detailT force_details[] = {{'\0', All_variables},     {'A', All_variables},
                                 {'L', All_variables},      {'G', Global_variables},
                                 {'S', Static_variables},   {'F', Static_function_variables},
                                 {'P', Function_parameters}, {'N', No_variables}};
// clang-format on

struct listT {
  const detailT *detailsP;
  int details;
  int *suffix_setP;
  bool takes_calls;  // an item beginning with "F" drops the calls
  const char *unknownP;
};

const listT ignore_list = {ignore_details, 8, ignore, true, "** Can't ignore suffix \"%s\" - unknown\n"};
const listT force_list = {force_details, 8, force, false, "** Can't force suffix \"%s\" - unknown\n"};

void evaluate_item(char *itemP, const listT &list) {
  if (!*itemP) return;
  char first = (char)toupper((unsigned char)itemP[0]);
  if (list.takes_calls && first == 'F') {
    g_no_function_calls = 1;
    return;
  }
  if (first == 'V') {
    char second = (char)toupper((unsigned char)itemP[1]);
    for (int i = 0; i < list.details; ++i)
      if (list.detailsP[i].second == second) g_show_variables = list.detailsP[i].detail;
    return;
  }
  for (int suffix = 0; suffixes[suffix]; ++suffix)
    if (!strcmp(itemP, suffixes[suffix])) {
      list.suffix_setP[suffix] = 1;
      return;
    }
  fprintf(stderr, list.unknownP, itemP);
}

// The list is taken apart in a copy: the text may be the environment's,
// which the compiler inherits.
void evaluate_list(const char *textP, const listT &list) {
  char *copyP = dupstring(textP);
  for (char *itemP = copyP;;) {
    char *endP = itemP + strcspn(itemP, ";:,");
    char separator = *endP;
    *endP = '\0';
    while (isspace((unsigned char)*itemP)) ++itemP;
    for (char *lastP = endP; lastP > itemP && isspace((unsigned char)lastP[-1]); --lastP) lastP[-1] = '\0';
    evaluate_item(itemP, list);
    if (!separator) break;
    itemP = endP + 1;
  }
  xfree2(&copyP);
}

// "// NAME=text", the text as every value of the document is written.
void print_setting(const char *nameP, const char *textP) {
  printf("// %s=", nameP);
  emit_text(textP);
}

void print_settings() {
  if (qel_compileP) {
    print_setting("QEL_COMPILE", qel_compileP);
    fputs("// Will not compile source code", stdout);
    if (is_word(qel_compileP, "no")) {
      fputs(" (Extract by directly examining source code)\n", stdout);
      compile_flag = unlink_flag = 0;
    } else {
      fputs(" (Extract by compiling source code to assembler)\n", stdout);
    }
  }
  if (qel_silentP) {
    print_setting("QEL_SILENT", qel_silentP);
    fputs("// Will not echo commands", stdout);
    silent_flag = !is_word(qel_silentP, "no");
    fputs(silent_flag ? " (Compiler commands not shown)\n" : " (Echoing compiler commands)\n", stdout);
  }
  if (compile_flag) {
    from_environment(&qel_unlinkP, "QEL_UNLINK");
    if (qel_unlinkP) {
      print_setting("QEL_UNLINK", qel_unlinkP);
      if (is_word(qel_unlinkP, "no")) unlink_flag = 0;
      fputs(unlink_flag ? " (Generated *.s files removed)\n" : " (Generated *.s files preserved)\n", stdout);
    }
    if (qel_skipP) {
      print_setting("QEL_SKIP", qel_skipP);
      if (is_word(qel_skipP, "yes")) skip_flag = 1;
      fputs(skip_flag ? " (Pre-existing *.s files used)\n" : " (Pre-existing *.s files ignored)\n", stdout);
    }
  }
  print_setting("QEL_IGNORE", qel_ignoreP);
  putchar('\n');
  evaluate_list(qel_ignoreP, ignore_list);
  print_setting("QEL_FORCE", qel_forceP);
  putchar('\n');
  evaluate_list(qel_forceP, force_list);
}

// The places where the member facts are marked stale and resolved.
void reset_members() {
  // What the aliases of the gathered facts stand for is settled first.
  fold_aliases();
  Cfunction::reset();
  Cvariable::reset();
  Cclass::reset();
  Ctemplate::reset();
}

void resolve_members() {
  fold_aliases();
  Cvariable::resolve(g_show_variables, g_no_function_calls);
  Cfunction::resolve();
}

void print_banner() {
  time_t now = time(NULL);
  printf("// QEL 3.0.8 Compiled %s:%s Start: %s\n", __DATE__, __TIME__, ctime(&now));
}

void print_arguments(int argc, char **argv) {
  fputs("// Arguments to ", stdout);
  emit_text(argv[0]);
  fputs(":\n//", stdout);
  for (int i = 1; i < argc; ++i) {
    putchar(' ');
    emit_text(argv[i]);
  }
  putchar('\n');
}

void run_arguments(int argc, char **argv, char **envp) {
  static char unknown_cwd[] = "";
  cwdP = getcwd(NULL, 0);
  if (!cwdP) cwdP = unknown_cwd;
  std::vector<char *> words(argv, argv + argc + 1);
  static char compilerP[] = "/usr/bin/gcc";
  words[0] = compilerP;
  process_command(argc, words.data(), envp);
}

void run_stdin(char **envp) {
  use_stdin = 1;
  size_t size = 120;
  char *lineP = static_cast<char *>(malloc(size));
  if (!lineP) outofmemory();
  std::vector<char *> words;
  for (ssize_t lth; (lth = getline(&lineP, &size, stdin)) >= 0;) {
    ++lineno;
    // The words after a NUL would be lost: the command is not the one recorded.
    if (memchr(lineP, '\0', (size_t)lth)) {
      fprintf(stderr, "** Line %d: NUL byte in the line\n", lineno);
      g_ret = 1;
      continue;
    }
    if (!strncmp(lineP, "reset", 5)) {
      reset_members();
      continue;
    }
    words.resize((size_t)lth / 2 + 2);
    int count = parse_command(lineP, words.data());
    if (count > 0) process_command(count, words.data(), envp);
  }
  // The line reader gives up the same way at the end of the input and on a
  // failure; a failure must not pass for the end of the build.
  if (!feof(stdin)) {
    if (errno == ENOMEM) outofmemory();
    print_error(errno, "** Line %d: Can't read standard input\n", lineno + 1);
    g_ret = 1;
  }
  free(lineP);
}

// A fact base that did not reach its reader must not end as a success.
int finish_output(int status) {
  time_t now = time(NULL);
  printf("\n// End: %s \n", ctime(&now));
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "** Can't write the fact base: %s\n", strerror(errno ? errno : EIO));
    error_exit(6);
  }
  return status;
}

}  // namespace

void build_char_tables() {
  for (int c = 0; c < 256; ++c) {
    char kind = 0;
    if (c >= 'A' && c <= 'Z')
      kind = 1;
    else if (c >= 'a' && c <= 'z')
      kind = 2;
    else if (c >= '0' && c <= '9')
      kind = 3;
    else if (c == '_')
      kind = 4;
    else if (c == '.')
      kind = 5;
    else if (c >= 0x80)
      kind = 7;  // GCC 12 writes UTF-8 identifiers as raw bytes
    label_char[c] = kind;
    function_char[c] = c == '$' ? 6 : kind;
  }
}

int get_environment(char **argv) {
  build_char_tables();
  qel_compileP = qel_unlinkP = qel_ignoreP = qel_forceP = qel_silentP = qel_skipP = NULL;
  int argc = take_options(argv);
  from_environment(&qel_compileP, "QEL_COMPILE");
  from_environment(&qel_silentP, "QEL_SILENT");
  from_environment(&qel_ignoreP, "QEL_IGNORE");
  from_environment(&qel_forceP, "QEL_FORCE");
  from_environment(&qel_skipP, "QEL_SKIP");
  if (!qel_ignoreP) qel_ignoreP = dupstring("a;o;so");
  if (!qel_forceP) qel_forceP = dupstring("v");
  print_settings();
  return argc;
}

// Scans one quoted string from its opening quote; returns the position of
// its closing quote, or NULL when the line ends first.
static char *closing_quote(char *openP) {
  for (char *p = openP + 1; *p; ++p) {
    if (*p == '"') return p;
    if (*p == '\\' && !*++p) return NULL;
  }
  return NULL;
}

// Drops the escaping backslashes in place and ends the text with a NUL.
static void unescape(char *textP, char *closeP) {
  char *toP = textP;
  for (char *p = textP; p < closeP; ++p) {
    if (*p == '\\') ++p;
    *toP++ = *p;
  }
  *toP = '\0';
}

// Between the quoted strings only blanks, commas and the line end belong:
// other text there may be a word that the recording lost its quotes for.
static void report_unquoted(const char *fromP, const char *toP) {
  const char separators[] = " \t,\r\n";
  while (fromP < toP && strchr(separators, *fromP)) ++fromP;
  while (toP > fromP && strchr(separators, toP[-1])) --toP;
  if (fromP < toP) fprintf(stderr, "** Line %d: Unquoted text ignored >%.*s\n", lineno, (int)(toP - fromP), fromP);
}

int parse_command(char *lineP, char **argvPP) {
  if (*lineP != '"') {
    fprintf(stderr, "** Line %d: Missing cwd start '\"' >%s\n", lineno, lineP);
    return -1;
  }
  int words = 0;
  for (char *openP = lineP; openP; ++words) {
    char *closeP = closing_quote(openP);
    if (!closeP) {
      fprintf(stderr, "** Line %d: Missing end '\" >%s'\n", lineno, openP + 1);
      return -1;
    }
    char *nextP = strchr(closeP + 1, '"');
    report_unquoted(closeP + 1, nextP ? nextP : closeP + 1 + strlen(closeP + 1));
    unescape(openP + 1, closeP);
    if (words == 0) {
      cwdP = openP + 1;
      if (chdir(cwdP) != 0) {
        print_error(errno, "** Line %d: Can't change directory to %s\n", lineno, cwdP);
        return -1;
      }
    } else {
      argvPP[words - 1] = openP + 1;
    }
    openP = nextP;
  }
  if (words == 1) {
    fprintf(stderr, "** Line %d: Missing cmd '\" >%s'\n", lineno, lineP);
    return -1;
  }
  argvPP[words - 1] = NULL;
  return words - 1;
}

int qel_main(int argc, char **argv, char **envp) {
  // A closed reader must show as a failed write, not end the run unseen.
  signal(SIGPIPE, SIG_IGN);
  // Fact objects and the driver's own buffers come from new; when it fails,
  // the run ends as it does when the guarded allocator fails.
  std::set_new_handler(outofmemory);
  // Pass 2 traces every statement on standard error: a write per line would
  // dominate the run. Every message goes through the same buffer, so they
  // keep their order; it is flushed before each fork and at the exit.
  static char stderr_bufferA[1 << 16];
  setvbuf(stderr, stderr_bufferA, _IOFBF, sizeof stderr_bufferA);
  print_banner();
  argc = get_environment(argv);
  print_arguments(argc, argv);
  g_program_nameP = argv[0];
  g_ret = 0;
  if (argc > 1 && strcmp(argv[1], "-"))
    run_arguments(argc, argv, envp);
  else
    run_stdin(envp);
  resolve_members();
  collapse_directories();
  dump_ta();
  return finish_output(removal_refused ? 5 : g_ret);
}
