// What the three layers of the object-file reader share, and no host sees:
// the report stream and the file dispatch (qelo.cpp), the symbol tables and
// the printing of addresses (qelo_symbols.cpp), and the disassembly listing
// of the code sections (qelo_listing.cpp). Each layer keeps the rest of its
// state to itself.
#ifndef QEL_QELO_QELO_INTERNAL_H
#define QEL_QELO_QELO_INTERNAL_H

#include <stddef.h>

#include <bfd.h>
#include <dis-asm.h>

#include "report_line.h"

// The reader's record handed to the disassembler as its application data:
// the listing fills it, the address printers read it.
typedef struct {
  bfd *abfd;
  asection *sec;
  bool require_sec;
  disassembler_ftype disassemble_fn;
  arelent *reloc;
} objdump_disasm_info;

/* Report stream (qelo.cpp) */

// The report line under construction; every line is built here and
// delivered whole by flush_burp.
extern SFILE output;

void sfile_open(SFILE *f);
void sfile_close(SFILE *f);
int append(SFILE *f, const char *textP, size_t lth);
void append_blanks(SFILE *f, size_t lth);
void flush_burp(SFILE *f);
// The disassembler's two print functions, on an SFILE as their stream.
int print_plain(void *streamP, const char *format, ...);
int print_styled(void *streamP, enum disassembler_style, const char *format, ...);
// A non-fatal error of the path in progress, already reported.
void set_error_status();
const char *one_line(const char *nameP);

/* Symbol tables and address printing (qelo_symbols.cpp) */

// The object's static symbol table, which libbfd's line and relocation
// readers take too.
extern asymbol **syms;

void read_symbol_tables(bfd *abfd);
void release_symbols();
void build_sorted_syms();
void release_sorted_syms();
bool is_compiled_marker(const asymbol *symP);
int compare_relocs(const void *aP, const void *bP);
asymbol *find_symbol_for_address(bfd_vma vma, struct disassemble_info *info, long *placeP);
asymbol *next_symbol(asymbol *sym, asection *section, struct disassemble_info *info, long *placeP);
void set_block_symbols(asymbol *sym, long place, bfd_vma addr, struct disassemble_info *info);
void objdump_print_addr_with_sym(asection *sec, asymbol *sym, bfd_vma vma, struct disassemble_info *info,
                                 bool skip_zeroes);
void objdump_print_address(bfd_vma vma, struct disassemble_info *info);
asymbol *objdump_symbol_at_address(bfd_vma vma, struct disassemble_info *info);

/* Disassembly listing (qelo_listing.cpp) */

void disassemble_data(bfd *abfd);
void release_listing();

#endif
