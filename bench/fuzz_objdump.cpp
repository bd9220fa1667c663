// Fuzz target: the object-file reader on one mutated object, written to a
// temporary file that libbfd opens and that is removed again after the
// input. A fatal end of the reader is caught through its handler, as a host
// that goes on with its next file does.
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "qelo/qelo.h"

static jmp_buf g_jump;
static const char g_template[] = "/tmp/fuzz_objdump_XXXXXX";

static void on_fatal() { longjmp(g_jump, 1); }

static void sink(int, char *) {}

static bool set_up() {
  // The reader's diagnostics would drown the fuzzer's own output.
  stderr = fopen("/dev/null", "w");
  static char name[] = "fuzz_objdump";
  objdump_init(name, on_fatal);
  return true;
}

// The input as a file of its own; false when it cannot be written whole.
static bool write_input(char *pathP, const uint8_t *dataP, size_t size) {
  int fd = mkstemp(pathP);
  if (fd < 0) {
    return false;
  }
  bool written = write(fd, dataP, size) == (ssize_t)size;
  if (close(fd) != 0 || !written) {
    unlink(pathP);
    return false;
  }
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dataP, size_t size) {
  static bool ready = set_up();
  (void)ready;
  char path[sizeof g_template];
  memcpy(path, g_template, sizeof path);
  if (!write_input(path, dataP, size)) {
    abort();
  }
  // Nothing with a destructor lives between here and the jump, and path
  // stays as it is.
  if (setjmp(g_jump) == 0) {
    objdumpfile(path, sink);
  }
  unlink(path);
  return 0;
}
