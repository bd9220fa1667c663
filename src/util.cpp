// The shared helpers.
#include "util.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void (*g_fatal_cleanupP)() = NULL;

// The messages go out before the exit handlers run: one that fails must not
// take them along.
void error_exit(int code) {
  if (g_fatal_cleanupP) g_fatal_cleanupP();
  fprintf(stderr, "Exit code %d\n", code);
  fflush(stderr);
  exit(code);
}

void print_error(int error, const char *formatP, ...) {
  va_list arguments;
  va_start(arguments, formatP);
  vfprintf(stderr, formatP, arguments);
  va_end(arguments);
  fprintf(stderr, "%s\n", strerror(error));
}

// Wraps modulo 2^32 on purpose: pass 2 reads offsets that never come near it.
const char *satou(const char *textP, uint32_t *resultP) {
  if (*textP < '0' || *textP > '9') return NULL;
  uint32_t value = 0;
  for (; *textP >= '0' && *textP <= '9'; ++textP) value = value * 10u + (uint32_t)(*textP - '0');
  *resultP = value;
  return textP;
}
