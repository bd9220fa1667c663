// The report-line protocol that the object-file reader and the source scanner
// speak to their hosts: the callback that receives each line, and the growing
// text buffer in which both producers form their text. It knows nothing of the
// fact model, so the producers need not include it.
#ifndef QEL_REPORT_LINE_H
#define QEL_REPORT_LINE_H

#include <stddef.h>

// A growing text buffer; buffer holds alloc + 1 bytes so that a closing NUL
// always fits. The text is not NUL-terminated while it grows.
typedef struct {
  char *buffer;
  size_t pos;
  size_t alloc;
} SFILE;

// Receives one report line: its length and the line, NUL-terminated and
// writable until the call returns.
typedef void (*callbackT)(int lth, char *lineP);

#endif
