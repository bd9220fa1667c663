// Helpers of the fact-model suites. The tables and lists of the fact model
// are process-wide and never emptied, so every case that needs a fresh model
// runs in a child process of its own; its failures are printed by the child
// and its exit status tells the parent.
#ifndef QEL_FACT_TEST_H
#define QEL_FACT_TEST_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

inline int run_isolated(void (*bodyP)()) {
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    bodyP();
    fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One case of a table in a fresh fact model: the body runs in a child
// process, whose status tells whether the body itself failed, so that the
// cases of one test are told apart.
template <class F>
int in_fresh_model(F body) {
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    const ::testing::TestResult *resultP = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int before = resultP->total_part_count();
    body();
    int failed = 0;
    for (int i = before; i < resultP->total_part_count(); ++i) failed |= resultP->GetTestPartResult(i).failed();
    fflush(stdout);
    _exit(failed);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A case that runs in a fresh fact model.
#define FACT_TEST(suite, name)                                             \
  static void suite##_##name##_body();                                     \
  TEST(suite, name) { EXPECT_EQ(0, run_isolated(suite##_##name##_body)); } \
  static void suite##_##name##_body()

// What the body writes on standard output.
template <class F>
std::string capture_stdout(F body) {
  fflush(stdout);
  char pathA[] = "/tmp/qel_capture_XXXXXX";
  int fd = mkstemp(pathA);
  int saved = dup(1);
  dup2(fd, 1);
  body();
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char bufferA[4096];
  for (ssize_t lth; (lth = read(fd, bufferA, sizeof bufferA)) > 0;) text.append(bufferA, (size_t)lth);
  close(fd);
  unlink(pathA);
  return text;
}

// A writable copy of a literal, since the look-ups take char*.
struct textT {
  char m_textA[256];
  explicit textT(const char *textP) { snprintf(m_textA, sizeof m_textA, "%s", textP); }
  operator char *() { return m_textA; }
};

#endif
