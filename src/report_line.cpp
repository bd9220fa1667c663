// The buffer growth and the one-line rule of names that the object-file
// reader, the source scanner and the fact base writer share.
#include "report_line.h"

#define HAVE_DECL_BASENAME 1
#include <libiberty/libiberty.h>

// Twice what the text then needs: lines of any length cost a few copies.
void sfile_reserve(SFILE *f, size_t n) {
  if (f->alloc - f->pos < n) {
    f->alloc = (f->pos + n) * 2;
    f->buffer = (char *)xrealloc(f->buffer, f->alloc + 1);
  }
}

void keep_on_one_line(char *P, size_t lth, const line_endsT &ends) {
  for (char *endP = P + lth; P < endP; ++P) *P = one_line_char(*P, ends);
}
