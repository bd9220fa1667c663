// Builds qel's character tables as its start does, for the suites of the
// assembler reader; the setting lines it prints are dropped.
#ifndef QEL_TEST_TABLES_H
#define QEL_TEST_TABLES_H

#include "qel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

inline void build_qel_tables() {
  static char programP[] = "qel_test";
  static char *argv[] = {programP, NULL};
  testing::internal::CaptureStdout();
  get_environment(argv);
  testing::internal::GetCapturedStdout();
}

// Pass 2's trace line: "%4d %d|%d|%d|%d " and the statement's text.
inline bool is_trace_line(const std::string &line) {
  size_t at = line.find_first_not_of(' ');
  size_t digits = at == std::string::npos ? at : line.find_first_not_of("0123456789", at);
  if (digits == std::string::npos || digits == at || line.compare(digits, 1, " ") != 0) return false;
  for (int reg = 0; reg < 4; ++reg) {
    size_t P = digits + 1 + 2 * reg;
    if (P + 1 >= line.size() || line[P] < '0' || line[P] > '4' || line[P + 1] != (reg < 3 ? '|' : ' ')) return false;
  }
  return true;
}

// What a reader wrote on standard error without the trace.
inline std::string without_trace(const std::string &text) {
  std::istringstream lines(text);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (!is_trace_line(line)) kept += line + "\n";
  return kept;
}

#endif
