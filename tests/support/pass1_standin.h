// TEST HELPER ONLY, not the assembler reader: a small stand-in for what pass 1
// hands the DWARF reader. It blanks tabs and comments the simple way, numbers
// the statements (newlines and ';' outside quotes), builds the label table
// with statement numbers, and finds the three debug sections, skipping the
// label lines that directly follow the .debug_info and .debug_abbrev lines.
// It also lists the statements and the functions (.type ... @function to
// .size), which the fixture tests walk.
#ifndef QEL_TESTS_PASS1_STANDIN_H
#define QEL_TESTS_PASS1_STANDIN_H

#include "object.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

struct standin_statementT {
  int lineno;
  char *firstP;  // first character after blanks and a label; not NUL-terminated
};

struct standin_functionT {
  std::string name;
  size_t first_statement;  // index into statements, the .type line
  size_t end_statement;    // index of the .size line
};

struct Cpass1_standin {
  std::vector<char> m_buffer;
  std::vector<labelT> m_labels;
  std::vector<standin_statementT> m_statements;
  std::vector<standin_functionT> m_functions;
  char *m_abbrevP = nullptr;
  char *m_infoP = nullptr;
  char *m_strP = nullptr;

  static bool is_label_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '.';
  }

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

  void set_text(const std::string &text) {
    m_buffer.assign(text.begin(), text.end());
    if (m_buffer.empty() || m_buffer.back() != '\n') m_buffer.push_back('\n');
    m_buffer.push_back('\0');
    blank_comments();
    walk();
  }

  labelT *labels() { return m_labels.data(); }

  void blank_comments() {
    char quote = 0;
    for (size_t i = 0; m_buffer[i]; ++i) {
      char &c = m_buffer[i];
      if (quote) {
        if (c == '\\' && m_buffer[i + 1])
          ++i;
        else if (c == quote)
          quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '\t') {
        c = ' ';
      } else if (c == '#') {
        for (; m_buffer[i] && m_buffer[i] != '\n'; ++i) m_buffer[i] = ' ';
        --i;
      } else if (c == '/' && m_buffer[i + 1] == '*') {
        for (; m_buffer[i] && !(m_buffer[i] == '*' && m_buffer[i + 1] == '/'); ++i)
          if (m_buffer[i] != '\n') m_buffer[i] = ' ';
        if (!m_buffer[i]) break;
        m_buffer[i] = m_buffer[i + 1] = ' ';
      }
    }
  }

  // The text after the section line, past the label lines that follow it.
  static char *after_section(char *lineP, bool skip_labels) {
    char *P = strchr(lineP, '\n');
    if (!P) return nullptr;
    ++P;
    while (skip_labels && *P == '.') {
      char *endP = P;
      while (is_label_char(*endP)) ++endP;
      if (endP[0] != ':' || endP[1] != '\n') break;
      P = endP + 2;
    }
    return P;
  }

  static bool is_section(const char *P, const char *nameP) {
    size_t lth = strlen(nameP);
    return strncmp(P, ".section .", 10) == 0 && strncmp(P + 10, nameP, lth) == 0 &&
           (P[10 + lth] == '\n' || P[10 + lth] == ',');
  }

  void statement(char *firstP, int lineno) {
    m_statements.push_back({lineno, firstP});
    if (is_section(firstP, "debug_info")) m_infoP = after_section(firstP, true);
    if (is_section(firstP, "debug_abbrev")) m_abbrevP = after_section(firstP, true);
    if (is_section(firstP, "debug_str")) m_strP = after_section(firstP, false);
    if (strncmp(firstP, ".type ", 6) == 0) {
      const char *P = firstP + 6;
      const char *endP = strchr(P, ',');
      if (endP && strncmp(endP, ", @function", 11) == 0)
        m_functions.push_back({std::string(P, endP), m_statements.size() - 1, 0});
    }
    if (strncmp(firstP, ".size ", 6) == 0 && !m_functions.empty() &&
        !m_functions.back().end_statement) {
      const std::string &name = m_functions.back().name;
      if (strncmp(firstP + 6, name.c_str(), name.size()) == 0 && firstP[6 + name.size()] == ',')
        m_functions.back().end_statement = m_statements.size() - 1;
    }
  }

  void walk() {
    m_labels.clear();
    m_statements.clear();
    m_functions.clear();
    m_abbrevP = m_infoP = m_strP = nullptr;
    int lineno = 1;
    char *P = m_buffer.data();
    while (*P) {
      while (*P == ' ') ++P;
      char *wordP = P;
      while (is_label_char(*P)) ++P;
      if (*P == ':' && P > wordP) {
        m_labels.push_back({(signed char)(P - wordP), wordP, lineno, 0, nullptr});
        for (++P; *P == ' ';) ++P;
      } else {
        P = wordP;
      }
      if (*P != '\n' && *P != ';') statement(P, lineno);
      char quote = 0;
      for (; *P && (quote || (*P != '\n' && *P != ';')); ++P) {
        if (quote && *P == '\\' && P[1])
          ++P;
        else if (quote && *P == quote)
          quote = 0;
        else if (!quote && (*P == '"' || *P == '\''))
          quote = *P;
      }
      if (*P) ++P;
      ++lineno;
    }
    m_labels.push_back({0, nullptr, 0, 0, nullptr});
  }
};

#endif
