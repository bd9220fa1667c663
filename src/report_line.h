// The report-line protocol that the object-file reader and the source scanner
// speak to their hosts: the callback that receives each line, the growing
// text buffer in which both producers form their text, and the rule that
// keeps a name on one line, which the fact base document follows too. It
// knows nothing of the fact model, so the producers need not include it.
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

// Makes room for n more bytes after the text, and for the closing NUL after
// them. The buffer comes from libiberty's allocator, whose failure ends the
// process with its own message.
void sfile_reserve(SFILE *f, size_t n);

// The characters that a writer keeps out of a name, so that the name never
// ends its line or makes one of its own; each is written as '?'.
struct line_endsT {
  const char *charsP;
  size_t count;
};

// What the fact base and the object reader's report replace: the line feed
// and the carriage return; every other character of a name is reported as
// the name holds it. No NUL: the set is a C string too.
inline constexpr line_endsT line_ends = {"\n\r", 2};
// What the scanner replaces: the line feed, and the NUL that an escape in a
// line marker's file name makes, which would cut the line for its reader.
inline constexpr line_endsT scan_line_ends = {"\n\0", 2};

inline char one_line_char(char c, const line_endsT &ends) {
  for (size_t i = 0; i < ends.count; ++i)
    if (c == ends.charsP[i]) return '?';
  return c;
}

// Replaces, in place, each character of the set among the lth at P.
void keep_on_one_line(char *P, size_t lth, const line_endsT &ends);

#endif
