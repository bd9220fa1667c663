// Fuzz target over the assembler reader: each input is read as one assembler
// file of one source, through the comment scan, the statement walk, pass 1,
// the DWARF load and pass 2 with its DWARF questions. Seed it with the .s
// files of tests/fixtures/asm and tests/fixtures/pass2.
#include "qel.h"
#include "qel_asm.h"
#include "source.h"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

// Pass 2 traces every statement on standard error: the reader writes to
// /dev/null, the sanitizers and the fuzzer keep the real standard error.
static int g_stderr = 2;
static int g_null = -1;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static char programP[] = "fuzz_asm";
  static char *argv[] = {programP, NULL};
  get_environment(argv);
  g_stderr = dup(2);
  g_null = open("/dev/null", O_WRONLY);
  if (g_stderr >= 0) __sanitizer_set_report_fd(reinterpret_cast<void *>((intptr_t)g_stderr));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dataP, size_t size) {
  static char pathP[] = "/fuzz/input.c";
  // One source for every input, so that names met again find their facts.
  static Csource *sourceP = new Csource(pathP, NULL);
  int fd = memfd_create("fuzz_asm", 0);
  if (fd < 0) return 0;
  if (write(fd, dataP, size) == (ssize_t)size && lseek(fd, 0, SEEK_SET) == 0) {
    fflush(stderr);
    if (g_null >= 0 && g_stderr >= 0) dup2(g_null, 2);
    read_asm(fd, sourceP);
    fflush(stderr);
    if (g_null >= 0 && g_stderr >= 0) dup2(g_stderr, 2);
  }
  close(fd);
  return 0;
}
