// What the tests and the fuzz target reach inside the source scanner: the
// scan of a given text, the preprocessor's path and the read of its pipe.
#ifndef QEL_VUR_VUR_SEAMS_H
#define QEL_VUR_VUR_SEAMS_H

#include <stddef.h>
#include <sys/types.h>

#include "object.h"

// Scans lth bytes of preprocessed text as vur scans the preprocessor's
// output, reporting under the file name filenameP.
void vur_parse(const char *filenameP, const char *textP, size_t lth, callbackT callback);

// The program run as the preprocessor.
extern const char *g_vur_cppP;
// Reads the preprocessor's output from its pipe.
extern ssize_t (*g_vur_readP)(int fd, void *bufferP, size_t lth);

#endif
