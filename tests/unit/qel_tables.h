// Builds qel's character tables as its start does, for the suites of the
// assembler reader; the setting lines it prints are dropped.
#ifndef QEL_TEST_TABLES_H
#define QEL_TEST_TABLES_H

#include "qel.h"

#include <gtest/gtest.h>

inline void build_qel_tables() {
  static char programP[] = "qel_test";
  static char *argv[] = {programP, NULL};
  testing::internal::CaptureStdout();
  get_environment(argv);
  testing::internal::GetCapturedStdout();
}

#endif
