// The shared helpers.
#include "util.h"

#include <stdio.h>
#include <stdlib.h>

void error_exit(int code) {
  fprintf(stderr, "Exit code %d\n", code);
  exit(code);
}

// Wraps modulo 2^32 on purpose: pass 2 reads offsets that never come near it.
const char *satou(const char *textP, uint32_t *resultP) {
  if (*textP < '0' || *textP > '9') return NULL;
  uint32_t value = 0;
  for (; *textP >= '0' && *textP <= '9'; ++textP) value = value * 10u + (uint32_t)(*textP - '0');
  *resultP = value;
  return textP;
}
