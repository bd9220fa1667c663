// Small helpers shared by every unit of qel: the fatal stop, the report of a
// system error and the decimal reader of pass 2. They allocate nothing, so the allocator can stand on them.
#ifndef QEL_UTIL_H
#define QEL_UTIL_H

#include <stdint.h>

[[noreturn]] void error_exit(int code);
// Run by error_exit before its message: what the run leaves behind that a
// normal end would have removed.
extern void (*g_fatal_cleanupP)();
// Writes the message, then the text of ERROR on a line of its own. Callers
// pass errno as it stood right after the failed call: writing the message
// may change it.
void print_error(int error, const char *formatP, ...) __attribute__((format(printf, 2, 3)));
const char *satou(const char *textP, uint32_t *resultP);

#endif
