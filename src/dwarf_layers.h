// What the three layers of the DWARF reader (directives, sections, queries)
// share beyond dwarf.h: small text scanners, the byte sink writers and the
// buffer regrowth. Only the reader's own files include it.
#ifndef QEL_DWARF_LAYERS_H
#define QEL_DWARF_LAYERS_H

#include "dwarf.h"

#include <stddef.h>

// The length of prefixP when textP begins with it, else 0.
size_t begins(const char *textP, const char *prefixP);
int is_digit(char c);
// Past the end of the current line (and its newline, when there is one).
void skip_line(char **atPP);
void sink_put(sinkT *sinkP, const void *bytesP, size_t lth);
void sink_align(sinkT *sinkP, size_t alignment);
int is_block_form(dw_formE form);
// The whole length of a label: its text runs up to the ':' that ended it;
// 0 when the text does not agree with the stored length.
size_t label_length(const labelT *labelP);
// A buffer of size bytes in place of oldP, whose contents are not kept.
void *grow_buffer(void *oldP, size_t size);

// The name and operand forms of each DW_OP code, for the trace.
struct op_tableT {
  const char *nameP;
  const dw_formE *argsP;
};
extern const op_tableT op_table[0x9e];

#endif
