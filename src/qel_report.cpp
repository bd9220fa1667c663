// The consumer of report lines: starts the report of an object file, archive
// or executable (read_object) or of a source whose compile failed
// (read_vur), turns each line into archives, sources, files, functions and
// calls, and checks at the end that the report was complete. Functions and
// calls are read only from 32-bit x86 listings and from the scanner's lines.
#include "qel.h"
#include "archive.h"
#include "edge.h"
#include "file.h"
#include "function.h"
#include "qel_asm.h"
#include "qelo/qelo.h"
#include "source.h"
#include "vur/vur.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The report in progress; read_object_init clears it.
int read_object_seen_section;
Carchive *read_object_archiveP;
Csource *read_object_executableP;
Csource *read_object_sourceP;
Cfile *read_object_fileP;
int read_object_lineno;
Cfunction *read_object_functionP;
int read_object_seen_end;
// The reader reported an error of this file through its status.
int read_object_failed;
// The report is the source scanner's: each Source line selects a file of its own.
int read_object_scan;

// The reader's fatal end comes back here: the object's report ends, the run
// goes on with the next file.
jmp_buf read_object_fatal;

[[noreturn]] void on_reader_fatal() { longjmp(read_object_fatal, 1); }

void definition(char *nameP) {
  read_object_functionP = Cfunction::locate(nameP, FLAG_no_source, read_object_sourceP);
  if (!read_object_functionP->m_fileP) {
    read_object_functionP->m_fileP = read_object_fileP;
    read_object_functionP->m_lineno = read_object_lineno;
  }
}

// Calls count whatever the calls setting says: the report is all there is.
void call(char *nameP) {
  Cfunction *calleeP = Cfunction::locate(nameP, FLAG_no_source, read_object_sourceP);
  if (!read_object_functionP) return;
  ++Cedge::locate(read_object_functionP, calleeP, read_object_lineno, read_object_fileP)->m_freq;
}

void on_archive(char *restP) { read_object_archiveP = new Carchive(absolute_path(restP)); }

// Nothing of the previous object's position or function belongs to the next.
void on_file(char *restP) {
  read_object_sourceP = new Csource(restP, read_object_archiveP);
  read_object_fileP = NULL;
  read_object_functionP = NULL;
  read_object_lineno = 0;
}

// The first code section of a linked file is .init: its line information
// names the sources it was built from.
void on_disassembly(char *lineP) {
  if (read_object_seen_section) return;
  read_object_seen_section = 1;
  if (!strcmp(lineP, "Disassembly of section .init")) read_object_executableP = read_object_sourceP;
}

void on_end(char *) { read_object_seen_end = 1; }

void on_line(char *restP) { read_object_lineno = (int)strtol(restP, NULL, 10); }

// The file of the current source that pathP names, numbered in the order of
// first mention. A scan's source is new with its report, so its files are the
// newest of all and stand at the head of the list.
Cfile *scanned_file(const char *pathP) {
  int number = 0;
  for (Cfile *fileP = Cfile::g_headP; fileP && fileP->m_parentP == read_object_sourceP; fileP = fileP->m_nextP) {
    if (!strcmp(fileP->m_nameP, pathP)) return fileP;
    ++number;
  }
  return new Cfile(read_object_sourceP, number, pathP);
}

void on_source(char *restP) {
  if (read_object_executableP) read_object_sourceP = Csource::locate(absolute_path(restP), read_object_executableP);
  // A report names its object first; a line before that has no source to give a file.
  if (read_object_sourceP && read_object_scan) {
    read_object_fileP = scanned_file(absolute_path(restP));
  } else if (read_object_sourceP) {
    read_object_fileP = Cfile::locate(read_object_sourceP, 0);
    if (!read_object_fileP) read_object_fileP = new Cfile(read_object_sourceP, 0, absolute_path(restP));
  }
  read_object_lineno = 0;
}

struct rowT {
  const char *prefixP;
  void (*actionP)(char *restP);
  bool whole_line;  // the action gets the whole line, not the text after the word
};

// clang-format off
const rowT rows[] = {
    {"Archive ", on_archive, false},
    {"Calls ", call, false},
    {"D", on_disassembly, true},
    {"End of report", on_end, false},
    {"File ", on_file, false},
    {"Function ", definition, false},
    {"Line ", on_line, false},
    {"Source ", on_source, false},
};
// clang-format on

// A line whose first character begins a row is looked up here; one that
// matches no row is ignored ("Core", "Format").
const Crows_by_first<rowT> rows_by_first(rows);

// The layout of 32-bit code: an eight-digit address, ':' and a tab, the
// bytes padded to seven, the mnemonic at offset 32; a header is the address,
// a blank and '<'. 64-bit addresses put other characters there.
const int address_end = 8, mnemonic_at = 32;

void disassembly_line(int lth, char *lineP) {
  if (lth <= address_end + 1) return;
  if (lth > 28 && lineP[address_end] == ':') {
    if (lth <= mnemonic_at + 4 || strncmp(lineP + mnemonic_at, "call ", 5)) return;
    char *openP = strchr(lineP + mnemonic_at + 1, '<');
    char *closeP = openP ? strchr(openP + 1, '>') : NULL;
    if (!closeP) return;
    *closeP = '\0';
    // PLT entries of this form name their target; those that binutils writes
    // in lower case are names of their own.
    if (closeP - (openP + 1) > 4 && !strcmp(closeP - 4, "@PLT")) closeP[-4] = '\0';
    call(openP + 1);
    return;
  }
  char first = lineP[0];
  if (((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')) && lineP[address_end + 1] == '<') {
    char *closeP = strchr(lineP + address_end + 2, '>');
    if (!closeP) return;
    *closeP = '\0';
    definition(lineP + address_end + 2);
  }
}

}  // namespace

void read_object_init(int) {
  read_object_seen_section = 0;
  read_object_archiveP = NULL;
  read_object_executableP = NULL;
  read_object_sourceP = NULL;
  read_object_fileP = NULL;
  read_object_lineno = 0;
  read_object_functionP = NULL;
  read_object_seen_end = 0;
  read_object_failed = 0;
  read_object_scan = 0;
}

// A report that met an error the reader only counted is no more complete
// than one that stopped.
void read_object_final(char *filenameP) {
  if (read_object_seen_end && !read_object_failed) return;
  fprintf(stderr, "** Line %d: Failed to fully process %s\n", lineno, filenameP);
  g_ret = 1;
}

void read_object_callback(int lth, char *inputP) {
  if (lth == 0) return;
  if (!rows_by_first.leads(inputP[0])) {
    disassembly_line(lth, inputP);
    return;
  }
  const Crows_by_first<rowT>::keyT *keyP = rows_by_first.prefix_of(inputP);
  if (keyP) keyP->rowP->actionP(keyP->rowP->whole_line ? inputP : inputP + keyP->lth);
}

// Nothing with a destructor lives in this frame: the reader's fatal end
// jumps back into it.
void read_object(char *filenameP, int suffix) {
  read_object_init(suffix);
  if (!setjmp(read_object_fatal)) {
    objdump_init(g_program_nameP, on_reader_fatal);
    read_object_failed = objdumpfile(filenameP, read_object_callback);
    objdump_finalize();
  }
  read_object_final(filenameP);
}

// The source is the last word of argv; a scan that the preprocessor cut
// short keeps what it delivered, and the run fails all the same.
void read_vur(char *filenameP, int suffix, char **argv) {
  read_object_init(suffix);
  read_object_scan = 1;
  if (vur(argv, read_object_callback) != 0) {
    const char *sourceP = "";
    for (char **wordPP = argv + 1; *wordPP; ++wordPP) sourceP = *wordPP;
    fprintf(stderr, "** Line %d: Failed to preprocess %s\n", lineno, sourceP);
    g_ret = 1;
  }
  read_object_final(filenameP);
}
