// Fuzz target over the source scanner: each input is scanned as the
// preprocessor's output of one source. Every report line must arrive whole:
// its length as handed over, no line end and no NUL inside it. Seed it with
// bench/fuzz_vur_seeds.sh.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "vur/vur_seams.h"

static void check_line(int lth, char *lineP) {
  if (lth < 0 || strlen(lineP) != (size_t)lth || memchr(lineP, '\n', lth)) {
    abort();
  }
  memset(lineP, 'X', lth);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dataP, size_t size) {
  vur_parse("fuzz.c", (const char *)dataP, size, check_line);
  return 0;
}
