// The source scanner. `vur` runs the preprocessor on one source, reads all of
// its output through a pipe into `input`, and `parse` walks that text once
// with a small automaton: a word followed by a parenthesis is decided at the
// next '{' (a definition when the parentheses after it are closed again) or,
// inside a function body, at the next ';' or '}' (a call). Whatever it finds
// leaves as report lines through the callback; it keeps no facts itself.
#include "vur/vur.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#define HAVE_DECL_BASENAME 1
#include <libiberty/libiberty.h>

#include "vur/vur_seams.h"

const char *g_vur_cppP = "/usr/bin/cpp";
ssize_t (*g_vur_readP)(int fd, void *bufferP, size_t lth) = read;

enum { INPUT_START = 20000, LINE_START = 256 };

// The preprocessed text, closed by a NUL at `pos`; a NUL before it is an
// ordinary character.
static SFILE input;

// Words that stand before a parenthesis without naming a function: the
// statements, operators and specifiers of C, C++ and GNU C, and the type
// names of casts.
// clang-format off
static constexpr const char *reserved[] = {
    "if", "for", "while", "do", "switch", "case", "return", "sizeof", "throw", "__attribute__",
    "__mode__", "else", "catch", "decltype", "typeof", "__typeof", "__typeof__", "typeid",
    "alignof", "_Alignof", "__alignof", "__alignof__", "alignas", "_Alignas", "static_assert",
    "_Static_assert", "noexcept", "constexpr", "requires", "explicit", "asm", "__asm", "__asm__",
    "volatile", "__volatile", "__volatile__", "goto", "__extension__", "__attribute", "_Generic",
    "_Atomic", "new", "delete", "void", "char", "short", "int", "long", "float", "double", "signed",
    "unsigned", "bool", "_Bool", "wchar_t", "char8_t", "char16_t", "char32_t", "const",
    "__builtin_offsetof", "__builtin_va_arg", "__builtin_types_compatible_p",
    "__builtin_choose_expr", "__builtin_complex", "__builtin_shuffle", "__builtin_convertvector",
    "__builtin_has_attribute", "__builtin_bit_cast", NULL};
// clang-format on

enum { RESERVED_COUNT = sizeof reserved / sizeof *reserved - 1, RESERVED_FIRSTS = 128 };

static constexpr size_t text_length(const char *textP) { return std::char_traits<char>::length(textP); }

static constexpr size_t longest_reserved() {
  size_t longest = 0;
  for (size_t i = 0; i < RESERVED_COUNT; ++i) {
    longest = text_length(reserved[i]) > longest ? text_length(reserved[i]) : longest;
  }
  return longest;
}

enum { RESERVED_LONGEST = longest_reserved() };
static_assert(RESERVED_COUNT < 256, "a chain link is one byte");

// Every word followed by '(' is looked up, so the reserved words are chained
// by length and first character: each chain holds a few words at most, all
// of the word's length.
typedef struct {
  unsigned char first[RESERVED_LONGEST + 1][RESERVED_FIRSTS];  // 1 + the chain's first word; 0: none
  unsigned char next[RESERVED_COUNT];                          // 1 + the chain's next word; 0: none
} reserved_chainsT;

static constexpr reserved_chainsT chain_reserved() {
  reserved_chainsT chains = {};
  for (size_t i = RESERVED_COUNT; i-- > 0;) {
    unsigned char *firstP = &chains.first[text_length(reserved[i])][(unsigned char)reserved[i][0]];
    chains.next[i] = *firstP;
    *firstP = (unsigned char)(i + 1);
  }
  return chains;
}

static constexpr reserved_chainsT g_reserved_chains = chain_reserved();

// A file name as a line marker quotes it, escapes still in place.
typedef struct {
  const char *startP;
  size_t lth;
} nameT;

enum readingE { READING_none, READING_word, READING_number };

// A '(' met while a word waited for its decision, with the depth before it.
typedef struct {
  const char *P;
  long brackets;
} markT;

// The wait of the first word of a stretch that ends in one decision: every
// later word primed inside it waits for the same character, so it jumps
// there with the depth that a wait of its own would reach, and the scan stays
// linear.
typedef struct {
  markT *marksP;
  size_t count;
  size_t alloc;
  size_t next;  // the first mark that a later word may still prime
  bool recording;
  const char *decisionP;  // null until the wait has ended in a decision
  long decision_brackets;
} stretchT;

// The state of one scan.
typedef struct {
  const char *P;
  const char *endP;  // the closing NUL
  int lineno;
  nameT source;
  long brackets;  // counted again over rescanned text; only differences matter
  long nesting;
  long function_nesting;  // the depth inside the current function's body; 0: none
  readingE reading;
  const char *wordP;
  const char *end_wordP;  // null while no finished word is pending
  bool primed;
  nameT word_source;
  int word_lineno;
  long word_brackets;
  long word_nesting;
  nameT last_source;
  int last_lineno;
  stretchT stretch;
  SFILE line;
  callbackT callback;
} scanT;

/* ---- Report lines ------------------------------------------------------ */

static void line_append(scanT *s, const char *textP, size_t lth) {
  SFILE *f = &s->line;
  sfile_reserve(f, lth);
  memcpy(f->buffer + f->pos, textP, lth);
  f->pos += lth;
}

// A line end or NUL inside a name would break the line apart for its reader.
static void line_append_name(scanT *s, const char *textP, size_t lth) {
  size_t startpos = s->line.pos;
  line_append(s, textP, lth);
  keep_on_one_line(s->line.buffer + startpos, lth, scan_line_ends);
}

static int is_octal(char c) { return c >= '0' && c <= '7'; }

// The preprocessor writes a backslash before '\\' and '"' and "\n" for a line
// end; octal escapes are read as well.
static void line_append_unquoted(scanT *s, nameT name) {
  const char *P = name.startP;
  const char *endP = P + name.lth;
  while (P < endP) {
    char c = *P++;
    if (c == '\\' && P < endP) {
      if (is_octal(*P)) {
        int byte = 0;
        for (int digits = 0; digits < 3 && P < endP && is_octal(*P); ++digits) {
          byte = byte * 8 + (*P++ - '0');
        }
        c = (char)byte;
      } else {
        c = *P++;
        if (c == 'n') {
          c = '\n';
        }
      }
    }
    line_append_name(s, &c, 1);
  }
}

static void send_line(scanT *s) {
  s->line.buffer[s->line.pos] = 0;
  s->callback((int)s->line.pos, s->line.buffer);
  s->line.pos = 0;
}

static void send_text(scanT *s, const char *prefixP, const char *textP, size_t lth) {
  line_append(s, prefixP, strlen(prefixP));
  line_append_name(s, textP, lth);
  send_line(s);
}

/* ---- Scanning ---------------------------------------------------------- */

static int is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

static int is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

static bool is_reserved(const char *wordP, size_t lth) {
  unsigned char first = (unsigned char)wordP[0];
  if (lth > RESERVED_LONGEST || first >= RESERVED_FIRSTS) {
    return false;
  }
  for (unsigned i = g_reserved_chains.first[lth][first]; i; i = g_reserved_chains.next[i - 1]) {
    if (memcmp(reserved[i - 1], wordP, lth) == 0) {
      return true;
    }
  }
  return false;
}

static bool same_name(nameT a, nameT b) { return a.lth == b.lth && memcmp(a.startP, b.startP, a.lth) == 0; }

static void advance(scanT *s) { ++s->P; }

static void count_line(scanT *s) {
  if (s->lineno < INT_MAX) {
    ++s->lineno;
  }
}

static void retreat(scanT *s) {
  s->P = s->end_wordP;
  s->source = s->word_source;
  s->lineno = s->word_lineno;
  s->nesting = s->word_nesting;
  s->end_wordP = NULL;
  s->primed = false;
}

static void default_rule(scanT *s) {
  if (s->end_wordP && !s->primed) {
    retreat(s);
  } else {
    advance(s);
  }
}

// The characters that an identifier character at P stands for: 2 for the
// "::" of a qualified name, 1 for a letter, digit, '_' or a digit separator
// inside a number, else 0.
static size_t identifier_length(const scanT *s) {
  const char *P = s->P;
  if (is_alnum(*P) || *P == '_') {
    return 1;
  }
  if (*P == ':' && P[1] == ':') {
    return 2;
  }
  if (*P == '\'' && s->reading == READING_number && (is_alnum(P[1]) || P[1] == '_')) {
    return 1;
  }
  return 0;
}

static void start_word(scanT *s) {
  s->wordP = s->P;
  s->word_source = s->source;
  s->word_lineno = s->lineno;
  s->word_brackets = s->brackets;
  s->word_nesting = s->nesting;
}

// While a word waits for its decision, identifiers and numbers are passed
// over, but still read as such, so that a digit separator opens no literal.
static void read_identifier(scanT *s, size_t lth) {
  if (s->end_wordP && !s->primed) {
    retreat(s);
    return;
  }
  if (s->reading == READING_none) {
    s->reading = (*s->P >= '0' && *s->P <= '9') ? READING_number : READING_word;
    if (!s->primed) {
      start_word(s);
    }
  }
  s->P += lth;
}

// Reserved words are let through here: a word only matters once a '('
// primes it, and that is where they are turned away.
static void finish_word(scanT *s) {
  if (s->reading == READING_word && !s->primed) {
    s->end_wordP = s->P;
  }
  s->reading = READING_none;
}

static void report_position(scanT *s) {
  if (!same_name(s->word_source, s->last_source)) {
    line_append(s, "Source ", 7);
    line_append_unquoted(s, s->word_source);
    send_line(s);
    s->last_source = s->word_source;
    s->last_lineno = -1;
  }
  if (s->word_lineno != s->last_lineno) {
    char number[16];
    int lth = snprintf(number, sizeof number, "Line %d", s->word_lineno);
    line_append(s, number, lth);
    send_line(s);
    s->last_lineno = s->word_lineno;
  }
}

// The decision on the pending word, at '{' and, inside a function, at ';'
// and '}'.
static void common(scanT *s) {
  if (!s->end_wordP) {
    advance(s);
    return;
  }
  if (!s->primed) {
    retreat(s);
    return;
  }
  report_position(s);
  size_t lth = s->end_wordP - s->wordP;
  if (*s->P == '{' && s->brackets == s->word_brackets) {
    send_text(s, "Function ", s->wordP, lth);
    s->function_nesting = s->nesting;
  } else {
    send_text(s, "Calls ", s->wordP, lth);
  }
  retreat(s);
}

static void record_mark(scanT *s) {
  stretchT *t = &s->stretch;
  if (!t->recording) {
    return;
  }
  if (t->count == t->alloc) {
    t->alloc = t->alloc ? t->alloc * 2 : 64;
    t->marksP = (markT *)xrealloc(t->marksP, t->alloc * sizeof *t->marksP);
  }
  t->marksP[t->count].P = s->P;
  t->marksP[t->count].brackets = s->brackets;
  ++t->count;
}

static void note_decision(scanT *s) {
  stretchT *t = &s->stretch;
  if (s->primed && t->recording) {
    t->recording = false;
    t->decisionP = s->P;
    t->decision_brackets = s->brackets;
  }
}

static const markT *find_mark(stretchT *t, const char *P) {
  if (!t->decisionP) {
    return NULL;
  }
  while (t->next < t->count && t->marksP[t->next].P < P) {
    ++t->next;
  }
  return t->next < t->count && t->marksP[t->next].P == P ? &t->marksP[t->next++] : NULL;
}

// The pending word is followed by the '(' at P; the depth is the one before
// it.
static void prime(scanT *s) {
  stretchT *t = &s->stretch;
  s->primed = true;
  const markT *markP = find_mark(t, s->P);
  if (markP) {
    s->brackets += t->decision_brackets - markP->brackets;
    s->P = t->decisionP;
    return;
  }
  t->count = t->next = 0;
  t->recording = true;
  t->decisionP = NULL;
  record_mark(s);
  ++s->brackets;
  advance(s);
}

static void open_parenthesis(scanT *s) {
  if (s->primed) {
    record_mark(s);
    ++s->brackets;
    advance(s);
  } else if (s->end_wordP && !is_reserved(s->wordP, s->end_wordP - s->wordP)) {
    prime(s);
  } else {
    ++s->brackets;
    default_rule(s);
  }
}

static void semicolon(scanT *s) {
  if (s->function_nesting) {
    common(s);
  } else if (s->end_wordP) {
    retreat(s);
  } else {
    advance(s);
  }
}

// Broken code is what this scanner reads, so the depth stays at 0 and a
// function ends with the '}' that closes its own body.
static void close_brace(scanT *s) {
  if (s->nesting > 0) {
    --s->nesting;
  }
  if (s->nesting < s->function_nesting) {
    s->function_nesting = 0;
  }
  semicolon(s);
}

// A number that does not fit an int is none.
static bool read_line_number(const char **PP, int *numberP) {
  const char *P = *PP;
  if (*P < '0' || *P > '9') {
    return false;
  }
  int number = 0;
  for (; *P >= '0' && *P <= '9'; ++P) {
    int digit = *P - '0';
    if (number > (INT_MAX - digit) / 10) {
      return false;
    }
    number = number * 10 + digit;
  }
  *numberP = number;
  *PP = P;
  return true;
}

// The name runs to the closing quote that the preprocessor's escapes leave
// unescaped, or to the end of the text.
static const char *read_file_name(scanT *s, const char *P) {
  const char *startP = P;
  while (P < s->endP && *P != '"') {
    P += (*P == '\\' && P + 1 < s->endP) ? 2 : 1;
  }
  s->source.startP = startP;
  s->source.lth = P - startP;
  return P < s->endP ? P + 1 : P;
}

// A line marker (# number "file") sets the line of the next line and the
// file; the rest of this line, and of any other line from a '#', is passed
// over without being counted.
static void line_marker(scanT *s) {
  const char *P = s->P + 1;
  int number;
  if (*P == ' ' && (++P, read_line_number(&P, &number))) {
    s->lineno = number;
    while (P < s->endP && is_space(*P)) {
      ++P;
    }
    if (*P == '"') {
      P = read_file_name(s, P + 1);
    }
  }
  const char *newlineP = (const char *)memchr(P, '\n', s->endP - P);
  s->P = newlineP ? newlineP + 1 : s->endP;
}

// A literal ends at its closing quote; an unterminated one ends before the
// line end, as the compiler reads it, so that lines stay counted.
static void literal(scanT *s) {
  char quote = *s->P;
  const char *P = s->P + 1;
  for (; P < s->endP && *P != quote && *P != '\n' && *P != '\r'; ++P) {
    if (*P == '\\' && P + 1 < s->endP && P[1] != '\n' && P[1] != '\r') {
      ++P;
    }
  }
  s->P = P;
  if (P == s->endP) {
    return;
  }
  if (*P == quote) {
    default_rule(s);
  } else if (s->end_wordP && !s->primed) {
    retreat(s);
  }
}

static void step(scanT *s) {
  size_t lth = identifier_length(s);
  if (lth) {
    read_identifier(s, lth);
    return;
  }
  if (s->reading != READING_none) {
    finish_word(s);
  }
  switch (*s->P) {
    case ' ':
    case '\t':
      advance(s);
      return;
    case '\r':
      if (s->P[1] == '\n') {
        advance(s);
        return;
      }
      count_line(s);
      advance(s);
      return;
    case '\n':
      count_line(s);
      advance(s);
      return;
    case '#':
      line_marker(s);
      return;
    case '"':
    case '\'':
      literal(s);
      return;
    case '(':
      open_parenthesis(s);
      return;
    case ')':
      --s->brackets;
      default_rule(s);
      return;
    case '{':
      note_decision(s);
      ++s->nesting;
      common(s);
      return;
    case '}':
      note_decision(s);
      close_brace(s);
      return;
    case ';':
      note_decision(s);
      semicolon(s);
      return;
    default:
      default_rule(s);
      return;
  }
}

// Before the first line marker the file is the empty name and the line 0.
static void parse(const char *filenameP, callbackT callback) {
  scanT s;
  memset(&s, 0, sizeof s);
  s.P = input.buffer;
  s.endP = input.buffer + input.pos;
  s.source.startP = s.last_source.startP = "";
  s.last_lineno = -1;
  s.callback = callback;
  s.line.buffer = (char *)xmalloc(LINE_START + 1);
  s.line.alloc = LINE_START;
  send_text(&s, "File ", filenameP, strlen(filenameP));
  while (s.P < s.endP) {
    step(&s);
  }
  line_append(&s, "End of report", 13);
  send_line(&s);
  free(s.line.buffer);
  free(s.stretch.marksP);
}

static void input_start() {
  input.buffer = (char *)xmalloc(INPUT_START + 1);
  input.pos = 0;
  input.alloc = INPUT_START;
}

static void input_release() {
  free(input.buffer);
  input.buffer = NULL;
  input.pos = input.alloc = 0;
}

void vur_parse(const char *filenameP, const char *textP, size_t lth, callbackT callback) {
  input.buffer = (char *)xmalloc(lth + 1);
  memcpy(input.buffer, textP, lth);
  input.buffer[lth] = 0;
  input.pos = input.alloc = lth;
  parse(filenameP, callback);
  input_release();
}

/* ---- Running the preprocessor ------------------------------------------ */

static bool is_kept_option(const char *wordP) {
  return wordP[0] == '-' && (wordP[1] == 'I' || wordP[1] == 'D' || wordP[1] == 'U');
}

// The preprocessor's words: slot 0 for its path, the -I, -D and -U options
// with the value word of one that stands apart, and one operand, the source,
// last, so that nothing names an output file. Null when there is no source.
static char **cpp_words(char *argv[], char **sourcePP) {
  size_t count = 1;  // slot 0 is not read: it may be empty
  while (argv[count]) {
    ++count;
  }
  char **wordsPP = (char **)xmalloc((count + 2) * sizeof *wordsPP);
  size_t n = 1;
  *sourcePP = NULL;
  for (size_t i = 1; i < count; ++i) {
    char *wordP = argv[i];
    if (is_kept_option(wordP)) {
      // One that lacks its value would take the source as it.
      if (wordP[2] == 0 && i + 1 == count) {
        break;
      }
      wordsPP[n++] = wordP;
      if (wordP[2] == 0) {
        wordsPP[n++] = argv[++i];
      }
    } else if (wordP[0] != '-') {
      *sourcePP = wordP;
    }
  }
  if (!*sourcePP) {
    free(wordsPP);
    return NULL;
  }
  wordsPP[0] = (char *)g_vur_cppP;
  wordsPP[n++] = *sourcePP;
  wordsPP[n] = NULL;
  return wordsPP;
}

// Never returns. Buffers inherited from the parent are not written out (the
// parent emptied them before the fork), only what the child writes itself.
static void run_child(char **wordsPP, int fds[2]) {
  close(fds[0]);
  if (fds[1] != STDOUT_FILENO) {
    if (dup2(fds[1], STDOUT_FILENO) < 0) {
      fflush(stderr);
      _exit(1);  // the text must not reach the parent's own output
    }
    close(fds[1]);
  }
  // The program may ignore SIGPIPE for itself; the preprocessor starts with
  // the default, as it would from a shell.
  signal(SIGPIPE, SIG_DFL);
  execv(wordsPP[0], wordsPP);
  fprintf(stderr, "Return from execve %s\n", wordsPP[0]);
  fflush(stderr);
  _exit(1);
}

// All of the pipe's text into `input`; false on a read error.
static bool read_input(int fd) {
  input_start();
  for (;;) {
    if (input.pos == input.alloc) {
      input.alloc *= 2;
      input.buffer = (char *)xrealloc(input.buffer, input.alloc + 1);
    }
    ssize_t n = g_vur_readP(fd, input.buffer + input.pos, input.alloc - input.pos);
    if (n > 0) {
      input.pos += n;
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return false;
    }
  }
  input.buffer[input.pos] = 0;
  return true;
}

// Waits for this one child, never for another child of the program.
static bool await(pid_t pid, int *statusP) {
  for (;;) {
    pid_t ended = waitpid(pid, statusP, 0);
    if (ended == pid) {
      return true;
    }
    if (ended < 0 && errno == EINTR) {
      continue;
    }
    return false;
  }
}

static int cpp_result(pid_t pid) {
  int status;
  if (!await(pid, &status)) {
    fputs("Wait for cpp failed\n", stderr);
    return -1;
  }
  if (!WIFEXITED(status)) {
    fputs("cpp did not terminate normally\n", stderr);
    return -1;
  }
  return WEXITSTATUS(status);
}

static int run_cpp(char **wordsPP, const char *sourceP, callbackT callback) {
  int fds[2];
  if (pipe(fds) < 0) {
    fputs("Can't create pipe\n", stderr);
    return -1;
  }
  // Standard error is buffered (the assembler reader's trace): what is
  // written so far comes before the preprocessor's own messages.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    fputs("Can't fork\n", stderr);
    return -1;
  }
  if (pid == 0) {
    run_child(wordsPP, fds);
  }
  close(fds[1]);
  bool read = read_input(fds[0]);
  // Closed before waiting, so that a child left writing is not blocked.
  close(fds[0]);
  if (!read) {
    input_release();
    fputs("Can't read from cpp\n", stderr);
    int status;
    await(pid, &status);
    return -1;
  }
  if (input.pos > 0) {
    parse(sourceP, callback);
  }
  input_release();
  return cpp_result(pid);
}

int vur(char *argv[], callbackT callback) {
  char *sourceP;
  char **wordsPP = cpp_words(argv, &sourceP);
  if (!wordsPP) {
    fputs("vur: no filename in arguments\n", stderr);
    return -1;
  }
  int result = run_cpp(wordsPP, sourceP, callback);
  free(wordsPP);
  return result;
}
