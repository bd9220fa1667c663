// Helpers of the assembler reader's suites: qel's character tables built as
// its start does (the setting lines it prints are dropped), text read as the
// assembler file of a new source, and the trace told apart from messages.
#ifndef QEL_TEST_TABLES_H
#define QEL_TEST_TABLES_H

#include "qel.h"
#include "source.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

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

// Reads text as the assembler file of a new source named after the prefix,
// with the recorded words of its command when given; returns the source and
// leaves what read_asm wrote on standard error, the trace included, in
// *errorsP.
inline Csource *read_asm_text(const char *prefixP, const std::string &text, std::string *errorsP,
                              char **argsPP = NULL) {
  static int sources = 0;
  char pathP[64];
  snprintf(pathP, sizeof pathP, "/%s/src%d.c", prefixP, ++sources);
  Csource *sourceP = new Csource(pathP, NULL);
  sourceP->m_argsPP = argsPP;
  char nameP[] = "/tmp/test_asm_text.XXXXXX";
  int fd = mkstemp(nameP);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
  lseek(fd, 0, SEEK_SET);
  testing::internal::CaptureStderr();
  read_asm(fd, sourceP);
  std::string errors = testing::internal::GetCapturedStderr();
  if (errorsP) *errorsP = errors;
  close(fd);
  unlink(nameP);
  return sourceP;
}

#endif
