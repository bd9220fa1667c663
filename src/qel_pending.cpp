// Stand-ins for the readers that are not part of the program yet: each says
// on standard error that its file was passed over, and goes when its reader
// comes.
#include "qel.h"
#include "source.h"

#include <stdio.h>

void read_object(char *filenameP, int) {
  fprintf(stderr, "** Line %d: %s passed over: no object-file reader\n", lineno, filenameP);
}

void read_vur(char *filenameP, int, char **) {
  fprintf(stderr, "** Line %d: Source of %s passed over: no source scanner\n", lineno, filenameP);
}
