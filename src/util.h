// Small helpers shared by every unit of qel: the fatal stop and the decimal
// reader of pass 2. They allocate nothing, so the allocator can stand on them.
#ifndef QEL_UTIL_H
#define QEL_UTIL_H

#include <stdint.h>

[[noreturn]] void error_exit(int code);
const char *satou(const char *textP, uint32_t *resultP);

#endif
