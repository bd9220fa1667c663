// The driver of qel: the entry and command-line operations, the command
// processor, and the readers it hands files to.
#ifndef QEL_QEL_H
#define QEL_QEL_H

#include "object.h"
#include "qel_settings.h"

#include <string>
#include <vector>

class Csource;

// Fills label_char and function_char; the driver does it once at its start.
void build_char_tables();

int qel_main(int argc, char **argv, char **envp);
int get_environment(char **argv);
// The vector must have room for every word the line can hold: half its
// length plus two slots is always enough.
int parse_command(char *lineP, char **argvPP);

int process_command(int argc, char **argv, char *const *env);
int call_cc(char **argv, char *const *env, int suffix);
char *absolute_path(const char *pathP);

// What the option scan makes of one command.
struct commandT {
  bool running_as;
  bool seen_dash_S;
  bool seen_dash_E;
  const char *targetP;
  std::vector<char *> kept;     // word 0 and the options passed to the compiler
  std::vector<char *> scanner;  // the kept -I, -D and -U options, for the source scanner
  std::vector<char *> files;    // the words that are not options, in order
};

// 1 for a command to process, 0 for one that names "/dev/null", -1 for a refused one.
int scan_command(int argc, char **argv, commandT *commandP);
int suffix_of(const char *wordP);

enum decisionE { Compile, Read_existing };
// Whether the source is compiled or its existing assembler file read;
// clears the command's skip state and sets the removal mark as it goes.
decisionE compile_decision(const char *sourceP, const char *assemblerP, int *skip_compileP, int *unlink_meP);
std::vector<char *> compile_vector(const commandT &command, char *compilerP, char *assemblerP, char *sourceP,
                                   int suffix);
std::vector<char *> scanner_vector(const commandT &command, char *compilerP, char *sourceP);

// The readers that the driver hands files to.
void read_asm(int fd, Csource *sourceP);
void read_object(char *filenameP, int suffix);
void read_vur(char *filenameP, int suffix, char **argv);

// The consumer of report lines that read_object and read_vur run: one report
// from read_object_init to read_object_final, one line per callback.
void read_object_init(int suffix);
void read_object_final(char *filenameP);
void read_object_callback(int lth, char *inputP);

#endif
