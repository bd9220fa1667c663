// The demangler is called with the same options wherever a record needs a label.
#include "record.h"
#include "file.h"
#include "report_line.h"

// The C library declares basename already; libiberty must not again.
#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const int demangle_options = DMGL_GNU_V3 | DMGL_ANSI | DMGL_PARAMS;  // 0x4003

// The callers' path buffers hold this much.
static const int path_max = 2048;

// The one rule of every value in the document.
static void emit_character(char c) { putchar(one_line_char(c, line_ends)); }

void emit_text(const char *textP) {
  for (; *textP; ++textP) emit_character(*textP);
}

void emit_escaped(const char *textP) {
  for (; *textP; ++textP) {
    if (*textP == '"' || *textP == '\\') putchar('\\');
    emit_character(*textP);
  }
}

void emit_field(const char *nameP, const char *prefixP, const char *textP) {
  printf("%s=\"%s", nameP, prefixP);
  emit_escaped(textP);
  putchar('"');
}

char *readable_name(const char *nameP) { return cplus_demangle(nameP, demangle_options); }

void emit_label_record(const char *nameP) {
  char *readableP = readable_name(nameP);
  fputs(" {", stdout);
  emit_field("label", "", readableP ? readableP : nameP);
  fputs("}\n", stdout);
  free(readableP);
}

void emit_position(const Cfile *fileP, int lineno, const Centity *entityP) {
  char pathA[path_max];
  // A path too long for the buffer is cut, and so never taken for the file's.
  bool own = entityP->full_path(pathA, path_max) < path_max && !strcmp(fileP->m_nameP, pathA);
  emit_field("file", "", own ? "." : fileP->m_nameP);
  printf(" lineno=%d", lineno);
}
