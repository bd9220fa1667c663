// The guarded allocator: every block is framed by a header and a trailer text,
// checked when the block is resized or released, so that an overrun is caught
// and named by where the block was allocated. The guarded string copy is here
// too, so that the allocator's users need nothing above it.
#ifndef QEL_XMALLOC_H
#define QEL_XMALLOC_H

#include <stdint.h>

extern uint32_t g_memory;

void *xmalloc2(uint32_t size, const char *fileP, int lineno);
void *xrealloc2(void *oldP, uint32_t size, const char *fileP, int lineno);
void xfree2(void *variableP);
[[noreturn]] void outofmemory();
char *dupstring(const char *textP);

#define XMALLOC(size) xmalloc2((size), __FILE__, __LINE__)
#define XREALLOC(oldP, size) xrealloc2((oldP), (size), __FILE__, __LINE__)

#endif
