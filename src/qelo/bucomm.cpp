// Diagnostics of the object-file reader. Texts that libbfd users traditionally
// translate go through the message catalogue of the current domain; nothing
// here selects a locale, so they print as written.
#include "qelo/bucomm.h"

#include <errno.h>
#include <libintl.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

// Must come before libiberty.h, which otherwise makes its own declaration of basename beside the C
// library's.
#define HAVE_DECL_BASENAME 1
#include <libiberty/libiberty.h>
#include <bfd.h>

// The NULL domain means the one last set by textdomain, which objdump_init does.
#define _(text) dcgettext(NULL, text, LC_MESSAGES)

static const char g_default_target[] = "x86_64-unknown-linux-gnu";

char *program_name;
static void (*g_fatal_handler)(void);

void set_fatal_handler(void (*handlerP)(void)) { g_fatal_handler = handlerP; }

// The reader's handler returns at once when the host gave none, so control then falls through to
// the exit.
[[noreturn]] static void fatal_end() {
  if (g_fatal_handler) {
    g_fatal_handler();
  }
  xexit(1);
}

void report(const char *format, va_list args) {
  fprintf(stderr, "%s: ", program_name);
  vfprintf(stderr, format, args);
  putc('\n', stderr);
}

void non_fatal(const char *format, ...) {
  va_list args;
  va_start(args, format);
  report(format, args);
  va_end(args);
}

// The argument list is ended first, because the handler may leave by longjmp and never come back
// here.
void fatal(const char *format, ...) {
  va_list args;
  va_start(args, format);
  report(format, args);
  va_end(args);
  fatal_end();
}

// The error text is fetched before any output, since for a failed system call it depends on errno,
// which printing may change.
void bfd_nonfatal(const char *string) {
  const char *errmsgP = bfd_errmsg(bfd_get_error());
  if (string) {
    fprintf(stderr, "%s: %s: %s\n", program_name, string, errmsgP);
  } else {
    fprintf(stderr, "%s: %s\n", program_name, errmsgP);
  }
}

void bfd_fatal(const char *string) {
  bfd_nonfatal(string);
  fatal_end();
}

// The list ends at a null pointer and stays the caller's to free.
void list_matching_formats(char **names) {
  fprintf(stderr, _("%s: Matching formats:"), program_name);
  for (; *names; ++names) {
    fprintf(stderr, " %s", *names);
  }
  putc('\n', stderr);
}

// An empty regular file gives 0 without a message; objdumpfile skips any result below 1, so -1 and
// 0 both end that path with status 0.
off_t get_file_size(const char *file_name) {
  struct stat status;
  if (stat(file_name, &status) < 0) {
    if (errno == ENOENT) {
      non_fatal(_("'%s': No such file"), file_name);
    } else {
      non_fatal(_("Warning: could not locate '%s'.  reason: %s"), file_name, strerror(errno));
    }
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    non_fatal(_("Warning: '%s' is not an ordinary file"), file_name);
    return -1;
  }
  return status.st_size;
}

// libbfd formats its own messages and ends the process on a conversion it
// does not know: this machine's version writes some of corrupt objects'
// relocation numbers with "%zu". On this 64-bit host a size_t is an unsigned
// long, so the message is handed on with 'l' in place of 'z'.
static_assert(sizeof(size_t) == sizeof(unsigned long), "size_t read as unsigned long");
static bfd_error_handler_type g_bfd_report;

static void report_bfd_error(const char *formatP, va_list args) {
  char copy[512];
  size_t at = 0;
  for (const char *p = formatP; *p && at + 1 < sizeof copy; ++p) {
    copy[at++] = *p;
    if (*p != '%' || !p[1]) continue;
    for (++p; *p && strchr("-+ #0123456789.*hlLq", *p) && at + 1 < sizeof copy; ++p) copy[at++] = *p;
    if (*p && at + 1 < sizeof copy) copy[at++] = *p == 'z' ? 'l' : *p;
    if (!*p) break;
  }
  copy[at] = '\0';
  g_bfd_report(strlen(formatP) < sizeof copy ? copy : formatP, args);
}

void set_bfd_error_handler() {
  if (!g_bfd_report) g_bfd_report = bfd_set_error_handler(report_bfd_error);
}

// Runs after bfd_init and set_fatal_handler, so that a refused target reaches the handler.
void set_default_bfd_target() {
  if (!bfd_set_default_target(g_default_target)) {
    fatal(_("can't set BFD default target to `%s': %s"), g_default_target, bfd_errmsg(bfd_get_error()));
  }
}
