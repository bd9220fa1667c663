// The disassembly listing of one object: its code sections in libbfd's
// order, each cut into blocks at its symbols, each block a header and one line
// per instruction (or per 16 bytes of data), with the source file and line
// where they change and skip lines for runs of zero bytes. Symbols and
// address texts come from qelo_symbols.cpp; every line goes out through the
// report stream.
#include <stdlib.h>
#include <string.h>

#define HAVE_DECL_BASENAME 1
#include <libiberty/libiberty.h>

#include "qelo/bucomm.h"
#include "qelo/qelo.h"
#include "qelo/qelo_internal.h"

// Held here rather than on the stack so that a caught fatal end can release
// whatever the listing in progress had open.
static arelent **g_relocsPP;
static bfd_byte *g_contentsP;

// The source file and line last reported; a null name is the empty one, and
// names of any length are held.
static char *prev_source;
static unsigned prev_line;

void release_listing() {
  release_sorted_syms();
  free(prev_source);
  prev_source = NULL;
  free(g_relocsPP);
  g_relocsPP = NULL;
  free(g_contentsP);
  g_contentsP = NULL;
}

static void show_line(bfd *abfd, asection *section, bfd_vma offset) {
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

static void print_address_text(bfd *abfd, bfd_vma vma) {
  char text[40];
  bfd_sprintf_vma(abfd, text, vma);
  append(&output, text, strlen(text));
  append(&output, ":\t", 2);
}

// The bytes [from, to) of the line starting at bytesP, chunk by chunk, each
// chunk followed by a blank.
static void print_bytes(struct disassemble_info *info, const bfd_byte *bytesP, int from, int to, int bpc) {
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

static void print_data_text(const bfd_byte *bytesP, int count) {
  sfile_reserve(&output, count);
  for (int i = 0; i < count; ++i) {
    output.buffer[output.pos++] = bytesP[i] >= 0x20 && bytesP[i] <= 0x7e ? bytesP[i] : '.';
  }
}

// Disassembles one instruction into insnP. The relocation attached is the one
// whose offset lies within the instruction's bytes, which only the
// instruction's length tells: so an instruction with such a relocation is
// disassembled a second time with it attached.
static int disassemble_insn(struct disassemble_info *info, SFILE *insnP, bfd_vma offset, arelent **relPP,
                            arelent **relendPP) {
  objdump_disasm_info *aux = (objdump_disasm_info *)info->application_data;
  bfd_vma vma = aux->sec->vma + offset;
  // Relocations of bytes that a failed instruction left unlisted lie before
  // this one.
  while (relPP < relendPP && (*relPP)->address < offset) {
    ++relPP;
  }
  info->stream = insnP;
  for (arelent *relocP = NULL;; relocP = *relPP) {
    insnP->pos = 0;
    info->bytes_per_line = 0;
    info->bytes_per_chunk = 0;
    info->flags = relocP ? INSN_HAS_RELOC : 0;
    aux->reloc = relocP;
    int octets = aux->disassemble_fn(vma, info);
    if (relocP || octets <= 0 || relPP >= relendPP || (*relPP)->address >= offset + octets / info->octets_per_byte) {
      info->stream = &output;
      return octets;
    }
  }
}

// One listing block being listed: its bytes, the width of its lines, which
// the disassembler may set with each instruction, and the buffer that takes
// each instruction's text. No fatal end can come while it is listed.
struct blockT {
  struct disassemble_info *info;
  objdump_disasm_info *aux;
  const bfd_byte *dataP;
  bfd_vma stop;
  bool insns;
  int octets_per_line;
  SFILE insn;
};

// A run of zero bytes from offset that a skip line stands for: eight or more,
// or one or two at the block's end, unless a delay slot is pending. Returns
// the bytes passed over (short of the end, a multiple of 4), or 0 when the
// bytes are listed.
static bfd_vma skip_zeros(const blockT *blockP, bfd_vma offset) {
  struct disassemble_info *info = blockP->info;
  unsigned opb = info->octets_per_byte;
  bfd_vma end = blockP->stop * opb;
  bfd_vma z = offset * opb;
  while (z < end && blockP->dataP[z] == 0) {
    ++z;
  }
  bfd_vma zeros = z - offset * opb;
  bool delayed = info->insn_info_valid && info->branch_delay_insns;
  if (delayed || !(zeros >= info->skip_zeroes || (z == end && zeros < info->skip_zeroes_at_end))) {
    return 0;
  }
  burp(&output, "\t...\n");
  if (z != end) {
    zeros &= ~(bfd_vma)3;
  }
  return zeros;
}

// The rest of the block cannot be listed; a failure without text leaves no
// address standing alone.
static void print_failure_line(const SFILE *insnP, size_t line_start) {
  if (insnP->pos) {
    burp(&output, "%.*s\n", (int)insnP->pos, insnP->buffer);
    flush_burp(&output);
  } else {
    output.pos = line_start;
  }
}

// The bytes column: the line's bytes up to its width, then blank fields for
// the bytes absent. Returns the bytes shown.
static int print_bytes_column(const blockT *blockP, const bfd_byte *bytesP, int octets, int bpc) {
  int shown = octets < blockP->octets_per_line ? octets : blockP->octets_per_line;
  print_bytes(blockP->info, bytesP, 0, shown, bpc);
  for (int field = shown; field < blockP->octets_per_line; field += bpc) {
    append_blanks(&output, 2 * bpc + 1);
  }
  return shown;
}

// The bytes of an instruction longer than its line, from byte `shown` on,
// one line's width to each continuation line.
static void print_continuation_lines(const blockT *blockP, bfd_vma offset, const bfd_byte *bytesP, int shown,
                                     int octets, int bpc) {
  unsigned opb = blockP->info->octets_per_byte;
  asection *section = blockP->aux->sec;
  for (int pb = shown; pb < octets;) {
    burp(&output, "\n");
    flush_burp(&output);
    print_address_text(blockP->aux->abfd, section->vma + (offset * opb + pb) / opb);
    int from = pb;
    pb = pb + blockP->octets_per_line < octets ? pb + blockP->octets_per_line : octets;
    print_bytes(blockP->info, bytesP, from, pb, bpc);
  }
}

// One instruction line, or data line, at offset with its continuation lines.
// Returns the bytes it covers, 0 or less when the disassembler failed.
static int print_listing_line(blockT *blockP, bfd_vma offset, arelent **relPP, arelent **relendPP) {
  struct disassemble_info *info = blockP->info;
  objdump_disasm_info *aux = blockP->aux;
  unsigned opb = info->octets_per_byte;
  show_line(aux->abfd, aux->sec, offset);
  size_t line_start = output.pos;
  print_address_text(aux->abfd, aux->sec->vma + offset);
  const bfd_byte *bytesP = blockP->dataP + offset * opb;
  int octets;
  if (blockP->insns) {
    octets = disassemble_insn(info, &blockP->insn, offset, relPP, relendPP);
    if (info->bytes_per_line) {
      blockP->octets_per_line = info->bytes_per_line;
    }
    if (octets <= 0) {
      print_failure_line(&blockP->insn, line_start);
      return octets;
    }
  } else {
    bfd_vma left = blockP->stop * opb - offset * opb;
    octets = left < 16 ? left : 16;
  }
  int bpc = info->bytes_per_chunk ? info->bytes_per_chunk : 1;
  int shown = print_bytes_column(blockP, bytesP, octets, bpc);
  if (blockP->insns) {
    append(&output, "\t", 1);
    append(&output, blockP->insn.buffer, blockP->insn.pos);
  } else {
    append(&output, "    ", 4);
    print_data_text(bytesP, octets);
  }
  print_continuation_lines(blockP, offset, bytesP, shown, octets, bpc);
  burp(&output, "\n");
  flush_burp(&output);
  return octets;
}

// One listing block: a skip line for each run of zero bytes that it passes
// over, an instruction or data line for the rest; the section's relocation
// cursor follows the lines.
static void disassemble_bytes(struct disassemble_info *info, bool insns, bfd_byte *dataP, bfd_vma start, bfd_vma stop,
                              arelent ***relPPP, arelent **relendPP) {
  blockT block = {info, (objdump_disasm_info *)info->application_data, dataP, stop, insns, insns ? 4 : 16, {}};
  unsigned opb = info->octets_per_byte;
  int octets = 0;
  sfile_open(&block.insn);
  info->insn_info_valid = 0;
  for (bfd_vma offset = start; offset < stop; offset += octets / opb) {
    bfd_vma zeros = skip_zeros(&block, offset);
    if (zeros) {
      octets = zeros;
    } else {
      octets = print_listing_line(&block, offset, *relPPP, relendPP);
      if (octets <= 0) {
        break;
      }
    }
    while (*relPPP < relendPP && (**relPPP)->address < offset + octets / opb) {
      ++*relPPP;
    }
  }
  sfile_close(&block.insn);
}

static long read_relocs(bfd *abfd, asection *section) {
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
// an error of this section only. A compressed section may claim any size, so
// a buffer that cannot be had is that section's error too, not the end.
static bool read_contents(bfd *abfd, asection *section, bfd_size_type size) {
  ufile_ptr file_size = bfd_get_file_size(abfd);
  if (file_size > 0 && size > file_size && !bfd_is_section_compressed(abfd, section)) {
    bfd_set_error(bfd_error_file_truncated);
  } else if (!(g_contentsP = (bfd_byte *)malloc(size))) {
    bfd_set_error(bfd_error_no_memory);
  } else {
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

static bool lists_data(asymbol *sym) {
  return (sym->flags & BSF_OBJECT || is_compiled_marker(sym)) && !(sym->flags & BSF_FUNCTION);
}

static bfd_vma block_end(asymbol *nextsym, asection *section, bfd_vma stop) {
  if (!nextsym || bfd_asymbol_value(nextsym) < section->vma) {
    return stop;
  }
  bfd_vma end = bfd_asymbol_value(nextsym) - section->vma;
  return end < stop ? end : stop;
}

static void disassemble_section(bfd *abfd, asection *section, void *infoP) {
  struct disassemble_info *info = (struct disassemble_info *)infoP;
  objdump_disasm_info *aux = (objdump_disasm_info *)info->application_data;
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
  aux->sec = section;
  info->buffer = g_contentsP;
  info->buffer_vma = section->vma;
  info->buffer_length = size;
  info->section = section;
  bfd_vma stop = size / info->octets_per_byte;

  burp(&output, "Disassembly of section %s\n", one_line(bfd_section_name(section)));
  flush_burp(&output);

  long place = 0;
  aux->require_sec = true;
  asymbol *sym = find_symbol_for_address(section->vma, info, &place);
  aux->require_sec = false;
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

static void set_endian(bfd *abfd, struct disassemble_info *info) {
  if (bfd_big_endian(abfd)) {
    info->endian = info->display_endian = BFD_ENDIAN_BIG;
  } else if (bfd_little_endian(abfd)) {
    info->endian = info->display_endian = BFD_ENDIAN_LITTLE;
  } else {
    info->endian = BFD_ENDIAN_UNKNOWN;
  }
}

void disassemble_data(bfd *abfd) {
  prev_line = (unsigned)-1;
  free(prev_source);
  prev_source = NULL;
  build_sorted_syms();

  struct disassemble_info info;
  init_disassemble_info(&info, &output, print_plain, print_styled);
  objdump_disasm_info aux = {abfd, NULL, false, NULL, NULL};
  info.application_data = &aux;
  info.print_address_func = objdump_print_address;
  info.symbol_at_address_func = objdump_symbol_at_address;

  aux.disassemble_fn = disassembler(bfd_get_arch(abfd), bfd_big_endian(abfd), bfd_get_mach(abfd), abfd);
  if (!aux.disassemble_fn) {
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
