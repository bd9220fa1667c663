// Fuzz target: the object-file reader on one mutated object, written to a
// temporary file that libbfd opens. A fatal end of the reader is caught
// through its handler, as a host that goes on with its next file does.
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "qelo/qelo.h"

static jmp_buf g_jump;
static char g_path[] = "/tmp/fuzz_objdump_XXXXXX";
static int g_fd = -1;

static void on_fatal() { longjmp(g_jump, 1); }

static void sink(int, char *) {}

static void set_up() {
  g_fd = mkstemp(g_path);
  if (g_fd < 0) {
    abort();
  }
  // The reader's diagnostics would drown the fuzzer's own output.
  stderr = fopen("/dev/null", "w");
  static char name[] = "fuzz_objdump";
  objdump_init(name, on_fatal);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dataP, size_t size) {
  if (g_fd < 0) {
    set_up();
  }
  if (ftruncate(g_fd, 0) != 0 || pwrite(g_fd, dataP, size, 0) != (ssize_t)size) {
    abort();
  }
  if (setjmp(g_jump) == 0) {
    objdumpfile(g_path, sink);
  }
  return 0;
}
