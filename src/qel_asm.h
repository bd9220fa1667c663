// The assembler reader's common ground: the one buffer that holds the current
// assembler file, the comment scan, the symbol-name scanner, the recognition
// of the DWARF section lines, and the statement walk that both passes share,
// so that both give every statement the same number.
#ifndef QEL_ASM_H
#define QEL_ASM_H

class Csource;

extern char *g_file_memoryP;
extern int g_file_memory_size;
// First character of the current statement.
extern char *g_startP;

void remove_comments();
char *end_symbol_name(char *P);

// The DWARF sections that the reader takes, by the text after ".section ".
enum debug_sectionE {
  DEBUG_none,
  DEBUG_info,
  DEBUG_abbrev,
  DEBUG_str,
};
debug_sectionE debug_section(const char *nameP);

// The statement walk over the file buffer. A pass derives from it and gets
// one call per label, per statement to process and per statement end. A
// statement's hook may look ahead in its own statement, but the walk itself
// finds every statement end, so the numbering cannot depend on the pass.
class Casm_walk {
 public:
  int m_lines_seen;  // the statement number, 1 for the first

  virtual ~Casm_walk() {}
  // The first word of a statement, from labelP to the ':' at colonP.
  virtual void label(char *labelP, char *colonP) = 0;
  // A statement to process, from its first character after any label.
  virtual void statement(char *firstP) = 0;
  // The statement that began at g_startP has ended.
  virtual void statement_end() {}

  void walk();
};

void read_asm_pass1(Csource *sourceP);
void read_asm_pass2(Csource *sourceP);

#endif
