// The assembler reader's common ground: the one buffer that holds the current
// assembler file, the comment scan, the symbol-name scanner, the recognition
// of the DWARF section lines, the small text helpers, the directive dispatch,
// the per-file context that pass 1 fills and pass 2 reads, and the statement
// walk that both passes share, so that both give every statement the same
// number.
#ifndef QEL_ASM_H
#define QEL_ASM_H

#include <stddef.h>
#include <string.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Centity;
class Cfile;
class Csource;

extern char *g_file_memoryP;
extern int g_file_memory_size;
// First character of the current statement.
extern char *g_startP;

void remove_comments();
char *end_symbol_name(char *P);
// The end of the label-character word at P (".LTHUNK0", "main"); P itself
// when there is none.
char *end_label_name(char *P);
// Past the quoted text whose opening quote is at P: on the closing quote, or
// on the NUL when it never closes.
char *close_quote(char *P);
char *skip_blanks(char *P);
// A decimal number at P that fits an int; null when there is none.
char *read_number(char *P, int *valueP);
inline int starts_with(const char *P, const char *prefixP) { return strncmp(P, prefixP, strlen(prefixP)) == 0; }

// The DWARF sections that the reader takes, by the text after ".section ".
enum debug_sectionE {
  DEBUG_none,
  DEBUG_info,
  DEBUG_abbrev,
  DEBUG_str,
};
debug_sectionE debug_section(const char *nameP);
// Takes the section line whose name is at P: where it is a DWARF section's
// first, the start of that section's data goes to its pointer.
void take_debug_section(char *P, char **infoPP, char **abbrevPP, char **strPP);

// The rows of a table by the first character of their prefix, with the
// prefix lengths, so that a text is compared with one or two rows whatever
// the table's size. Rows of one first character keep their order.
template <class Row>
class Crows_by_first {
 public:
  struct keyT {
    const Row *rowP;
    size_t lth;
  };

  template <size_t N>
  explicit Crows_by_first(const Row (&rowsA)[N]) {
    for (const Row &rowR : rowsA) m_by_first[(unsigned char)rowR.prefixP[0]].push_back({&rowR, strlen(rowR.prefixP)});
  }

  // The first row whose prefix begins the text at P, or null.
  const keyT *prefix_of(const char *P) const {
    for (const keyT &key : m_by_first[(unsigned char)*P])
      if (!strncmp(P, key.rowP->prefixP, key.lth)) return &key;
    return NULL;
  }

  // The row of the whole word, or null.
  const Row *word(const char *wordP, size_t lth) const {
    for (const keyT &key : m_by_first[(unsigned char)*wordP])
      if (key.lth == lth && !strncmp(wordP, key.rowP->prefixP, lth)) return key.rowP;
    return NULL;
  }

  // Whether the prefix of some row begins with c.
  bool leads(char c) const { return !m_by_first[(unsigned char)c].empty(); }

 private:
  std::vector<keyT> m_by_first[256];
};

// A directive table of a pass.
template <class Pass>
class Cdirectives {
 public:
  struct rowT {
    const char *prefixP;
    void (Pass::*handler)(char *P);
  };

  template <size_t N>
  explicit Cdirectives(const rowT (&rowsA)[N]) : m_rows(rowsA) {}

  // Runs the handler of the directive whose text after the '.' is at P;
  // false when no row matches.
  bool dispatch(Pass *passP, char *P) const {
    const typename Crows_by_first<rowT>::keyT *keyP = m_rows.prefix_of(P);
    if (!keyP) return false;
    (passP->*keyP->rowP->handler)(P + keyP->lth);
    return true;
  }

 private:
  Crows_by_first<rowT> m_rows;
};

// An alias of this file (.set ALIAS,TARGET or .weakref ALIAS,TARGET): the
// target's name, and whether other files may name the alias.
struct aliasT {
  std::string target;
  bool global;
};

// What pass 1 learns of one assembler file and pass 2 needs: the numbered
// files, the aliases, the functions and variables that pass 1 made by name,
// and the symbol labels. Names are views into the file buffer, which holds
// the file through both passes.
struct Casm_context {
  Csource *m_sourceP;
  std::unordered_map<int, Cfile *> m_files;
  std::unordered_map<std::string_view, aliasT> m_aliases;
  std::unordered_map<std::string_view, Centity *> m_defined;
  std::unordered_set<std::string_view> m_symbol_labels;

  explicit Casm_context(Csource *sourceP) : m_sourceP(sourceP) {}

  Cfile *file(int number) const;
  // The name that a name of this file stands for, through its aliases.
  std::string_view target_name(std::string_view name) const;
  // The function or variable that a name of this file stands for: pass 1's,
  // or the target of an alias that another file of the run defined; null
  // when the name is to be looked up as it is.
  Centity *entity(std::string_view name) const;
};

class Cfunction;
// The function of this file whose cold part (NAME.cold, split off by an
// optimize attribute or pragma) the name is; null for any other name.
Cfunction *cold_part_of(const Casm_context &context, std::string_view name);

// The statement walk over the file buffer. A pass derives from it and gets
// one call per label, per statement to process and per statement end. A
// statement's hook may look ahead in its own statement, but the walk itself
// finds every statement end, so the numbering cannot depend on the pass.
class Casm_walk {
 public:
  int m_lines_seen;  // the statement number, 1 for the first
  // The current statement holds quoted text, which alone can carry it over
  // a line end.
  bool m_quoted;

  virtual ~Casm_walk() {}
  // The first word of a statement, from labelP to the ':' at colonP.
  virtual void label(char *labelP, char *colonP) = 0;
  // A statement to process, from its first character after any label.
  virtual void statement(char *firstP) = 0;
  // The statement that began at g_startP has ended at endP: its '\n' or
  // ';', or the NUL of a statement that a quote left open.
  virtual void statement_end(char *endP) { (void)endP; }

  void walk();
};

void read_asm_pass1(Casm_context *contextP);
void read_asm_pass2(Casm_context *contextP);

#endif
