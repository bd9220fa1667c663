// The symbol tables of the object being reported and the printing of
// addresses: the tables that libbfd reads, the sorted table in which an
// address finds the symbol that names it, and the address texts of symbol
// headers and of the disassembler's operands. Everything is printed through
// the disassembler's print function into its stream.
#include <stdlib.h>
#include <string.h>

#define HAVE_DECL_BASENAME 1
#include <libiberty/libiberty.h>

#include "qelo/bucomm.h"
#include "qelo/qelo.h"
#include "qelo/qelo_internal.h"

asymbol **syms;
static long symcount;
static asymbol **dynsyms;
static long dynsymcount;
static asymbol *synthsyms;
static long synthcount;
static asymbol **sorted_syms;
static long sorted_symcount;

static void slurp_symtab(bfd *abfd) {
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

static void slurp_dynamic_symtab(bfd *abfd, long storage) {
  dynsyms = (asymbol **)xmalloc(storage);
  dynsymcount = bfd_canonicalize_dynamic_symtab(abfd, dynsyms);
  if (dynsymcount < 0) {
    bfd_fatal(bfd_get_filename(abfd));
  }
}

// The static, dynamic and synthetic tables of one object, which live until
// release_symbols after its listing.
void read_symbol_tables(bfd *abfd) {
  slurp_symtab(abfd);
  long dynamic = bfd_get_dynamic_symtab_upper_bound(abfd);
  if (dynamic > 0) {
    slurp_dynamic_symtab(abfd, dynamic);
  }
  synthcount = bfd_get_synthetic_symtab(abfd, symcount, syms, dynsymcount, dynsyms, &synthsyms);
  if (synthcount < 0) {
    synthcount = 0;
  }
}

void release_symbols() {
  free(syms);
  free(dynsyms);
  free(synthsyms);
  syms = dynsyms = NULL;
  synthsyms = NULL;
  symcount = dynsymcount = synthcount = 0;
}

static const char *name_of(const asymbol *symP) { return symP->name ? symP->name : ""; }

bool is_compiled_marker(const asymbol *symP) {
  const char *nameP = name_of(symP);
  return strstr(nameP, "gnu_compiled") || strstr(nameP, "gcc2_compiled");
}

static bool is_file_symbol(const asymbol *symP) {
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

static int compare_symbols(const void *aP, const void *bP) {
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

int compare_relocs(const void *aP, const void *bP) {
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

static long remove_useless_symbols(asymbol **tablePP, long count) {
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

void build_sorted_syms() {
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

void release_sorted_syms() {
  free(sorted_syms);
  sorted_syms = NULL;
  sorted_symcount = 0;
}

static bfd_vma value_at(long i) { return bfd_asymbol_value(sorted_syms[i]); }

// In a relocatable object (or at a section's start) an address inside the
// section is named only by a symbol of that section.
static long keep_to_section(long i, asection *sec) {
  long j = i;
  while (j + 1 < sorted_symcount && value_at(j + 1) == value_at(i)) {
    ++j;
  }
  for (long k = j; k >= 0; --k) {
    if (sorted_syms[k]->section == sec &&
        (k == 0 || sorted_syms[k - 1]->section != sec || value_at(k - 1) != value_at(k))) {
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

asymbol *find_symbol_for_address(bfd_vma vma, struct disassemble_info *info, long *placeP) {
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
  if (sorted_syms[i]->section != sec &&
      (aux->require_sec || (relocatable && vma >= sec->vma && vma < sec->vma + sec->size / opb))) {
    i = keep_to_section(i, sec);
    if (sorted_syms[i]->section != sec &&
        (aux->require_sec || (relocatable && vma >= sec->vma && vma < sec->vma + sec->size))) {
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

// The symbol after sym that ends its block: the next one of this section
// above sym's address.
asymbol *next_symbol(asymbol *sym, asection *section, struct disassemble_info *info, long *placeP) {
  for (; *placeP < sorted_symcount; ++*placeP) {
    asymbol *candidateP = sorted_syms[*placeP];
    if (candidateP->section == section && bfd_asymbol_value(candidateP) > bfd_asymbol_value(sym) &&
        info->symbol_is_valid(candidateP, info)) {
      return candidateP;
    }
  }
  return NULL;
}

// What the disassembler is told of the block at addr: the symbols from place
// on that lie at or below addr, when the block's own symbol sym does.
void set_block_symbols(asymbol *sym, long place, bfd_vma addr, struct disassemble_info *info) {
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

static void objdump_print_value(bfd_vma vma, struct disassemble_info *info, bool skip_zeroes) {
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

static void objdump_print_symname(struct disassemble_info *info, asymbol *sym) {
  info->fprintf_func(info->stream, "%s", one_line(name_of(sym)));
}

static void print_distance(bfd_vma base, bfd_vma vma, struct disassemble_info *info) {
  if (base > vma) {
    info->fprintf_func(info->stream, "-0x");
    objdump_print_value(base - vma, info, true);
  } else if (vma > base) {
    info->fprintf_func(info->stream, "+0x");
    objdump_print_value(vma - base, info, true);
  }
}

void objdump_print_addr_with_sym(asection *sec, asymbol *sym, bfd_vma vma, struct disassemble_info *info,
                                 bool skip_zeroes) {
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

static bool is_defined_section_symbol(const asymbol *symP) {
  return symP->flags & BSF_SECTION_SYM && !bfd_is_und_section(symP->section);
}

// The place that a PC-relative relocation against a section symbol reaches:
// the symbol's section at S + A + the distance from the relocated field to
// the instruction's end. The disassembled target is that end plus the field,
// so it stands for both: a REL entry keeps A in the field (its addend is 0),
// a RELA entry keeps it in the addend (its field is 0).
static bfd_vma relocated_target(const arelent *relocP, bfd_vma vma, const objdump_disasm_info *aux) {
  return bfd_asymbol_value(*relocP->sym_ptr_ptr) + relocP->addend + (vma - (aux->sec->vma + relocP->address));
}

// Code may address a table from a byte before it (`.bss-0x5` for an index
// that starts at 1): such a place names nothing of the section.
static bool inside_section(bfd_vma target, const asection *sec) {
  return target >= sec->vma && target - sec->vma < bfd_section_size(sec);
}

// The symbol that names vma inside sec, another section than the one listed.
static asymbol *symbol_in_section(bfd_vma vma, asection *sec, struct disassemble_info *info) {
  objdump_disasm_info *aux = (objdump_disasm_info *)info->application_data;
  objdump_disasm_info listed = *aux;
  aux->sec = sec;
  aux->require_sec = true;
  asymbol *sym = find_symbol_for_address(vma, info, NULL);
  *aux = listed;
  return sym;
}

static void objdump_print_addr(bfd_vma vma, struct disassemble_info *info, bool skip_zeroes) {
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
    bfd_vma target = relocated_target(relocP, vma, aux);
    if (is_defined_section_symbol(sym) && relocP->howto && relocP->howto->pc_relative &&
        inside_section(target, sym->section)) {
      objdump_print_addr_with_sym(sym->section, symbol_in_section(target, sym->section, info), target, info,
                                  skip_zeroes);
      return;
    }
    vma += bfd_asymbol_value(sym);
  }
  // Only a section symbol's relocation needs the lookup of the sum: any other
  // symbol, defined or not, is the instruction's target by name.
  if (!sym || is_defined_section_symbol(sym)) {
    sym = find_symbol_for_address(vma, info, NULL);
  }
  objdump_print_addr_with_sym(aux->sec, sym, vma, info, skip_zeroes);
}

void objdump_print_address(bfd_vma vma, struct disassemble_info *info) { objdump_print_addr(vma, info, true); }

asymbol *objdump_symbol_at_address(bfd_vma vma, struct disassemble_info *info) {
  asymbol *sym = find_symbol_for_address(vma, info, NULL);
  return sym && bfd_asymbol_value(sym) == vma ? sym : NULL;
}
