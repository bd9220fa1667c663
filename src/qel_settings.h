// The settings and the run state of the driver, read wherever a setting
// changes what is compiled, read or written: the fact base document among
// them, which must not need the driver itself.
#ifndef QEL_QEL_SETTINGS_H
#define QEL_QEL_SETTINGS_H

#include "object.h"

// Suffix numbers; no_suffix stands for a path without any '.'.
const int suffix_a = 0, suffix_so = 1, suffix_o = 2, suffix_s = 3, suffix_S = 4, suffix_c = 5, suffix_cxx = 8,
          suffix_cpp = 9, suffix_cplusplus = 10, no_suffix = 11;

extern int compile_flag;
extern int unlink_flag;
extern int silent_flag;
extern int skip_flag;
extern int use_stdin;
extern int lineno;
extern char *cwdP;
extern int g_ret;
extern char *g_program_nameP;
extern variablesE g_show_variables;
extern int g_no_function_calls;
extern int g_debug_dwarf;
extern const char *const suffixes[12];
extern int ignore[12];
extern int force[12];
extern char label_char[256];
extern char function_char[256];
// Set when the removal of an assembler file was refused; the run then ends with status 5.
extern int removal_refused;

#endif
