// The object-file reader: turns one path (object file, shared object,
// executable, archive or core file) into report lines, handed one at a time to
// the caller's callback. It reads only through libbfd and disassembles only
// through libopcodes; it knows nothing of the fact model.
//
// Calling order: objdump_init, then objdumpfile per path, then
// objdump_finalize. objdump_init may run again between paths; the error
// status that objdump_finalize returns is never reset, while objdumpfile
// returns that of its own path (1 when this path met an error, else 0), so a
// host can judge each file by itself.
//
// A line feed or carriage return inside a name (a path, a member, section,
// symbol or source file name) is reported as '?', so that every report line
// is one line.
//
// Fatal end (an unreadable symbol table or relocation table, a refused default
// target): the message goes to standard error, then
//   - without a handler, the process ends with status 1 at once;
//   - with a handler (second argument of objdump_init), the reader sets its
//     error status to 1 and ends the report of the object in progress. Inside
//     an archive member that ends the member only: the archive goes on with
//     its next member and its report ends as usual, with the path's status 1.
//     Anywhere else the reader releases everything of the report in progress
//     (open files, tables, buffers; no "End of report" is delivered) and
//     calls the handler, which must not return: it leaves by longjmp to a
//     point that the host set with setjmp before calling objdump_init and
//     objdumpfile. The reader is then ready for its next path. If the handler
//     returns, the process ends with status 1. The reader's own frames hold
//     nothing that needs unwinding, so the jumps are safe across them.
// Exhausted memory always ends the process (libiberty's xmalloc).
#ifndef QEL_QELO_QELO_H
#define QEL_QELO_QELO_H

#include <stddef.h>

#include "report_line.h"

extern "C" {

// Called after the message of a fatal condition; must not return.
typedef void (*fatalT)(void);

void objdump_init(char *programP, fatalT fatalP = NULL);
int objdumpfile(const char *filenameP, callbackT callback);
int objdump_finalize(void);
}

// The report stream's append, exposed for the unit tests: printf-style
// append at the end of f; returns the characters appended, 0 when the text
// cannot be formatted.
int burp(SFILE *f, const char *format, ...) __attribute__((format(printf, 2, 3)));

#endif
