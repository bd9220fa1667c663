// Small helpers shared by every unit of qel: the fatal stop, the decimal
// reader of pass 2 and the guarded string copy.
#ifndef QEL_UTIL_H
#define QEL_UTIL_H

#include <stdint.h>

[[noreturn]] void error_exit(int code);
const char *satou(const char *textP, uint32_t *resultP);
char *dupstring(const char *textP);

#endif
