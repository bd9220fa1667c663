// The assembler text as pass 1 hands it to the DWARF reader, for the DWARF
// tests, benchmark and fuzz target: the text goes through the reader's own
// comment removal and statement walk, in a buffer of its own so that several
// inputs may live at once. It keeps the labels as pass 1 does (statement
// numbers, lengths cut to a signed char), finds the three debug sections with
// pass 1's section lines, and also lists the statements and the functions
// (.type ... @function to .size), which the fixture tests walk.
#ifndef QEL_TESTS_ASM_INPUT_H
#define QEL_TESTS_ASM_INPUT_H

#include "label.h"
#include "object.h"
#include "qel.h"
#include "qel_asm.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

struct asm_statementT {
  int lineno;
  char *firstP;  // first character after blanks and a label; not NUL-terminated
};

struct asm_functionT {
  std::string name;
  size_t first_statement;  // index into statements, the .type line
  size_t end_statement;    // index of the .size line
};

class Casm_input : public Casm_walk {
 public:
  std::vector<char> m_buffer;
  std::vector<labelT> m_labels;
  std::vector<asm_statementT> m_statements;
  std::vector<asm_functionT> m_functions;
  char *m_abbrevP = nullptr;
  char *m_infoP = nullptr;
  char *m_strP = nullptr;

  bool read_file(const std::string &path) {
    FILE *fileP = fopen(path.c_str(), "rb");
    if (!fileP) return false;
    std::string text;
    char chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof(chunk), fileP)) > 0;) text.append(chunk, n);
    fclose(fileP);
    set_text(text);
    return true;
  }

  // The text as read_asm leaves it: ending in a newline, then the NUL.
  void set_text(const std::string &text) {
    static const bool tables_built = (build_char_tables(), true);
    (void)tables_built;
    m_buffer.assign(text.begin(), text.end());
    if (m_buffer.empty() || m_buffer.back() != '\n') m_buffer.push_back('\n');
    m_buffer.push_back('\0');
    m_labels.clear();
    m_statements.clear();
    m_functions.clear();
    m_abbrevP = m_infoP = m_strP = nullptr;
    char *file_memoryP = g_file_memoryP;
    g_file_memoryP = m_buffer.data();
    remove_comments();
    walk();
    g_file_memoryP = file_memoryP;
    m_labels.push_back({0, nullptr, 0, 0, nullptr});
  }

  labelT *labels() { return m_labels.data(); }

  void label(char *labelP, char *colonP) override {
    labelT label = {0, labelP, m_lines_seen, 0, nullptr};
    if (end_label(&label, colonP)) m_labels.push_back(label);
  }

  void statement(char *firstP) override {
    m_statements.push_back({m_lines_seen, firstP});
    if (starts_with(firstP, ".section ")) take_debug_section(firstP + 9, &m_infoP, &m_abbrevP, &m_strP);
    if (starts_with(firstP, ".type ")) {
      const char *P = firstP + 6;
      const char *endP = strchr(P, ',');
      if (endP && starts_with(endP, ", @function"))
        m_functions.push_back({std::string(P, endP), m_statements.size() - 1, 0});
    }
    if (starts_with(firstP, ".size ") && !m_functions.empty() && !m_functions.back().end_statement) {
      const std::string &name = m_functions.back().name;
      if (strncmp(firstP + 6, name.c_str(), name.size()) == 0 && firstP[6 + name.size()] == ',')
        m_functions.back().end_statement = m_statements.size() - 1;
    }
  }
};

#endif
