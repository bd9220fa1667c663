// qelo: prints the object-file reader's report lines for every path on its
// command line, one per line of standard output, and ends with the reader's
// error status, or 1 when standard output could not be written.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "qelo/bucomm.h"
#include "qelo/qelo.h"

// The error of the first write that failed; 0 while every write succeeded.
static int g_write_error;

static void callback(int, char *lineP) {
  if ((fputs(lineP, stdout) == EOF || putc('\n', stdout) == EOF) && !g_write_error) {
    g_write_error = errno;
  }
}

int main(int argc, char **argv) {
  objdump_init(argv[0]);
  for (int i = 1; i < argc; ++i) {
    objdumpfile(argv[i], callback);
  }
  int status = objdump_finalize();
  if (fflush(stdout) == EOF && !g_write_error) {
    g_write_error = errno;
  }
  if (g_write_error) {
    non_fatal("Can't write the report: %s", strerror(g_write_error));
    return 1;
  }
  return status;
}
