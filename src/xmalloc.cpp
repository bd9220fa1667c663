// Guarded blocks: header, user bytes, the trailer "xmalloc". The user's size is
// never stored; it is the distance from the user bytes to the trailer.
#include "xmalloc.h"
#include "util.h"

#include <assert.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const int32_t live_marker = 654321;
const char trailer_text[] = "xmalloc";
const size_t trailer_size = sizeof(trailer_text);

// The marker is the last field, directly before the user bytes, so a write just below them hits it
// first.
struct headerT {
  char *trailerP;
  const char *fileP;
  int32_t lineno;
  int32_t marker;
};

headerT *header_of(void *userP) { return static_cast<headerT *>(userP) - 1; }

// Holds only while trailerP is intact; a block framed for 10 bytes has its trailer 10 bytes past
// the header's end and gives 10.
uint32_t user_size(headerT *headerP) { return (uint32_t)(headerP->trailerP - reinterpret_cast<char *>(headerP + 1)); }

// Serves new and resized blocks alike, so after a resize the file and line name the place of the
// resize. The trailer may fall on any address, hence the memcpy.
void *frame(void *blockP, uint32_t size, const char *fileP, int lineno) {
  headerT *headerP = static_cast<headerT *>(blockP);
  char *userP = reinterpret_cast<char *>(headerP + 1);
  headerP->fileP = fileP;
  headerP->lineno = lineno;
  headerP->trailerP = userP + size;
  headerP->marker = live_marker;
  memcpy(headerP->trailerP, trailer_text, trailer_size);
  return userP;
}

// Widened before adding, so that with a 64-bit size_t a size near UINT32_MAX does not wrap to a
// small block.
size_t block_size(uint32_t size) { return (size_t)size + sizeof(headerT) + trailer_size; }

// Standard error is fully buffered: the message must be out before the abort.
void check_block(headerT *headerP, const char *operationP) {
  if (headerP->marker != live_marker) {
    fprintf(stderr, "%s: marker corrupt %s:%d\n", operationP, headerP->fileP, headerP->lineno);
    fflush(stderr);
    assert(!"guarded block marker corrupt");
    abort();
  }
  // trailerP is followed only once the marker has matched.
  if (memcmp(headerP->trailerP, trailer_text, trailer_size) != 0) {
    fprintf(stderr, "%s: trailer corrupt %s:%d\n", operationP, headerP->fileP, headerP->lineno);
    fflush(stderr);
    assert(!"guarded block trailer corrupt");
    abort();
  }
}

}  // namespace

// The sum of the user sizes of the live blocks, without headers and trailers.
uint32_t g_memory = 0;

void outofmemory() {
  fprintf(stderr, "Out of memory\n");
  error_exit(4);
}

void *xmalloc2(uint32_t size, const char *fileP, int lineno) {
  void *blockP = malloc(block_size(size));
  if (!blockP) outofmemory();
  g_memory += size;
  return frame(blockP, size, fileP, lineno);
}

void *xrealloc2(void *oldP, uint32_t size, const char *fileP, int lineno) {
  if (!oldP) return xmalloc2(size, fileP, lineno);
  headerT *headerP = header_of(oldP);
  g_memory -= user_size(headerP);
  check_block(headerP, "xrealloc2");
  // The five bytes, NUL included, fit in the eight of the trailer; frame writes a new trailer
  // after the resize.
  memcpy(headerP->trailerP, "bad1", 5);
  void *blockP = realloc(headerP, block_size(size));
  if (!blockP) {
    // The old block is still the caller's, and is released at the exit.
    memcpy(headerP->trailerP, trailer_text, trailer_size);
    g_memory += user_size(headerP);
    outofmemory();
  }
  g_memory += size;
  return frame(blockP, size, fileP, lineno);
}

// Takes the address of the caller's pointer and clears it, so that a second release through the
// same variable does nothing.
void xfree2(void *variableP) {
  void **slotP = static_cast<void **>(variableP);
  if (!*slotP) return;
  headerT *headerP = header_of(*slotP);
  check_block(headerP, "xfree2");
  memcpy(headerP->trailerP, "bad2", 5);
  g_memory -= user_size(headerP);
  free(headerP);
  *slotP = NULL;
}

char *dupstring(const char *textP) {
  size_t lth = strlen(textP) + 1;
  // A longer length would be cut by the cast below and the copy would overrun the block.
  if (lth > UINT32_MAX) outofmemory();
  char *copyP = static_cast<char *>(xmalloc2((uint32_t)lth, __FILE__, __LINE__));
  memcpy(copyP, textP, lth);
  return copyP;
}
