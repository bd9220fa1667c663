// The object-file reader. Three layers, in this order: the report stream and
// the dispatch of a path to archive members and objects; the symbol tables and
// the printing of addresses; the disassembly listing of the code sections.
// Every report line is built in `output` and delivered whole by flush_burp.
#include "qelo/qelo.h"

#include <libintl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define HAVE_DECL_BASENAME 1
#include <libiberty/libiberty.h>
#include <bfd.h>
#include <dis-asm.h>

#include "qelo/bucomm.h"

typedef struct {
  bfd *abfd;
  asection *sec;
  bool require_sec;
  disassembler_ftype disassemble_fn;
  arelent *reloc;
} objdump_disasm_info;

enum { SFILE_START = 120 };

static SFILE output;
static callbackT g_callback;
static int exit_status;
// The error status of the path in progress alone.
static int file_status;
static fatalT g_host_fatal;

static asymbol **syms;
static long symcount;
static asymbol **dynsyms;
static long dynsymcount;
static asymbol *synthsyms;
static long synthcount;
static asymbol **sorted_syms;
static long sorted_symcount;

// Held here rather than on the stack so that a caught fatal end can release
// whatever the report in progress had open.
static bfd *g_fileP;
static bfd *g_memberP;
static bfd *g_previousP;
static arelent **g_relocsPP;
static bfd_byte *g_contentsP;
static SFILE g_insn;
static objdump_disasm_info g_aux;

// The source file and line last reported; a null name is the empty one, and
// names of any length are held.
static char *prev_source;
static unsigned prev_line;

/* ---- Report stream ---------------------------------------------------- */

static void sfile_open(SFILE *f)
{
  f->buffer = (char *)xmalloc(SFILE_START + 1);
  f->pos = 0;
  f->alloc = SFILE_START;
}

static void sfile_close(SFILE *f)
{
  free(f->buffer);
  f->buffer = NULL;
  f->pos = f->alloc = 0;
}

static void sfile_reserve(SFILE *f, size_t n)
{
  if (f->alloc - f->pos < n) {
    f->alloc = (f->alloc + n) * 2;
    f->buffer = (char *)xrealloc(f->buffer, f->alloc + 1);
  }
}

static int append(SFILE *f, const char *textP, size_t lth)
{
  sfile_reserve(f, lth);
  memcpy(f->buffer + f->pos, textP, lth);
  f->pos += lth;
  return (int)lth;
}

static void append_blanks(SFILE *f, size_t lth)
{
  sfile_reserve(f, lth);
  memset(f->buffer + f->pos, ' ', lth);
  f->pos += lth;
}

static int vburp(SFILE *f, const char *format, va_list args)
{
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
    f->alloc = (f->alloc + n) * 2;
    f->buffer = (char *)xrealloc(f->buffer, f->alloc + 1);
  }
}

int burp(SFILE *f, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  int n = vburp(f, format, args);
  va_end(args);
  return n;
}

// The disassembler's two print functions; the style of a piece is not shown.
static int print_plain(void *streamP, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  int n = vburp((SFILE *)streamP, format, args);
  va_end(args);
  return n;
}

static int print_styled(void *streamP, enum disassembler_style, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  int n = vburp((SFILE *)streamP, format, args);
  va_end(args);
  return n;
}

static void flush_burp(SFILE *f)
{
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

static void set_error_status()
{
  exit_status = file_status = 1;
}

static void nonfatal(const char *msg)
{
  bfd_nonfatal(msg);
  set_error_status();
}

// A name that holds a line end would split its report line and could pass
// lines of its own to the consumer; it is reported with '?' in place of each
// line end. The copy lives until the next name that needs one.
static const char *one_line(const char *nameP)
{
  static char *copyP;
  if (!strchr(nameP, '\n')) {
    return nameP;
  }
  free(copyP);
  copyP = xstrdup(nameP);
  for (char *p = copyP; (p = strchr(p, '\n'));) {
    *p = '?';
  }
  return copyP;
}

static void close_bfd(bfd **abfdPP)
{
  if (*abfdPP) {
    bfd_close(*abfdPP);
    *abfdPP = NULL;
  }
}

static void release_symbols()
{
  free(syms);
  free(dynsyms);
  free(synthsyms);
  syms = dynsyms = NULL;
  synthsyms = NULL;
  symcount = dynsymcount = synthcount = 0;
}

static void release_listing()
{
  free(sorted_syms);
  sorted_syms = NULL;
  sorted_symcount = 0;
  free(prev_source);
  prev_source = NULL;
  free(g_relocsPP);
  g_relocsPP = NULL;
  free(g_contentsP);
  g_contentsP = NULL;
  sfile_close(&g_insn);
}

// A fatal end with a host handler: the reader is left clean for its next path.
static void reader_fatal()
{
  if (!g_host_fatal) {
    return;  // the process ends right away
  }
  release_listing();
  release_symbols();
  close_bfd(&g_memberP);
  close_bfd(&g_previousP);
  close_bfd(&g_fileP);
  sfile_close(&output);
  set_error_status();
  g_host_fatal();
}

static void disassemble_data(bfd *abfd);

static void slurp_symtab(bfd *abfd)
{
  symcount = 0;
  if (!(bfd_get_file_flags(abfd) & HAS_SYMS)) {
    return;
  }
  long storage = bfd_get_symtab_upper_bound(abfd);
  if (storage < 0) {
    bfd_fatal(bfd_get_filename(abfd));
  }
  // An empty table still gets its terminator.
  syms = (asymbol **)xmalloc(storage > 0 ? storage : sizeof(asymbol *));
  symcount = bfd_canonicalize_symtab(abfd, syms);
  if (symcount < 0) {
    bfd_fatal(bfd_get_filename(abfd));
  }
}

static void slurp_dynamic_symtab(bfd *abfd, long storage)
{
  dynsyms = (asymbol **)xmalloc(storage);
  dynsymcount = bfd_canonicalize_dynamic_symtab(abfd, dynsyms);
  if (dynsymcount < 0) {
    bfd_fatal(bfd_get_filename(abfd));
  }
}

static void dump_bfd(bfd *abfd)
{
  burp(&output, "\n");
  flush_burp(&output);
  burp(&output, "File %s\n", one_line(bfd_get_filename(abfd)));
  flush_burp(&output);
  burp(&output, "Format %s\n", bfd_get_target(abfd));
  flush_burp(&output);

  slurp_symtab(abfd);
  long dynamic = bfd_get_dynamic_symtab_upper_bound(abfd);
  if (dynamic > 0) {
    slurp_dynamic_symtab(abfd, dynamic);
  }
  synthcount = bfd_get_synthetic_symtab(abfd, symcount, syms, dynsymcount, dynsyms, &synthsyms);
  if (synthcount < 0) {
    synthcount = 0;
  }
  disassemble_data(abfd);
  release_symbols();
}

static void report_matching(char ***matchingPPP, bool list)
{
  if (list && *matchingPPP) {
    list_matching_formats(*matchingPPP);
  }
  free(*matchingPPP);
  *matchingPPP = NULL;
}

// The format detection of one object, archive member or core file.
static void display_bfd(bfd *abfd)
{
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

static void dump_archive(bfd *archiveP)
{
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
    display_bfd(g_memberP);
    close_bfd(&g_previousP);
    g_previousP = g_memberP;
    g_memberP = NULL;
  }
  close_bfd(&g_previousP);
}

extern "C" void objdump_init(char *programP, fatalT fatalP)
{
  bindtextdomain("binutils", "/usr/local/share/locale");
  textdomain("binutils");
  program_name = programP;
  xmalloc_set_program_name(programP);
  g_host_fatal = fatalP;
  set_fatal_handler(reader_fatal);
  if (bfd_init() != BFD_INIT_MAGIC) {
    fatal("libbfd ABI mismatch");
  }
  set_default_bfd_target();
}

extern "C" int objdumpfile(const char *filenameP, callbackT callback)
{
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

extern "C" int objdump_finalize(void)
{
  return exit_status;
}

/* ---- Symbol tables and address printing -------------------------------- */

static const char *name_of(const asymbol *symP)
{
  return symP->name ? symP->name : "";
}

static bool is_compiled_marker(const asymbol *symP)
{
  const char *nameP = name_of(symP);
  return strstr(nameP, "gnu_compiled") || strstr(nameP, "gcc2_compiled");
}

static bool is_file_symbol(const asymbol *symP)
{
  if (symP->flags & BSF_FILE) {
    return true;
  }
  const char *nameP = name_of(symP);
  size_t lth = strlen(nameP);
  return lth >= 2 && nameP[lth - 2] == '.' && (nameP[lth - 1] == 'o' || nameP[lth - 1] == 'a');
}

static bool is_debugging(const asymbol *symP) { return symP->flags & BSF_DEBUGGING; }
static bool is_function(const asymbol *symP) { return symP->flags & BSF_FUNCTION; }
static bool is_local(const asymbol *symP) { return symP->flags & BSF_LOCAL; }
static bool is_global(const asymbol *symP) { return symP->flags & BSF_GLOBAL; }
static bool is_dot_name(const asymbol *symP) { return name_of(symP)[0] == '.'; }

// The tie-breakers of symbols at one address and section, in order; a symbol
// that passes a test sorts after one that fails it when `later` is set,
// before it otherwise.
static const struct {
  bool (*testP)(const asymbol *);
  bool later;
} g_symbol_order[] = {
  {is_compiled_marker, true}, {is_file_symbol, true}, {is_debugging, true}, {is_function, false},
  {is_local, true},           {is_global, false},     {is_dot_name, true},
};

static int compare_symbols(const void *aP, const void *bP)
{
  const asymbol *a = *(const asymbol *const *)aP;
  const asymbol *b = *(const asymbol *const *)bP;
  bfd_vma va = bfd_asymbol_value(a);
  bfd_vma vb = bfd_asymbol_value(b);
  if (va != vb) {
    return va < vb ? -1 : 1;
  }
  if (a->section != b->section) {
    return (uintptr_t)a->section < (uintptr_t)b->section ? -1 : 1;
  }
  for (const auto &order : g_symbol_order) {
    int d = (int)order.testP(a) - (int)order.testP(b);
    if (d) {
      return order.later ? d : -d;
    }
  }
  return strcmp(name_of(a), name_of(b));
}

static int compare_relocs(const void *aP, const void *bP)
{
  const arelent *a = *(const arelent *const *)aP;
  const arelent *b = *(const arelent *const *)bP;
  if (a->address != b->address) {
    return a->address < b->address ? -1 : 1;
  }
  if (a != b) {
    return a < b ? -1 : 1;
  }
  return 0;
}

static long remove_useless_symbols(asymbol **tablePP, long count)
{
  long kept = 0;
  for (long i = 0; i < count; ++i) {
    asymbol *symP = tablePP[i];
    if (!symP->name || !*symP->name || (symP->flags & (BSF_DEBUGGING | BSF_SECTION_SYM))) {
      continue;
    }
    if (bfd_is_und_section(symP->section) || bfd_is_com_section(symP->section)) {
      continue;
    }
    tablePP[kept++] = symP;
  }
  return kept;
}

static void build_sorted_syms()
{
  asymbol **sourcePP = syms;
  long count = symcount;
  if (symcount == 0) {
    sourcePP = dynsyms;
    count = dynsymcount;
  }
  sorted_syms = (asymbol **)xmalloc((count + synthcount + 1) * sizeof(asymbol *));
  if (count > 0) {
    memcpy(sorted_syms, sourcePP, count * sizeof(asymbol *));
  }
  sorted_symcount = remove_useless_symbols(sorted_syms, count);
  for (long i = 0; i < synthcount; ++i) {
    sorted_syms[sorted_symcount++] = synthsyms + i;
  }
  qsort(sorted_syms, sorted_symcount, sizeof(asymbol *), compare_symbols);
}

static bfd_vma value_at(long i)
{
  return bfd_asymbol_value(sorted_syms[i]);
}

// In a relocatable object (or at a section's start) an address inside the
// section is named only by a symbol of that section.
static long keep_to_section(long i, asection *sec)
{
  long j = i;
  while (j + 1 < sorted_symcount && value_at(j + 1) == value_at(i)) {
    ++j;
  }
  for (long k = j; k >= 0; --k) {
    if (sorted_syms[k]->section == sec
        && (k == 0 || sorted_syms[k - 1]->section != sec || value_at(k - 1) != value_at(k))) {
      return k;
    }
  }
  for (long k = i + 1; k < sorted_symcount; ++k) {
    if (sorted_syms[k]->section == sec) {
      return k;
    }
  }
  return i;
}

static asymbol *find_symbol_for_address(bfd_vma vma, struct disassemble_info *info, long *placeP)
{
  if (sorted_symcount < 1) {
    return NULL;
  }
  objdump_disasm_info *aux = (objdump_disasm_info *)info->application_data;
  asection *sec = aux->sec;
  unsigned opb = bfd_octets_per_byte(aux->abfd, sec);
  long min = 0;
  long max = sorted_symcount;
  while (min + 1 < max) {
    long mid = (min + max) / 2;
    bfd_vma value = value_at(mid);
    if (value > vma) {
      max = mid;
    } else if (value < vma) {
      min = mid;
    } else {
      min = mid;
      break;
    }
  }
  long i = min;
  while (i > 0 && value_at(i - 1) == value_at(i)) {
    --i;
  }
  bool relocatable = bfd_get_file_flags(aux->abfd) & HAS_RELOC;
  if (sorted_syms[i]->section != sec
      && (aux->require_sec || (relocatable && vma >= sec->vma && vma < sec->vma + sec->size / opb))) {
    i = keep_to_section(i, sec);
    if (sorted_syms[i]->section != sec
        && (aux->require_sec || (relocatable && vma >= sec->vma && vma < sec->vma + sec->size))) {
      return NULL;
    }
  }
  while (!info->symbol_is_valid(sorted_syms[i], info)) {
    if (++i >= sorted_symcount || value_at(i) > vma) {
      return NULL;
    }
  }
  if (placeP) {
    *placeP = i;
  }
  return sorted_syms[i];
}

static void objdump_print_value(bfd_vma vma, struct disassemble_info *info, bool skip_zeroes)
{
  objdump_disasm_info *aux = (objdump_disasm_info *)info->application_data;
  char text[40];
  bfd_sprintf_vma(aux->abfd, text, vma);
  const char *digitsP = text;
  if (skip_zeroes) {
    while (digitsP[0] == '0' && digitsP[1] != 0) {
      ++digitsP;
    }
  }
  info->fprintf_func(info->stream, "%s", digitsP);
}

static void objdump_print_symname(struct disassemble_info *info, asymbol *sym)
{
  info->fprintf_func(info->stream, "%s", one_line(name_of(sym)));
}

static void print_distance(bfd_vma base, bfd_vma vma, struct disassemble_info *info)
{
  if (base > vma) {
    info->fprintf_func(info->stream, "-0x");
    objdump_print_value(base - vma, info, true);
  } else if (vma > base) {
    info->fprintf_func(info->stream, "+0x");
    objdump_print_value(vma - base, info, true);
  }
}

static void objdump_print_addr_with_sym(asection *sec, asymbol *sym, bfd_vma vma,
                                        struct disassemble_info *info, bool skip_zeroes)
{
  objdump_print_value(vma, info, skip_zeroes);
  if (sym) {
    info->fprintf_func(info->stream, " <");
    objdump_print_symname(info, sym);
    info->fprintf_func(info->stream, ">");
    print_distance(bfd_asymbol_value(sym), vma, info);
  } else {
    info->fprintf_func(info->stream, " {%s", one_line(bfd_section_name(sec)));
    print_distance(sec->vma, vma, info);
    info->fprintf_func(info->stream, "}");
  }
}

static void objdump_print_addr(bfd_vma vma, struct disassemble_info *info, bool skip_zeroes)
{
  if (sorted_symcount < 1) {
    info->fprintf_func(info->stream, "0x");
    objdump_print_value(vma, info, skip_zeroes);
    return;
  }
  objdump_disasm_info *aux = (objdump_disasm_info *)info->application_data;
  asymbol *sym = NULL;
  arelent *relocP = aux->reloc;
  if (relocP && relocP->sym_ptr_ptr && *relocP->sym_ptr_ptr) {
    sym = *relocP->sym_ptr_ptr;
    vma += bfd_asymbol_value(sym);
  }
  // Only a section symbol's relocation needs the lookup of the sum: any other
  // symbol, defined or not, is the instruction's target by name.
  if (!sym || (sym->flags & BSF_SECTION_SYM && !bfd_is_und_section(sym->section))) {
    sym = find_symbol_for_address(vma, info, NULL);
  }
  objdump_print_addr_with_sym(aux->sec, sym, vma, info, skip_zeroes);
}

static void objdump_print_address(bfd_vma vma, struct disassemble_info *info)
{
  objdump_print_addr(vma, info, true);
}

static asymbol *objdump_symbol_at_address(bfd_vma vma, struct disassemble_info *info)
{
  asymbol *sym = find_symbol_for_address(vma, info, NULL);
  return sym && bfd_asymbol_value(sym) == vma ? sym : NULL;
}

/* ---- Disassembly listing ----------------------------------------------- */

static void show_line(bfd *abfd, asection *section, bfd_vma offset)
{
  const char *fileP = NULL;
  const char *functionP = NULL;
  unsigned line = 0;
  if (!bfd_find_nearest_line(abfd, section, syms, offset, &fileP, &functionP, &line)) {
    return;
  }
  if (fileP && *fileP && (!prev_source || strcmp(fileP, prev_source) != 0)) {
    burp(&output, "Source %s\n", one_line(fileP));
    flush_burp(&output);
    free(prev_source);
    prev_source = xstrdup(fileP);
    prev_line = (unsigned)-1;
  }
  if (line != 0 && line != prev_line) {
    burp(&output, "Line %u\n", line);
    flush_burp(&output);
    prev_line = line;
  }
}

static void print_address_text(bfd *abfd, bfd_vma vma)
{
  char text[40];
  bfd_sprintf_vma(abfd, text, vma);
  append(&output, text, strlen(text));
  append(&output, ":\t", 2);
}

// The bytes [from, to) of the line starting at bytesP, chunk by chunk, each
// chunk followed by a blank.
static void print_bytes(struct disassemble_info *info, const bfd_byte *bytesP, int from, int to, int bpc)
{
  static const char hex[] = "0123456789abcdef";
  bool reverse = bpc > 1 && info->display_endian == BFD_ENDIAN_LITTLE;
  sfile_reserve(&output, (size_t)(to - from) * 3 + 1);
  char *outP = output.buffer + output.pos;
  for (int j = from; j < to; j += bpc) {
    for (int k = 0; k < bpc; ++k) {
      int index = reverse ? j + bpc - k - 1 : j + k;
      if (index < to) {
        *outP++ = hex[bytesP[index] >> 4];
        *outP++ = hex[bytesP[index] & 15];
      }
    }
    *outP++ = ' ';
  }
  output.pos = outP - output.buffer;
}

static void print_data_text(const bfd_byte *bytesP, int count)
{
  sfile_reserve(&output, count);
  for (int i = 0; i < count; ++i) {
    output.buffer[output.pos++] = bytesP[i] >= 0x20 && bytesP[i] <= 0x7e ? bytesP[i] : '.';
  }
}

// Disassembles one instruction into g_insn. The relocation attached is the one
// whose offset lies within the instruction's bytes, which only the
// instruction's length tells: so an instruction with such a relocation is
// disassembled a second time with it attached.
static int disassemble_insn(struct disassemble_info *info, bfd_vma offset, arelent **relPP, arelent **relendPP)
{
  objdump_disasm_info *aux = (objdump_disasm_info *)info->application_data;
  bfd_vma vma = aux->sec->vma + offset;
  // Relocations of bytes that a failed instruction left unlisted lie before
  // this one.
  while (relPP < relendPP && (*relPP)->address < offset) {
    ++relPP;
  }
  info->stream = &g_insn;
  for (arelent *relocP = NULL;; relocP = *relPP) {
    g_insn.pos = 0;
    info->bytes_per_line = 0;
    info->bytes_per_chunk = 0;
    info->flags = relocP ? INSN_HAS_RELOC : 0;
    aux->reloc = relocP;
    int octets = aux->disassemble_fn(vma, info);
    if (relocP || octets <= 0 || relPP >= relendPP
        || (*relPP)->address >= offset + octets / info->octets_per_byte) {
      info->stream = &output;
      return octets;
    }
  }
}

static void disassemble_bytes(struct disassemble_info *info, bool insns, bfd_byte *dataP, bfd_vma start,
                              bfd_vma stop, arelent ***relPPP, arelent **relendPP)
{
  objdump_disasm_info *aux = (objdump_disasm_info *)info->application_data;
  asection *section = aux->sec;
  unsigned opb = info->octets_per_byte;
  int octets = 0;
  int octets_per_line = insns ? 4 : 16;
  sfile_open(&g_insn);
  info->insn_info_valid = 0;
  for (bfd_vma offset = start; offset < stop; offset += octets / opb) {
    octets = 0;
    bfd_vma z = offset * opb;
    while (z < stop * opb && dataP[z] == 0) {
      ++z;
    }
    bfd_vma zeros = z - offset * opb;
    bool delayed = info->insn_info_valid && info->branch_delay_insns;
    if (!delayed && (zeros >= info->skip_zeroes || (z == stop * opb && zeros < info->skip_zeroes_at_end))) {
      burp(&output, "\t...\n");
      if (z != stop * opb) {
        zeros &= ~(bfd_vma)3;
      }
      octets = zeros;
    } else {
      show_line(aux->abfd, section, offset);
      size_t line_start = output.pos;
      print_address_text(aux->abfd, section->vma + offset);
      const bfd_byte *bytesP = dataP + offset * opb;
      if (insns) {
        octets = disassemble_insn(info, offset, *relPPP, relendPP);
        if (info->bytes_per_line) {
          octets_per_line = info->bytes_per_line;
        }
        if (octets <= 0) {
          // The rest of the block cannot be listed; a failure without text
          // leaves no address standing alone.
          if (g_insn.pos) {
            burp(&output, "%.*s\n", (int)g_insn.pos, g_insn.buffer);
            flush_burp(&output);
          } else {
            output.pos = line_start;
          }
          break;
        }
      } else {
        octets = stop * opb - offset * opb < 16 ? stop * opb - offset * opb : 16;
      }
      int bpc = info->bytes_per_chunk ? info->bytes_per_chunk : 1;
      int pb = octets < octets_per_line ? octets : octets_per_line;
      print_bytes(info, bytesP, 0, pb, bpc);
      for (; pb < octets_per_line; pb += bpc) {
        append_blanks(&output, 2 * bpc + 1);
      }
      if (insns) {
        append(&output, "\t", 1);
        append(&output, g_insn.buffer, g_insn.pos);
      } else {
        append(&output, "    ", 4);
        print_data_text(bytesP, octets);
      }
      while (pb < octets) {
        burp(&output, "\n");
        flush_burp(&output);
        print_address_text(aux->abfd, section->vma + (offset * opb + pb) / opb);
        int from = pb;
        pb = pb + octets_per_line < octets ? pb + octets_per_line : octets;
        print_bytes(info, bytesP, from, pb, bpc);
      }
      burp(&output, "\n");
      flush_burp(&output);
    }
    while (*relPPP < relendPP && (**relPPP)->address < offset + octets / opb) {
      ++*relPPP;
    }
  }
  sfile_close(&g_insn);
}

static long read_relocs(bfd *abfd, asection *section)
{
  if (!(bfd_section_flags(section) & SEC_RELOC)) {
    return 0;
  }
  long relsize = bfd_get_reloc_upper_bound(abfd, section);
  if (relsize < 0) {
    bfd_fatal(bfd_get_filename(abfd));
  }
  if (relsize == 0) {
    return 0;
  }
  g_relocsPP = (arelent **)xmalloc(relsize);
  long count = bfd_canonicalize_reloc(abfd, section, g_relocsPP, syms);
  if (count < 0) {
    bfd_fatal(bfd_get_filename(abfd));
  }
  qsort(g_relocsPP, count, sizeof(arelent *), compare_relocs);
  return count;
}

// Contents that libbfd cannot give, or a size that the file cannot hold, are
// an error of this section only.
static bool read_contents(bfd *abfd, asection *section, bfd_size_type size)
{
  ufile_ptr file_size = bfd_get_file_size(abfd);
  if (file_size > 0 && size > file_size && !bfd_is_section_compressed(abfd, section)) {
    bfd_set_error(bfd_error_file_truncated);
  } else {
    g_contentsP = (bfd_byte *)xmalloc(size);
    if (bfd_get_section_contents(abfd, section, g_contentsP, 0, size)) {
      return true;
    }
    free(g_contentsP);
    g_contentsP = NULL;
  }
  non_fatal("%s: section %s: %s", bfd_get_filename(abfd), bfd_section_name(section), bfd_errmsg(bfd_get_error()));
  set_error_status();
  return false;
}

static bool lists_data(asymbol *sym)
{
  return (sym->flags & BSF_OBJECT || is_compiled_marker(sym)) && !(sym->flags & BSF_FUNCTION);
}

// The symbol after sym that ends its block: the next one of this section
// above sym's address.
static asymbol *next_symbol(asymbol *sym, asection *section, struct disassemble_info *info, long *placeP)
{
  for (; *placeP < sorted_symcount; ++*placeP) {
    asymbol *candidateP = sorted_syms[*placeP];
    if (candidateP->section == section && bfd_asymbol_value(candidateP) > bfd_asymbol_value(sym)
        && info->symbol_is_valid(candidateP, info)) {
      return candidateP;
    }
  }
  return NULL;
}

static bfd_vma block_end(asymbol *nextsym, asection *section, bfd_vma stop)
{
  if (!nextsym || bfd_asymbol_value(nextsym) < section->vma) {
    return stop;
  }
  bfd_vma end = bfd_asymbol_value(nextsym) - section->vma;
  return end < stop ? end : stop;
}

static void set_block_symbols(asymbol *sym, long place, bfd_vma addr, struct disassemble_info *info)
{
  info->symbols = NULL;
  info->num_symbols = 0;
  if (sym && bfd_asymbol_value(sym) <= addr) {
    long end = place;
    while (end < sorted_symcount && value_at(end) <= addr) {
      ++end;
    }
    info->symbols = sorted_syms + place;
    info->num_symbols = end - place;
  }
}

static void disassemble_section(bfd *abfd, asection *section, void *infoP)
{
  struct disassemble_info *info = (struct disassemble_info *)infoP;
  flagword flags = bfd_section_flags(section);
  bfd_size_type size = bfd_section_size(section);
  if ((flags & (SEC_CODE | SEC_HAS_CONTENTS)) != (SEC_CODE | SEC_HAS_CONTENTS) || size == 0) {
    return;
  }
  long relcount = read_relocs(abfd, section);
  if (!read_contents(abfd, section, size)) {
    free(g_relocsPP);
    g_relocsPP = NULL;
    return;
  }
  g_aux.sec = section;
  info->buffer = g_contentsP;
  info->buffer_vma = section->vma;
  info->buffer_length = size;
  info->section = section;
  bfd_vma stop = size / info->octets_per_byte;

  burp(&output, "Disassembly of section %s\n", one_line(bfd_section_name(section)));
  flush_burp(&output);

  long place = 0;
  g_aux.require_sec = true;
  asymbol *sym = find_symbol_for_address(section->vma, info, &place);
  g_aux.require_sec = false;
  arelent **relPP = g_relocsPP;
  for (bfd_vma offset = 0; offset < stop;) {
    bfd_vma addr = section->vma + offset;
    set_block_symbols(sym, place, addr, info);
    burp(&output, "\n");
    show_line(abfd, section, offset);
    objdump_print_addr_with_sym(section, sym, addr, info, false);
    burp(&output, ":\n");

    asymbol *nextsym = NULL;
    if (sym && bfd_asymbol_value(sym) > addr) {
      nextsym = sym;
    } else if (sym) {
      nextsym = next_symbol(sym, section, info, &place);
    }
    bfd_vma end = block_end(nextsym, section, stop);
    if (end < offset) {
      end = offset;  // symbols of a corrupt table never take the listing back
    }
    bool insns = !(sym && bfd_asymbol_value(sym) <= addr && lists_data(sym));
    disassemble_bytes(info, insns, g_contentsP, offset, end, &relPP, g_relocsPP + relcount);
    sym = nextsym;
    offset = end;
  }
  free(g_contentsP);
  g_contentsP = NULL;
  free(g_relocsPP);
  g_relocsPP = NULL;
  info->buffer = NULL;
  info->buffer_length = 0;
}

static void set_endian(bfd *abfd, struct disassemble_info *info)
{
  if (bfd_big_endian(abfd)) {
    info->endian = info->display_endian = BFD_ENDIAN_BIG;
  } else if (bfd_little_endian(abfd)) {
    info->endian = info->display_endian = BFD_ENDIAN_LITTLE;
  } else {
    info->endian = BFD_ENDIAN_UNKNOWN;
  }
}

static void disassemble_data(bfd *abfd)
{
  prev_line = (unsigned)-1;
  free(prev_source);
  prev_source = NULL;
  build_sorted_syms();

  struct disassemble_info info;
  init_disassemble_info(&info, &output, print_plain, print_styled);
  g_aux = {abfd, NULL, false, NULL, NULL};
  info.application_data = &g_aux;
  info.print_address_func = objdump_print_address;
  info.symbol_at_address_func = objdump_symbol_at_address;

  g_aux.disassemble_fn = disassembler(bfd_get_arch(abfd), bfd_big_endian(abfd), bfd_get_mach(abfd), abfd);
  if (!g_aux.disassemble_fn) {
    // The message ends with a newline of its own, so an empty line follows it.
    non_fatal("Can't disassemble for architecture %s\n", bfd_printable_arch_mach(bfd_get_arch(abfd), 0));
    set_error_status();
    release_listing();
    return;
  }
  info.flavour = bfd_get_flavour(abfd);
  info.arch = bfd_get_arch(abfd);
  info.mach = bfd_get_mach(abfd);
  info.disassembler_options = NULL;
  info.octets_per_byte = bfd_octets_per_byte(abfd, NULL);
  info.skip_zeroes = 8;
  info.skip_zeroes_at_end = 3;
  set_endian(abfd, &info);
  disassemble_init_for_target(&info);
  bfd_map_over_sections(abfd, disassemble_section, &info);
  disassemble_free_target(&info);
  release_listing();
}
