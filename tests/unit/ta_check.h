// Runs the structural check of tests/ta_check.py on a fact base: the faults
// it finds, one a line, or the empty text when the fact base is sound.
#ifndef QEL_TA_CHECK_H
#define QEL_TA_CHECK_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

inline std::string ta_check(const std::string &document) {
  char pathA[] = "/tmp/qel_ta_XXXXXX";
  int fd = mkstemp(pathA);
  if (fd < 0 || write(fd, document.data(), document.size()) != (ssize_t)document.size()) return "cannot write";
  close(fd);
  std::string command = std::string("python3 ") + QEL_FIXTURES + "/../ta_check.py " + pathA;
  FILE *pipeP = popen(command.c_str(), "r");
  std::string faults;
  char bufferA[512];
  while (pipeP && fgets(bufferA, sizeof bufferA, pipeP)) faults += bufferA;
  int status = pipeP ? pclose(pipeP) : -1;
  unlink(pathA);
  if (status != 0 && faults.empty()) faults = "ta_check.py failed to run\n";
  return faults;
}

#endif
