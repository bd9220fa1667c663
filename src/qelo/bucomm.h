// Diagnostics of the object-file reader: messages on standard error behind
// the program's name, the one fatal end, the status check of a path and the
// default libbfd target.
#ifndef QEL_QELO_BUCOMM_H
#define QEL_QELO_BUCOMM_H

#include <stdarg.h>
#include <sys/types.h>

extern char *program_name;

void report(const char *format, va_list args);
void non_fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
void bfd_nonfatal(const char *string);
[[noreturn]] void bfd_fatal(const char *string);
void list_matching_formats(char **names);
off_t get_file_size(const char *file_name);
void set_default_bfd_target();
// Once per process, before the first file: libbfd's messages reach its own
// handler in a form it can print.
void set_bfd_error_handler();

// Every fatal condition ends here: the handler runs first (it may leave by
// longjmp), and when it returns or there is none the process ends with 1.
// The handler is the one objdump_init takes (fatalT); written out here so that
// the diagnostics need nothing of the reader above them.
void set_fatal_handler(void (*handlerP)(void));

#endif
