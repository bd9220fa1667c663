// qelo: prints the object-file reader's report lines for every path on its
// command line, one per line of standard output, and ends with the reader's
// error status. It has no options: every argument is a path.
#include <stdio.h>

#include "qelo/qelo.h"

static void callback(int, char *lineP) {
  fputs(lineP, stdout);
  putc('\n', stdout);
}

int main(int argc, char **argv) {
  objdump_init(argv[0]);
  for (int i = 1; i < argc; ++i) {
    objdumpfile(argv[i], callback);
  }
  return objdump_finalize();
}
