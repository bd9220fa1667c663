// Stand-in for the source scanner, which is not part of the program yet: it
// says on standard error that the source was passed over, and goes when the
// scanner comes.
#include "qel.h"
#include "source.h"

#include <stdio.h>

void read_vur(char *filenameP, int, char **) {
  fprintf(stderr, "** Line %d: Source of %s passed over: no source scanner\n", lineno, filenameP);
}
