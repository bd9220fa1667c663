// The object-file reader, its report stream and file dispatch: the text
// buffer in which every report line is built and its delivery to the host's
// callback, the error status, the fatal end that a host catches, and the way
// from a path to its archive members and objects and to the frame of one
// object's report. The symbol tables (qelo_symbols.cpp) and the listing
// (qelo_listing.cpp) are read and written through qelo_internal.h.
#include "qelo/qelo.h"

#include <libintl.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define HAVE_DECL_BASENAME 1
#include <libiberty/libiberty.h>

#include "qelo/bucomm.h"
#include "qelo/qelo_internal.h"

enum { SFILE_START = 120 };

SFILE output;
static callbackT g_callback;
static int exit_status;
// The error status of the path in progress alone.
static int file_status;
static fatalT g_host_fatal;

// Held here rather than on the stack so that a caught fatal end can close
// whatever the report in progress had open.
static bfd *g_fileP;
static bfd *g_memberP;
static bfd *g_previousP;

// While a host handler is set, a fatal end inside an archive member comes
// back here, and the archive goes on with its next member.
static jmp_buf g_member_fatal;
static bool g_in_member;

void sfile_open(SFILE *f) {
  f->buffer = (char *)xmalloc(SFILE_START + 1);
  f->pos = 0;
  f->alloc = SFILE_START;
}

void sfile_close(SFILE *f) {
  free(f->buffer);
  f->buffer = NULL;
  f->pos = f->alloc = 0;
}

int append(SFILE *f, const char *textP, size_t lth) {
  sfile_reserve(f, lth);
  memcpy(f->buffer + f->pos, textP, lth);
  f->pos += lth;
  return (int)lth;
}

void append_blanks(SFILE *f, size_t lth) {
  sfile_reserve(f, lth);
  memset(f->buffer + f->pos, ' ', lth);
  f->pos += lth;
}

static int vburp(SFILE *f, const char *format, va_list args) {
  // The disassembler writes mostly plain pieces and "%s": these need no
  // formatting.
  if (format[0] == '%' && format[1] == 's' && format[2] == 0) {
    const char *textP = va_arg(args, const char *);
    if (!textP) {
      textP = "(null)";  // as the C library formats it
    }
    return append(f, textP, strlen(textP));
  }
  if (!strchr(format, '%')) {
    return append(f, format, strlen(format));
  }
  for (;;) {
    size_t space = f->alloc - f->pos;
    int n = 0;
    if (space > 0) {
      va_list again;
      va_copy(again, args);
      n = vsnprintf(f->buffer + f->pos, space, format, again);
      va_end(again);
      if (n < 0) {
        return 0;  // nothing appended, so no partial line
      }
      if ((size_t)n < space) {
        f->pos += n;
        return n;
      }
    }
    // vsnprintf wants room for its NUL within the size it is given.
    sfile_reserve(f, (size_t)n + 1);
  }
}

int burp(SFILE *f, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = vburp(f, format, args);
  va_end(args);
  return n;
}

// The disassembler's two print functions; the style of a piece is not shown.
int print_plain(void *streamP, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = vburp((SFILE *)streamP, format, args);
  va_end(args);
  return n;
}

// The x86 disassembler hands over each styled piece of an instruction as
// "%.*s", millions of times in a large file: a text that needs no
// formatting. A null text is left to the C library, whose form of it depends
// on the precision.
int print_styled(void *streamP, enum disassembler_style, const char *format, ...) {
  SFILE *f = (SFILE *)streamP;
  va_list args;
  va_start(args, format);
  if (format[0] == '%' && format[1] == '.' && format[2] == '*' && format[3] == 's' && format[4] == 0) {
    int precision = va_arg(args, int);
    const char *textP = va_arg(args, const char *);
    va_end(args);
    if (textP) {
      return append(f, textP, precision < 0 ? strlen(textP) : strnlen(textP, precision));
    }
    va_start(args, format);
  }
  int n = vburp(f, format, args);
  va_end(args);
  return n;
}

void flush_burp(SFILE *f) {
  if (f->pos == 0) {
    return;
  }
  if (g_callback) {
    char *startP = f->buffer;
    char *endP = f->buffer + f->pos;
    *endP = 0;
    for (char *newlineP; (newlineP = (char *)memchr(startP, '\n', endP - startP)); startP = newlineP + 1) {
      *newlineP = 0;
      g_callback((int)(newlineP - startP), startP);
    }
  }
  f->pos = 0;
}

void set_error_status() { exit_status = file_status = 1; }

static void nonfatal(const char *msg) {
  bfd_nonfatal(msg);
  set_error_status();
}

// A name that holds a line end would split its report line and could pass
// lines of its own to the consumer, and a carriage return would reach the
// fact base raw; it is reported with '?' in place of each. The copy lives
// until the next name that needs one.
const char *one_line(const char *nameP) {
  static char *copyP;
  if (!strpbrk(nameP, line_ends.charsP)) {
    return nameP;
  }
  free(copyP);
  copyP = xstrdup(nameP);
  keep_on_one_line(copyP, strlen(copyP), line_ends);
  return copyP;
}

static void close_bfd(bfd **abfdPP) {
  if (*abfdPP) {
    bfd_close(*abfdPP);
    *abfdPP = NULL;
  }
}

// A fatal end with a host handler: the reader is left clean for the next
// member of its archive, or else for its next path.
static void reader_fatal() {
  if (!g_host_fatal) {
    return;  // the process ends right away
  }
  release_listing();
  release_symbols();
  set_error_status();
  if (g_in_member) {
    output.pos = 0;  // what the member left undelivered is no line of the next
    longjmp(g_member_fatal, 1);
  }
  close_bfd(&g_memberP);
  close_bfd(&g_previousP);
  close_bfd(&g_fileP);
  sfile_close(&output);
  g_host_fatal();
}

static void dump_bfd(bfd *abfd) {
  burp(&output, "\n");
  flush_burp(&output);
  burp(&output, "File %s\n", one_line(bfd_get_filename(abfd)));
  flush_burp(&output);
  burp(&output, "Format %s\n", bfd_get_target(abfd));
  flush_burp(&output);

  read_symbol_tables(abfd);
  disassemble_data(abfd);
  release_symbols();
}

static void report_matching(char ***matchingPPP, bool list) {
  if (list && *matchingPPP) {
    list_matching_formats(*matchingPPP);
  }
  free(*matchingPPP);
  *matchingPPP = NULL;
}

// The format detection of one object, archive member or core file.
static void display_bfd(bfd *abfd) {
  char **matchingPP = NULL;
  if (bfd_check_format_matches(abfd, bfd_object, &matchingPP)) {
    report_matching(&matchingPP, false);
    dump_bfd(abfd);
    return;
  }
  bfd_error_type error = bfd_get_error();
  if (error != bfd_error_file_not_recognized) {
    nonfatal(bfd_get_filename(abfd));
    report_matching(&matchingPP, error == bfd_error_file_ambiguously_recognized);
    return;
  }
  report_matching(&matchingPP, false);
  if (bfd_check_format_matches(abfd, bfd_core, &matchingPP)) {
    report_matching(&matchingPP, false);
    dump_bfd(abfd);
    return;
  }
  nonfatal(bfd_get_filename(abfd));
  report_matching(&matchingPP, bfd_get_error() == bfd_error_file_ambiguously_recognized);
}

// Nothing with a destructor lives in this frame, and archiveP stays as it
// is: a fatal end of a member jumps back into it.
static void dump_archive(bfd *archiveP) {
  burp(&output, "Archive %s\n", one_line(bfd_get_filename(archiveP)));
  flush_burp(&output);
  for (;;) {
    bfd_set_error(bfd_error_no_error);
    g_memberP = bfd_openr_next_archived_file(archiveP, g_previousP);
    if (!g_memberP) {
      if (bfd_get_error() != bfd_error_no_more_archived_files) {
        nonfatal(bfd_get_filename(archiveP));
      }
      break;
    }
    g_in_member = g_host_fatal != NULL;
    if (!setjmp(g_member_fatal)) {
      display_bfd(g_memberP);
    }
    g_in_member = false;
    close_bfd(&g_previousP);
    g_previousP = g_memberP;
    g_memberP = NULL;
  }
  close_bfd(&g_previousP);
}

extern "C" void objdump_init(char *programP, fatalT fatalP) {
  bindtextdomain("binutils", "/usr/local/share/locale");
  textdomain("binutils");
  program_name = programP;
  xmalloc_set_program_name(programP);
  g_host_fatal = fatalP;
  set_fatal_handler(reader_fatal);
  if (bfd_init() != BFD_INIT_MAGIC) {
    fatal("libbfd ABI mismatch");
  }
  set_bfd_error_handler();
  set_default_bfd_target();
}

extern "C" int objdumpfile(const char *filenameP, callbackT callback) {
  g_callback = callback;
  file_status = 0;
  if (get_file_size(filenameP) < 1) {
    return 0;
  }
  g_fileP = bfd_openr(filenameP, NULL);
  if (!g_fileP) {
    nonfatal(filenameP);
    return file_status;
  }
  sfile_open(&output);
  if (bfd_check_format(g_fileP, bfd_archive)) {
    dump_archive(g_fileP);
  } else {
    if (bfd_check_format(g_fileP, bfd_core)) {
      burp(&output, "Core %s\n", one_line(bfd_get_filename(g_fileP)));
      flush_burp(&output);
    }
    display_bfd(g_fileP);
  }
  close_bfd(&g_fileP);
  burp(&output, "End of report\n");
  flush_burp(&output);
  sfile_close(&output);
  return file_status;
}

extern "C" int objdump_finalize(void) { return exit_status; }
