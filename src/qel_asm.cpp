// The assembler reader: reads one assembler file whole into the reused buffer,
// blanks its comments, walks its statements for both passes, and runs pass 1,
// which records labels, numbered files, functions, variables and the places
// of the DWARF sections, and then loads the DWARF reader.
#include "qel_asm.h"
#include "alias.h"
#include "dwarf.h"
#include "file.h"
#include "function.h"
#include "label.h"
#include "qel.h"
#include "signature.h"
#include "source.h"
#include "util.h"
#include "variable.h"
#include "xmalloc.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

char *g_file_memoryP = NULL;
int g_file_memory_size = 0;
char *g_startP = NULL;

// ---- The file ----

// The buffer holds the file, a possible added newline and the NUL, rounded up
// to whole 2048-byte pages; beyond this the size no longer fits an int.
static const off_t max_file_size = INT_MAX - 2049;

static int fill_buffer(int fd, off_t size) {
  if (size > max_file_size) {
    errno = EFBIG;
    return -1;
  }
  if (g_file_memory_size < size + 2) {
    xfree2(&g_file_memoryP);
    g_file_memory_size = (int)((size + 2049) / 2048 * 2048);
    g_file_memoryP = static_cast<char *>(XMALLOC((uint32_t)g_file_memory_size));
  }
  for (off_t done = 0; done < size;) {
    ssize_t got = read(fd, g_file_memoryP + done, (size_t)(size - done));
    if (got < 0) return -1;
    // An end before the size that fstat gave leaves errno as it was: the
    // message must not carry the text of some earlier failure.
    if (got == 0) {
      errno = EIO;
      return 0;
    }
    done += got;
  }
  return 1;
}

void read_asm(int fd, Csource *sourceP) {
  struct stat status;
  int ret = fstat(fd, &status);
  if (ret != 0) {
    print_error(errno, "** Line %d: fstat %s returned %d\n", lineno, sourceP->m_nameP, ret);
    return;
  }
  if (status.st_size <= 0) {
    fprintf(stderr, "** Line %d: %s is empty\n", lineno, sourceP->m_nameP);
    return;
  }
  ret = fill_buffer(fd, status.st_size);
  if (ret <= 0) {
    print_error(errno, "** Line %d: read %s returned %d\n", lineno, sourceP->m_nameP, ret);
    return;
  }
  char *endP = g_file_memoryP + status.st_size;
  if (endP[-1] != '\n') *endP++ = '\n';
  *endP = 0;
  remove_comments();
  Casm_context context(sourceP);
  read_asm_pass1(&context);
  read_asm_pass2(&context);
}

// ---- Comments ----

char *close_quote(char *P) {
  char quote = *P++;
  for (; *P && *P != quote; ++P) {
    if (*P == '\\' && P[1]) ++P;
  }
  return P;
}

// Blanks the "/*" comment at P; returns its last character.
static char *blank_block_comment(char *P) {
  char *endP = strstr(P + 2, "*/");
  if (endP) {
    memset(P, ' ', (size_t)(endP + 2 - P));
    return endP + 1;
  }
  // Unterminated: everything to the end goes, and the text still ends a line.
  size_t lth = strlen(P);
  memset(P, ' ', lth);
  P[lth - 1] = '\n';
  return P + lth - 1;
}

void remove_comments() {
  g_labels_seen = 0;
  for (char *P = g_file_memoryP; *P; ++P) {
    switch (*P) {
      case '"':
      case '\'':
        P = close_quote(P);
        if (!*P) --P;
        break;
      case ':':
        ++g_labels_seen;
        break;
      case '\t':
        *P = ' ';
        break;
      case '#':
        for (; *P && *P != '\n'; ++P) *P = ' ';
        --P;
        break;
      case '/':
        if (P[1] == '*') P = blank_block_comment(P);
        break;
    }
  }
  size_labels();
}

// ---- Symbol names and section lines ----

static int is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A name may begin with a byte of a UTF-8 character, as GCC 12 writes
// identifiers such as größe raw.
char *end_symbol_name(char *P) {
  if (*P != '_' && !is_letter((unsigned char)*P) && (unsigned char)*P < 0x80) return NULL;
  for (++P; function_char[(unsigned char)*P]; ++P) {
  }
  return P;
}

char *end_label_name(char *P) {
  while (label_char[(unsigned char)*P]) ++P;
  return P;
}

char *skip_blanks(char *P) {
  while (*P == ' ') ++P;
  return P;
}

char *read_number(char *P, int *valueP) {
  if (*P < '0' || *P > '9') return NULL;
  long long value = 0;
  for (; *P >= '0' && *P <= '9'; ++P) {
    value = value * 10 + (*P - '0');
    if (value > INT_MAX) return NULL;
  }
  *valueP = (int)value;
  return P;
}

// ---- The file context ----

Cfile *Casm_context::file(int number) const {
  auto found = m_files.find(number);
  return found == m_files.end() ? NULL : found->second;
}

// Alias chains are short; the bound only stops a cycle.
static const int max_alias_hops = 8;

std::string_view Casm_context::target_name(std::string_view name) const {
  for (int hops = 0; hops < max_alias_hops; ++hops) {
    auto found = m_aliases.find(name);
    if (found == m_aliases.end()) break;
    name = found->second.target;
  }
  return name;
}

Centity *Casm_context::entity(std::string_view name) const {
  name = target_name(name);
  auto found = m_defined.find(name);
  if (found != m_defined.end()) return found->second;
  return alias_target(name);
}

struct debug_nameT {
  const char *nameP;
  debug_sectionE section;
};

static const debug_nameT debug_names[] = {
    {".debug_info", DEBUG_info},
    {".debug_abbrev", DEBUG_abbrev},
    {".debug_str", DEBUG_str},
};

// GCC writes the section name alone or followed by its flags.
debug_sectionE debug_section(const char *nameP) {
  for (const debug_nameT &entry : debug_names) {
    size_t lth = strlen(entry.nameP);
    if (strncmp(nameP, entry.nameP, lth) == 0 && (nameP[lth] == '\n' || nameP[lth] == ',')) return entry.section;
  }
  return DEBUG_none;
}

static char *next_line(char *P) {
  while (*P && *P != '\n') ++P;
  return *P ? P + 1 : P;
}

// GCC 12 puts a label such as .Ldebug_info0 directly after the section line;
// the DWARF reader wants the section's data.
static char *skip_label_lines(char *P) {
  for (;;) {
    char *Q = P;
    while (label_char[(unsigned char)*Q]) ++Q;
    if (Q == P || *Q != ':') return P;
    Q = skip_blanks(Q + 1);
    if (*Q != '\n') return P;
    P = Q + 1;
  }
}

void take_debug_section(char *P, char **infoPP, char **abbrevPP, char **strPP) {
  switch (debug_section(P)) {
    case DEBUG_info:
      if (!*infoPP) *infoPP = skip_label_lines(next_line(P));
      break;
    case DEBUG_abbrev:
      if (!*abbrevPP) *abbrevPP = skip_label_lines(next_line(P));
      break;
    case DEBUG_str:
      // Its labels name the strings: the DWARF reader reads them.
      if (!*strPP) *strPP = next_line(P);
      break;
    case DEBUG_none:
      break;
  }
}

// ---- The statement walk ----

// The characters that end the rest of a statement or open quoted text.
struct rest_stopsT {
  bool stopsA[256] = {};
  rest_stopsT() {
    for (unsigned char c : {'\0', '\n', ';', '"', '\''}) stopsA[c] = true;
  }
  bool operator[](char c) const { return stopsA[(unsigned char)c]; }
};

static const rest_stopsT rest_stops;

static bool opens_quote(char c) { return c == '"' || c == '\''; }

// One forward scan per statement: its first word is read once, as a label
// or as the statement's beginning. A quote that ends the first word, or
// stands where the statement would begin, keeps the statement from being
// processed.
void Casm_walk::walk() {
  char *P = g_file_memoryP;
  g_startP = P;
  m_lines_seen = 1;
  while (*P) {
    m_quoted = false;
    char *firstP = skip_blanks(P);
    P = end_label_name(firstP);
    if (*P == ':') {
      label(firstP, P);
      firstP = P = skip_blanks(P + 1);
    }
    if (*P && !opens_quote(*P) && !rest_stops[*firstP]) statement(firstP);
    for (;;) {
      while (!rest_stops[*P]) ++P;
      if (!opens_quote(*P)) break;
      m_quoted = true;
      P = close_quote(P);
      if (*P) ++P;
    }
    if (!*P) break;
    statement_end(P);
    ++m_lines_seen;
    g_startP = ++P;
  }
  // A quote that never closes leaves its statement open at the end.
  if (P != g_startP) statement_end(P);
}

// ---- Pass 1 ----

namespace {

// A .globl, .weak or .local directive waiting for the .type or .comm of its
// symbol.
struct pendingT {
  char *nameP;
  int lth;
};

class Cpass1 : public Casm_walk {
 public:
  Casm_context *m_contextP;
  Csource *m_sourceP;
  char *m_debug_abbrevP = NULL;
  char *m_debug_infoP = NULL;
  char *m_debug_strP = NULL;
  Cfunction *m_functionP = NULL;
  pendingT m_global = {NULL, 0};
  pendingT m_weak = {NULL, 0};
  pendingT m_local = {NULL, 0};
  labelT *m_labelP = g_labelsP;
  labelT *m_string_labelP = NULL;

  explicit Cpass1(Casm_context *contextP) : m_contextP(contextP), m_sourceP(contextP->m_sourceP) {}

  void label(char *labelP, char *colonP) override;
  void statement(char *firstP) override;
  void finish();
  Centity *owner(char *nameP, int *requestP);

  void directive_comm(char *P);
  void directive_size(char *P);
  void directive_section(char *P);
  void directive_string(char *P);
  void directive_globl(char *P);
  void directive_weak(char *P);
  void directive_local(char *P);
  void directive_type(char *P);
  void directive_file(char *P);
  void directive_loc(char *P);
  void directive_set(char *P);
  void directive_weakref(char *P);
  int binding(const char *nameP, const char *endP);
  void define_alias(char *P, bool weakref);
};

const Cdirectives<Cpass1>::rowT directive_rows[] = {
    {"comm ", &Cpass1::directive_comm},       {"size ", &Cpass1::directive_size},
    {"section ", &Cpass1::directive_section}, {"string ", &Cpass1::directive_string},
    {"globl ", &Cpass1::directive_globl},     {"weak ", &Cpass1::directive_weak},
    {"weakref ", &Cpass1::directive_weakref}, {"local ", &Cpass1::directive_local},
    {"type ", &Cpass1::directive_type},       {"file ", &Cpass1::directive_file},
    {"loc ", &Cpass1::directive_loc},         {"set ", &Cpass1::directive_set},
};

const Cdirectives<Cpass1> directives(directive_rows);

void set_pending(pendingT *pendingP, char *P) {
  P = skip_blanks(P);
  char *endP = end_symbol_name(P);
  pendingP->nameP = endP ? P : NULL;
  pendingP->lth = endP ? (int)(endP - P) : 0;
}

// Whether the pending directive names the symbol from nameP to endP; a match
// consumes it.
int take_pending(pendingT *pendingP, const char *nameP, const char *endP) {
  if (!pendingP->nameP || pendingP->lth != endP - nameP) return 0;
  if (memcmp(pendingP->nameP, nameP, (size_t)pendingP->lth) != 0) return 0;
  pendingP->nameP = NULL;
  return 1;
}

}  // namespace

void Cpass1::label(char *labelP, char *colonP) {
  if (*labelP != '.') m_contextP->m_symbol_labels.emplace(labelP, (size_t)(colonP - labelP));
  if (m_labelP >= g_labelsP + g_labels) return;
  m_labelP->labelP = labelP;
  m_labelP->lineno = m_lines_seen;
  m_labelP->stringP = NULL;
  m_string_labelP = m_labelP;
  if (end_label(m_labelP, colonP)) ++m_labelP;
}

void Cpass1::statement(char *firstP) {
  if (*firstP != '.') {
    m_string_labelP = NULL;
    return;
  }
  directives.dispatch(this, firstP + 1);
}

// The name of the function that a function's own static is named after when
// the enclosing name carries no parameter types (_ZZ4mainE1m, and the statics
// of extern "C" functions): such a function has its plain name.
static std::string enclosing_function(const char *mangledP) {
  std::string name = mangledP;
  int lth;
  const char *endP = read_number(const_cast<char *>(mangledP) + 2, &lth);
  if (endP && (size_t)(endP - mangledP) + (size_t)lth == name.size() && !g_signature.is_function(name.c_str()))
    return std::string(endP, (size_t)lth);
  return name;
}

// The function that a static variable of a function belongs to, by its
// mangled "_ZZ" name; functionP when the name gives none.
Centity *Cpass1::owner(char *nameP, int *requestP) {
  if (!starts_with(nameP, "_ZZ") || !g_signature.signature(nameP)) return m_functionP;
  char *functionP = g_signature.get_function();
  if (!functionP) return m_functionP;
  // The parser's text would change under the look-up's own parse.
  std::string function = enclosing_function(functionP);
  Centity *ownerP = m_contextP->entity(function);
  if (!ownerP || ownerP->type() != functionE) ownerP = Cfunction::locate(&function[0], 0, m_sourceP);
  *requestP |= FLAG_function_scope;
  return ownerP;
}

void Cpass1::directive_comm(char *P) {
  P = skip_blanks(P);
  char *endP = end_symbol_name(P);
  if (!endP) return;
  int request = take_pending(&m_local, P, endP) ? FLAG_static : 0;
  if (g_show_variables == No_variables) return;
  char saved = *endP;
  *endP = 0;
  Centity *ownerP = owner(P, &request);
  m_contextP->m_defined[std::string_view(P, (size_t)(endP - P))] = Cvariable::locate(P, request, m_sourceP, ownerP);
  *endP = saved;
}

void Cpass1::directive_size(char *P) {
  if (!m_functionP) return;
  size_t lth = strlen(m_functionP->m_nameP);
  if (strncmp(P, m_functionP->m_nameP, lth) == 0 && (P[lth] == ',' || P[lth] == ' ')) m_functionP = NULL;
}

void Cpass1::directive_section(char *P) { take_debug_section(P, &m_debug_infoP, &m_debug_abbrevP, &m_debug_strP); }

void Cpass1::directive_string(char *P) {
  if (!m_string_labelP) return;
  P = skip_blanks(P);
  char *endP = P;
  if (*P == '"') {
    endP = close_quote(P);
    if (*endP) ++endP;
  } else {
    while (*endP && *endP != ' ' && *endP != '\n' && *endP != ';') ++endP;
  }
  m_string_labelP->stringP = P;
  m_string_labelP->string_lth = (int)(endP - P);
  m_string_labelP = NULL;
}

void Cpass1::directive_globl(char *P) { set_pending(&m_global, P); }
void Cpass1::directive_weak(char *P) { set_pending(&m_weak, P); }
void Cpass1::directive_local(char *P) { set_pending(&m_local, P); }

// The request of a symbol that its .globl or .weak directive makes global or
// weak; static without one.
int Cpass1::binding(const char *nameP, const char *endP) {
  int request = FLAG_static;
  if (take_pending(&m_weak, nameP, endP)) request = FLAG_weak;
  if (take_pending(&m_global, nameP, endP)) request = 0;
  return request;
}

// The function whose cold part NAME.cold (an optimize attribute or pragma
// splits it off) is: its calls and uses are that function's. Null for any
// other name.
Cfunction *cold_part_of(const Casm_context &context, std::string_view name) {
  static const std::string_view cold = ".cold";
  size_t at = name.rfind(cold);
  if (at == std::string_view::npos || at == 0) return NULL;
  for (size_t i = at + cold.size(); i < name.size(); ++i)
    if (name[i] != '.' && (name[i] < '0' || name[i] > '9')) return NULL;
  auto found = context.m_defined.find(name.substr(0, at));
  if (found == context.m_defined.end() || found->second->type() != functionE) return NULL;
  return static_cast<Cfunction *>(found->second);
}

void Cpass1::directive_type(char *P) {
  P = skip_blanks(P);
  char *nameP = P;
  char *endP = end_symbol_name(P);
  if (!endP) return;
  int request = binding(nameP, endP);
  P = skip_blanks(endP);
  if (*P != ',') return;
  P = skip_blanks(P + 1);
  int object = starts_with(P, "@object") || starts_with(P, "@gnu_unique_object");
  int function = starts_with(P, "@function");
  std::string_view name(nameP, (size_t)(endP - nameP));
  // Position-independent code reaches a typeinfo or the personality routine
  // through GCC's cell DW.ref.NAME, which stands for NAME.
  static const std::string_view cell = "DW.ref.";
  if (object && name.size() > cell.size() && name.substr(0, cell.size()) == cell) {
    m_contextP->m_aliases[name] = {std::string(name.substr(cell.size())), false};
    return;
  }
  if ((!object || g_show_variables == No_variables) && !function) return;
  if (function && (m_functionP = cold_part_of(*m_contextP, name))) return;
  char saved = *endP;
  *endP = 0;
  if (function) {
    m_functionP = Cfunction::locate(nameP, request, m_sourceP);
    m_functionP->m_flags |= request;
    m_contextP->m_defined[name] = m_functionP;
  } else {
    Centity *ownerP = owner(nameP, &request);
    m_contextP->m_defined[name] = Cvariable::locate(nameP, request, m_sourceP, ownerP);
  }
  *endP = saved;
}

// .set ALIAS,TARGET (GCC's complete-object constructors and destructors,
// alias attributes, the local names that thunks jump to) and .weakref
// ALIAS,TARGET make the alias another name of its target: it gets no
// function or variable of its own. A .set alias that .globl or .weak made
// global is known to the files read after this one.
void Cpass1::define_alias(char *P, bool weakref) {
  P = skip_blanks(P);
  char *nameP = P;
  char *endP = end_label_name(P);
  if (endP == nameP) return;
  P = skip_blanks(endP);
  if (*P != ',') return;
  char *targetP = skip_blanks(P + 1);
  char *target_endP = end_label_name(targetP);
  if (target_endP == targetP) return;
  P = skip_blanks(target_endP);
  // ".set .LANCHOR0,. + 0" and other expressions name no target.
  if (*P != '\n' && *P != ';') return;
  bool global = binding(nameP, endP) != FLAG_static && !weakref;
  m_contextP->m_aliases[std::string_view(nameP, (size_t)(endP - nameP))] = {std::string(targetP, target_endP), global};
}

void Cpass1::directive_set(char *P) { define_alias(P, false); }
void Cpass1::directive_weakref(char *P) { define_alias(P, true); }

// The file name as the compiler wrote it quoted: a backslash takes the next
// character, or one to three octal digits give a byte. False for a name
// holding a zero byte.
static bool unquote_name(const char *P, const char *endP, std::string *nameP) {
  nameP->clear();
  while (P < endP) {
    if (*P != '\\') {
      nameP->push_back(*P++);
      continue;
    }
    if (++P == endP) return false;
    if (*P < '0' || *P > '7') {
      nameP->push_back(*P++);
      continue;
    }
    int byte = 0;
    for (int digits = 0; digits < 3 && P < endP && *P >= '0' && *P <= '7'; ++digits) byte = byte * 8 + (*P++ - '0');
    if (byte == 0 || byte > 0xff) return false;
    nameP->push_back((char)byte);
  }
  return true;
}

void Cpass1::directive_file(char *P) {
  int number;
  P = read_number(skip_blanks(P), &number);
  if (!P || *P != ' ') return;
  P = skip_blanks(P);
  if (*P != '"') return;
  // The name ends where the walk ends the quoted text.
  char *endP = close_quote(P);
  if (*endP != '"') return;
  std::string name;
  if (!unquote_name(P + 1, endP, &name)) return;
  Cfile *fileP = new Cfile(m_sourceP, number, absolute_path(name.c_str()));
  m_contextP->m_files[number] = fileP;
}

void Cpass1::directive_loc(char *P) {
  int number;
  int line;
  P = read_number(skip_blanks(P), &number);
  if (!P) return;
  Cfile *fileP = m_contextP->file(number);
  if (!fileP) return;
  P = read_number(skip_blanks(P), &line);
  if (!P || !m_functionP || m_functionP->m_fileP) return;
  m_functionP->m_fileP = fileP;
  m_functionP->m_lineno = line;
}

void Cpass1::finish() {
  m_labelP->labelP = NULL;
  // The targets are known once the whole file is read.
  for (const auto &pair : m_contextP->m_aliases) {
    if (!pair.second.global) continue;
    Centity *targetP = m_contextP->entity(pair.first);
    if (targetP) alias_define(pair.first, targetP);
  }
  if (m_debug_abbrevP && m_debug_infoP) {
    g_dwarf.load(g_labelsP, m_debug_abbrevP, m_debug_infoP, m_debug_strP);
    return;
  }
  fprintf(stderr, "** Dwarf symbol abbrev=%p debug=%p information not found in %s\n", (void *)m_debug_abbrevP,
          (void *)m_debug_infoP, m_sourceP->m_nameP);
  g_dwarf.unload();
}

void read_asm_pass1(Casm_context *contextP) {
  Cpass1 pass(contextP);
  pass.walk();
  pass.finish();
}
