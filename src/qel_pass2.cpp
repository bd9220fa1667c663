// Pass 2 of the assembler reader: the calls, reads, updates and address uses
// of every function, the address entries of initialised data with their
// vtable slots, and the register tracking that names the method behind a
// call through a vtable. It derives its walk from Casm_walk, so that its
// statement numbers are those of pass 1 and of the label table, reads what
// pass 1 learnt of the file from the file context, and traces every
// statement on standard error.
#include "qel_asm.h"
#include "dwarf.h"
#include "edge.h"
#include "file.h"
#include "function.h"
#include "qel.h"
#include "source.h"
#include "util.h"
#include "variable.h"

#include <stdio.h>
#include <string.h>

namespace {

enum ventry_stateE {
  VENTRY_unknown = 0,
  VENTRY_object = 1,
  VENTRY_vtable = 2,
  VENTRY_slot = 3,
  VENTRY_function = 4,
};

// What one tracked register is known to hold.
struct ventryT {
  int state;
  locationT *locationP;
  unsigned offset;
};

// What an instruction does to the trackers and to the default access of its
// operands (operand 1 read, operand 2 written).
enum effectE : unsigned {
  RESET_A = 0x1,
  RESET_B = 0x2,
  RESET_C = 0x4,
  RESET_D = 0x8,
  RESET_ALL = 0xf,
  FIRST_WRITTEN = 0x10,
  SECOND_READ = 0x20,
  NO_OPERANDS = 0x40,
  CALL = 0x80,
  JUMP = 0x100,
  DEFAULTS = 0,
};

struct instructionT {
  const char *prefixP;  // of the mnemonic, lowered
  unsigned effect;
};

// The first row whose prefix begins the mnemonic decides; a row that gives
// the defaults keeps the mnemonics it names from a shorter row below it.
const instructionT instruction_rows[] = {
    {"aa", RESET_A},                      // aaa, aad, aam, aas
    {"bsf", DEFAULTS},                    // bsf
    {"bsr", DEFAULTS},                    // bsr
    {"bs", FIRST_WRITTEN},                // bswap
    {"btc", DEFAULTS},                    //
    {"btr", DEFAULTS},                    //
    {"bts", DEFAULTS},                    //
    {"bt", SECOND_READ},                  // bt
    {"bou", SECOND_READ},                 // bound
    {"call", CALL},                       // call
    {"cb", RESET_A},                      // cbw, cbtw
    {"cd", RESET_A | RESET_D},            // cdq, cdqe
    {"cw", RESET_A | RESET_D},            // cwd, cwtl, cwtd
    {"cltd", RESET_A | RESET_D},          // cltd and cqto, as GCC writes cdq
    {"cqto", RESET_A | RESET_D},          // and cqo
    {"cltq", RESET_A},                    // cltq
    {"cmpx", DEFAULTS},                   // cmpxchg
    {"cmp", SECOND_READ},                 // cmp, cmps
    {"da", RESET_A},                      // daa, das
    {"dec", FIRST_WRITTEN},               // dec
    {"di", RESET_A | RESET_D},            // div
    {"ent", SECOND_READ},                 // enter
    {"fis", FIRST_WRITTEN},               // fist, fistp
    {"fbs", FIRST_WRITTEN},               // fbstp
    {"fst", FIRST_WRITTEN},               // fst, fstp
    {"im", RESET_A | RESET_D},            // imul
    {"id", RESET_A | RESET_D},            // idiv
    {"in", FIRST_WRITTEN},                // inc, in, int
    {"j", JUMP},                          // jumps
    {"la", RESET_A},                      // lahf, lar
    {"loo", RESET_C | NO_OPERANDS},       // loop forms
    {"lo", RESET_A},                      // lods
    {"mu", RESET_A | RESET_D},            // mul
    {"neg", FIRST_WRITTEN},               // neg
    {"not", FIRST_WRITTEN},               // not
    {"out", NO_OPERANDS},                 // out, outs
    {"popa", FIRST_WRITTEN | RESET_ALL},  // popa
    {"pop", FIRST_WRITTEN},               // pop
    {"rep", RESET_C},                     // rep forms
    // A shift or rotate writes its only operand, or the second of two (the
    // first is the count).
    {"rc", FIRST_WRITTEN},   // rcl, rcr
    {"ro", FIRST_WRITTEN},   // rol, ror
    {"set", FIRST_WRITTEN},  // setcc forms
    {"sa", FIRST_WRITTEN},   // sal, sar, sahf
    {"sh", FIRST_WRITTEN},   // shl, shr
    {"tes", SECOND_READ},    // test
    {"xch", FIRST_WRITTEN},  // xchg
    {"xl", RESET_A},         // xlat
};

// Prefixes that GCC writes on the line of their instruction; the repeat
// prefixes count %rcx down.
const instructionT prefix_rows[] = {
    {"rep", RESET_C}, {"repe", RESET_C}, {"repz", RESET_C}, {"repne", RESET_C}, {"repnz", RESET_C},
    {"lock", 0},      {"notrack", 0},    {"data16", 0},     {"addr32", 0},      {"bnd", 0},
};

// The longest mnemonic that the tables tell apart, and the room to copy it.
const size_t mnemonic_room = 8;

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The mnemonic's copy with capitals lowered, cut to the room; the text of the
// statement stays as written for the trace and the look-ups.
size_t lower_copy(const char *P, const char *endP, char *copyP) {
  size_t lth = 0;
  for (; P < endP && lth < mnemonic_room - 1; ++P, ++lth) copyP[lth] = (*P >= 'A' && *P <= 'Z') ? *P + 32 : *P;
  copyP[lth] = 0;
  return lth;
}

typedef Crows_by_first<instructionT> Cinstruction_rows;

const Cinstruction_rows instructions(instruction_rows);
const Cinstruction_rows prefixes(prefix_rows);

unsigned instruction_effect(const char *mnemonicP) {
  const Cinstruction_rows::keyT *keyP = instructions.prefix_of(mnemonicP);
  return keyP ? keyP->rowP->effect : DEFAULTS;
}

bool statement_ends(char c) { return c == '\n' || c == ';' || c == 0; }

// The trackers: a, b, c and d, which the trace shows, then %rsi, %rdi and
// %r8 to %r15, which a virtual call with several arguments loads its slot
// into.
const int tracked_registers = 14;
const unsigned every_register = (1u << tracked_registers) - 1;

// The tracker of the register that a register operand names (%rax or %eax,
// %rsi or %esi, %r8 or %r8d), and its length; -1 for any other operand.
int register_index(const char *P, int *lthP) {
  int index = -1, lth = 4;
  if (P[0] != '%' || (P[1] != 'r' && P[1] != 'e')) return -1;
  if (P[2] >= 'a' && P[2] <= 'd' && P[3] == 'x')
    index = P[2] - 'a';
  else if ((P[2] == 's' || P[2] == 'd') && P[3] == 'i')
    index = P[2] == 's' ? 4 : 5;
  else if (P[1] == 'r' && P[2] == '8')
    index = 6, lth = 3;
  else if (P[1] == 'r' && P[2] == '9')
    index = 7, lth = 3;
  else if (P[1] == 'r' && P[2] == '1' && P[3] >= '0' && P[3] <= '5')
    index = 8 + P[3] - '0';
  if (index >= 6 && P[lth] == 'd') ++lth;
  if (index < 0 || is_alnum(P[lth])) return -1;
  if (lthP) *lthP = lth;
  return index;
}

int tracked_register(const char *P) { return register_index(P, NULL); }

// The trackers of the registers that a call preserves: %rbx and %r12 to
// %r15 in x86-64 code; %ebx, %esi and %edi in i386 code, where %esi and %edi
// share the trackers of x86-64's %rsi and %rdi, which calls do not preserve.
const unsigned preserved_64 = 1u << 1 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 13;
const unsigned preserved_32 = 1u << 1 | 1u << 4 | 1u << 5;

// The width of the source's code: the last -m32, -m64 or -mx32 of its
// compile, else the address size of its DWARF unit; 64 bits when neither
// tells.
unsigned preserved_registers(const Csource *sourceP) {
  int width = 0;
  for (char **wordPP = sourceP->m_argsPP; wordPP && *wordPP; ++wordPP) {
    if (!strcmp(*wordPP, "-m32")) width = 32;
    if (!strcmp(*wordPP, "-m64") || !strcmp(*wordPP, "-mx32")) width = 64;
  }
  if (!width && g_dwarf.m_nodeP) width = g_dwarf.m_header.address_size == 4 ? 32 : 64;
  return width == 32 ? preserved_32 : preserved_64;
}

// A segment-prefixed memory operand (%fs:tls@tpoff) is no register.
bool segment_prefix(const char *P) {
  return P[0] == '%' && P[1] && strchr("cdefgs", P[1]) && P[2] == 's' && P[3] == ':';
}

bool is_register(const char *P) { return P[0] == '%' && !segment_prefix(P); }

// A tracked register in parentheses with nothing before them: "(%rax)".
int tracked_indirect(const char *P) {
  int lth;
  if (P[0] != '(') return -1;
  int reg = register_index(P + 1, &lth);
  return reg >= 0 && P[1 + lth] == ')' ? reg : -1;
}

// Past a displacement that position-independent code writes before its
// symbol (16+_ZTV3Foo(%rip)).
char *skip_displacement(char *P) {
  char *Q = P;
  while (*Q >= '0' && *Q <= '9') ++Q;
  return Q != P && *Q == '+' ? Q + 1 : P;
}

// The first ',' outside parentheses in the statement; null when none.
char *second_operand(char *P) {
  int depth = 0;
  for (; !statement_ends(*P); ++P) {
    if (*P == '(') ++depth;
    if (*P == ')') --depth;
    if (*P == ',' && depth <= 0) return skip_blanks(P + 1);
  }
  return NULL;
}

// GCC's bookkeeping labels (.LEHB0, .LBB2, .LVL3, .LFB1, ...) stand between
// the loads and the call of a virtual call; only a label that a jump can
// reach (.L followed by digits, or a symbol) ends what the trackers know.
bool jump_target(const char *labelP) {
  if (labelP[0] != '.') return true;
  return labelP[1] == 'L' && labelP[2] >= '0' && labelP[2] <= '9';
}

// Inside a DWARF section, where only the line that opens the next section
// counts, nearly every statement is a data directive: its first characters
// decide before any comparison.
bool opens_section(const char *P) { return P[0] == '.' && P[1] == 's' && P[2] == 'e' && starts_with(P, ".section "); }

// A GOT slot holds the symbol's address: 64-bit code reaches it from %rip,
// 32-bit code from the GOT base (x@GOTOFF is the symbol itself).
bool loads_got_slot(const char *endP) { return starts_with(endP, "@GOTPCREL") || starts_with(endP, "@GOT("); }

// The loads of an extern thread-local's offset from the thread pointer.
bool loads_tls_offset(const char *endP) {
  return starts_with(endP, "@gottpoff") || starts_with(endP, "@indntpoff") || starts_with(endP, "@gotntpoff");
}

// The base of the global offset table, which position-independent code adds
// to its own address: no variable of the program.
bool got_base(const char *nameP, const char *endP) {
  return std::string_view(nameP, (size_t)(endP - nameP)) == "_GLOBAL_OFFSET_TABLE_";
}

// The ABI's fillers of the slots of pure and deleted methods: they fill
// slots of many classes and are the methods of none.
const char *const slot_fillers[] = {"__cxa_pure_virtual", "__cxa_deleted_virtual"};

bool slot_filler(std::string_view name) {
  for (const char *fillerP : slot_fillers)
    if (name == fillerP) return true;
  return false;
}

// The statement number as the trace writes it, counted up as text.
class Cnumber_text {
 public:
  // At least four characters, right-aligned with blanks.
  char *copy(char *P) const {
    size_t lth = sizeof m_textA - 1 - (m_first < min_width_start ? m_first : min_width_start);
    memcpy(P, m_textA + sizeof m_textA - 1 - lth, lth);
    return P + lth;
  }

  void next() {
    size_t at = sizeof m_textA - 2;
    while (m_textA[at] == '9') m_textA[at--] = '0';
    if (m_textA[at] == ' ') {
      m_textA[at] = '1';
      m_first = at;
    } else {
      ++m_textA[at];
    }
  }

 private:
  // Room for every int.
  char m_textA[12] = "          1";
  size_t m_first = sizeof m_textA - 2;
  static const size_t min_width_start = sizeof m_textA - 1 - 4;
};

// The trace lines not yet written: those of the statements since the last
// one that pass 2 processed, which run no code but the walk's and the
// trace's own. The lines are written before the next statement is
// processed and at the end of the pass, so that no message, exit or abort
// can come between a line and its place.
class Ctrace {
 public:
  void empty() {
    if (m_used) fwrite_unlocked(m_bufferA, 1, m_used, stderr);
    m_used = 0;
  }

  // Room for lth more bytes, emptying the lines first when needed; null
  // when they cannot fit at all.
  char *room(size_t lth) {
    if (m_used + lth > sizeof m_bufferA) empty();
    return lth <= sizeof m_bufferA ? m_bufferA + m_used : NULL;
  }

  void used(const char *endP) { m_used = (size_t)(endP - m_bufferA); }

 private:
  char m_bufferA[1 << 14];
  size_t m_used = 0;
};

// The room of a trace line's head: the number of every int and the states.
const size_t trace_head_room = 24;

class Cpass2 : public Casm_walk {
 public:
  Casm_context *m_contextP;
  Csource *m_sourceP;
  Cfunction *m_functionP = NULL;
  Centity *m_entityP = NULL;
  Cfile *m_fileP = NULL;
  int m_lno = 0;
  int m_in_vtable = -1;
  int m_skip_section = 0;
  // The .loc directives seen since the current function began: the
  // compiler's spills of the argument registers stand under the first one.
  int m_locs = 0;
  ventryT m_ventries[tracked_registers] = {};
  // The thread-local variable whose offset a register holds (an extern one,
  // as movq x@gottpoff(%rip), %rax loads it), and the one that operand 1 of
  // the current instruction loads.
  Cvariable *m_tlsA[tracked_registers] = {};
  Cvariable *m_tls_loadP = NULL;
  char *m_line_endP = NULL;
  Cnumber_text m_number;
  Ctrace m_trace;
  // The trackers that a call resets.
  unsigned m_call_resets;

  explicit Cpass2(Casm_context *contextP)
      : m_contextP(contextP),
        m_sourceP(contextP->m_sourceP),
        m_call_resets(every_register & ~preserved_registers(contextP->m_sourceP)) {}

  void label(char *labelP, char *colonP) override;
  void statement(char *firstP) override;
  void statement_end(char *endP) override;

  void directive_file(char *P);
  void directive_data(char *P);
  void directive_loc(char *P);
  void directive_size(char *P);
  void directive_section(char *P);
  void directive_type(char *P);

  void instruction(char *P);
  void operands(char *P, unsigned effect, const char *mnemonicP);
  locationT *use(char *P, int written, bool address_only, bool spill);
  void track(char *secondP, const char *firstP, locationT *first_locationP, int written, const char *mnemonicP);
  void call(char *P);
  void jump(char *P);
  void record_call(Cfunction *calleeP, bool is_virtual);
  void record_use(Cvariable *variableP, int written);

  Cfunction *function_named(char *nameP, char *endP);
  char *local_alias_end(char *P);
  Cvariable *variable_named(char *nameP, char *endP, int request);
  void reset(unsigned mask);
};

const Cdirectives<Cpass2>::rowT directive_rows[] = {
    {"file ", &Cpass2::directive_file}, {"quad ", &Cpass2::directive_data}, {"long ", &Cpass2::directive_data},
    {"loc ", &Cpass2::directive_loc},   {"size ", &Cpass2::directive_size}, {"section ", &Cpass2::directive_section},
    {"type ", &Cpass2::directive_type},
};

const Cdirectives<Cpass2> directives(directive_rows);

}  // namespace

void Cpass2::reset(unsigned mask) {
  for (int reg = 0; reg < tracked_registers; ++reg)
    if (mask & (1u << reg)) {
      m_ventries[reg].state = VENTRY_unknown;
      m_tlsA[reg] = NULL;
    }
}

// A DWARF section's labels are no jump targets.
void Cpass2::label(char *labelP, char *) {
  if (!m_skip_section && jump_target(labelP)) reset(every_register);
}

void Cpass2::statement(char *firstP) {
  if (m_skip_section && !opens_section(firstP)) return;
  m_trace.empty();
  if (*firstP == '.')
    directives.dispatch(this, firstP + 1);
  else
    instruction(firstP);
}

// "%4d %d|%d|%d|%d " and the text from the statement's start through its
// first line end, composed by hand: the trace is written for every
// statement.
void Cpass2::statement_end(char *endP) {
  if (*endP == ';' && (!m_line_endP || g_startP > m_line_endP)) {
    m_line_endP = strchr(endP, '\n');
    if (!m_line_endP) m_line_endP = endP + strlen(endP);
  }
  char *line_endP = *endP == ';' ? m_line_endP : endP;
  if (m_quoted) {
    char *first_endP = static_cast<char *>(memchr(g_startP, '\n', (size_t)(line_endP - g_startP)));
    if (first_endP) line_endP = first_endP;
  }
  size_t lth = (size_t)(line_endP - g_startP);
  char headA[trace_head_room];
  char *lineP = m_trace.room(sizeof headA + lth + 1);
  char *P = m_number.copy(lineP ? lineP : headA);
  m_number.next();
  *P++ = ' ';
  for (int reg = 0; reg < 4; ++reg) {
    *P++ = (char)('0' + m_ventries[reg].state);
    *P++ = reg < 3 ? '|' : ' ';
  }
  if (!lineP) {
    fwrite_unlocked(headA, 1, (size_t)(P - headA), stderr);
    fwrite_unlocked(g_startP, 1, lth, stderr);
    fputc_unlocked('\n', stderr);
    return;
  }
  memcpy(P, g_startP, lth);
  P += lth;
  *P++ = '\n';
  m_trace.used(P);
}

// ---- Directives ----

void Cpass2::directive_file(char *P) {
  int number;
  P = read_number(skip_blanks(P), &number);
  if (P && *P == ' ') m_fileP = m_contextP->file(number);
}

void Cpass2::directive_loc(char *P) {
  int number;
  P = read_number(skip_blanks(P), &number);
  if (!P) return;
  // An unknown file leaves the uses that follow without a position.
  m_fileP = m_contextP->file(number);
  if (!m_fileP) return;
  int line = 0;
  read_number(skip_blanks(P), &line);
  m_lno = line;
  ++m_locs;
}

void Cpass2::directive_size(char *P) {
  if (!m_functionP) return;
  size_t lth = strlen(m_functionP->m_nameP);
  if (strncmp(P, m_functionP->m_nameP, lth) || (P[lth] != ',' && P[lth] != ' ')) return;
  m_functionP = NULL;
  m_entityP = NULL;
  // A typeinfo entry of the function's exception table numbers nothing
  // beyond it.
  m_in_vtable = -1;
  reset(every_register);
}

// Every DWARF section is passed over: GCC 12 writes symbol entries there too
// (.quad var, .long tls@dtpoff) that are no uses. The sections that a
// function opens before its .size (its exception table, its cold part) hold
// its own data: a catch clause's typeinfo is the function's use.
void Cpass2::directive_section(char *P) {
  m_skip_section = debug_section(P) != DEBUG_none || starts_with(P, ".debug_");
  m_entityP = m_functionP;
  m_in_vtable = -1;
}

void Cpass2::directive_type(char *P) {
  m_entityP = NULL;
  m_in_vtable = -1;
  P = skip_blanks(P);
  char *nameP = P;
  char *endP = end_symbol_name(P);
  if (!endP) return;
  P = skip_blanks(endP);
  if (*P != ',') return;
  P = skip_blanks(P + 1);
  std::string_view name(nameP, (size_t)(endP - nameP));
  // The data of an alias (GCC's DW.ref cells) are no facts.
  if (m_contextP->m_aliases.count(name)) return;
  if (starts_with(P, "@function")) {
    reset(every_register);
    Cfunction *functionP = cold_part_of(*m_contextP, name);
    if (!functionP) {
      m_locs = 0;
      functionP = function_named(nameP, endP);
    }
    m_functionP = functionP;
    m_entityP = functionP;
    return;
  }
  if (!starts_with(P, "@object") && !starts_with(P, "@gnu_unique_object")) return;
  // Slots are numbered whatever the variable detail: they are facts of the
  // functions.
  if (starts_with(nameP, "_ZTV") || starts_with(nameP, "_ZTC")) m_in_vtable = 0;
  if (g_show_variables == No_variables) return;
  m_entityP = variable_named(nameP, endP, 0);
}

// A numbered entry is a function's address, also where another file (or
// none) defines the function, unless this file defines a variable of that
// name.
void Cpass2::directive_data(char *P) {
  P = skip_blanks(P);
  char *endP = end_symbol_name(P);
  if (!endP) return;
  const int request = FLAG_address | FLAG_no_source;
  bool typeinfo = starts_with(P, "_ZTI");
  bool numbered = !typeinfo && m_in_vtable != -1;
  std::string_view name(P, (size_t)(endP - P));
  Centity *knownP = m_contextP->entity(name);
  bool function_slot = numbered && !(knownP && knownP->type() == variableE);
  Cvariable *addressP =
      function_slot ? Cvariable::locate_address(function_named(P, endP), request) : variable_named(P, endP, request);
  if (numbered) {
    if (!function_slot || !slot_filler(name)) addressP->m_flags |= FLAG_virtual;
    if (addressP->m_vtable == -1) addressP->m_vtable = m_in_vtable;
    ++m_in_vtable;
  }
  // Inside a function a typeinfo entry is a catch clause's type, not a vtable's.
  if (typeinfo && !m_functionP) m_in_vtable = 0;
  if (m_entityP) ++Cedge::locate(m_entityP, addressP, m_lno, m_fileP)->m_freq;
}

// ---- Names ----

// The function that a name from nameP to endP stands for in this file: the
// target of an alias, pass 1's function, or the one a look-up finds.
Cfunction *Cpass2::function_named(char *nameP, char *endP) {
  std::string_view name(nameP, (size_t)(endP - nameP));
  Centity *knownP = m_contextP->entity(name);
  if (knownP && knownP->type() == functionE) return static_cast<Cfunction *>(knownP);
  std::string_view target = m_contextP->target_name(name);
  if (target.data() != nameP) return Cfunction::locate(const_cast<char *>(target.data()), FLAG_no_source, m_sourceP);
  char saved = *endP;
  *endP = 0;
  Cfunction *functionP = Cfunction::locate(nameP, FLAG_no_source, m_sourceP);
  *endP = saved;
  return functionP;
}

// The variable, or with FLAG_address in the request the address variable,
// that a name stands for in this file; pass 1's variables come first, so
// that a function's statics that pass 1 placed are the ones used. The
// address of a name that the file's DWARF declares a subprogram is a
// function's.
Cvariable *Cpass2::variable_named(char *nameP, char *endP, int request) {
  std::string_view name(nameP, (size_t)(endP - nameP));
  Centity *knownP = m_contextP->entity(name);
  if (knownP && (request & FLAG_address))
    return Cvariable::locate_address(static_cast<Cclassmember *>(knownP), request);
  if (knownP && knownP->type() == variableE) return static_cast<Cvariable *>(knownP);
  std::string_view target = m_contextP->target_name(name);
  if ((request & FLAG_address) && g_dwarf.declares_subprogram(target.data(), target.size()))
    return Cvariable::locate_address(function_named(nameP, endP), request);
  if (target.data() != nameP)
    return Cvariable::locate(const_cast<char *>(target.data()), request, m_sourceP, m_functionP);
  char saved = *endP;
  *endP = 0;
  Cvariable *variableP = Cvariable::locate(nameP, request, m_sourceP, m_functionP);
  *endP = saved;
  return variableP;
}

// ---- Instructions ----

void Cpass2::instruction(char *P) {
  char mnemonicA[mnemonic_room];
  char *endP;
  for (;;) {
    for (endP = P; is_alnum(*endP); ++endP) {
    }
    lower_copy(P, endP, mnemonicA);
    const instructionT *prefixP = prefixes.word(mnemonicA, (size_t)(endP - P));
    if (!prefixP || (*endP != ' ' && !statement_ends(*endP))) break;
    reset(prefixP->effect);
    P = skip_blanks(endP);
    if (statement_ends(*P)) return;
  }
  if (endP == P) return;
  unsigned effect = instruction_effect(mnemonicA);
  // popa loads every register.
  reset((effect & RESET_ALL) == RESET_ALL ? every_register : effect & RESET_ALL);
  if (effect & CALL) {
    // "callq" and "calll" as other assemblers' output writes them.
    size_t lth = (size_t)(endP - P);
    if (*endP == ' ' && (lth == 4 || (lth == 5 && (mnemonicA[4] == 'q' || mnemonicA[4] == 'l')))) {
      call(skip_blanks(endP));
      return;
    }
    effect = DEFAULTS;
  }
  if (effect & JUMP) {
    if (*endP == ' ') jump(skip_blanks(endP));
    return;
  }
  if ((effect & NO_OPERANDS) || *endP != ' ') return;
  operands(skip_blanks(endP), effect, mnemonicA);
}

void Cpass2::operands(char *P, unsigned effect, const char *mnemonicP) {
  int written1 = (effect & FIRST_WRITTEN) != 0;
  int written2 = (effect & SECOND_READ) == 0;
  bool first_register = is_register(P);
  locationT *first_locationP = NULL;
  m_tls_loadP = NULL;
  if (first_register) {
    int reg = tracked_register(P);
    if (written1 && reg >= 0) reset(1u << reg);
  } else {
    first_locationP = use(P, written1, starts_with(mnemonicP, "lea"), false);
  }
  char *secondP = second_operand(P);
  if (!secondP) return;
  track(secondP, P, first_locationP, written2, mnemonicP);
  if (!is_register(secondP)) use(secondP, written2, false, first_register && m_locs <= 1);
}

// Records the use of a memory or immediate operand and gives the DWARF
// answer for it. An address is taken by an immediate ($f), by lea of a
// symbol (address_only) and through the GOT (f@GOTPCREL); a spill of an
// argument register into its parameter is no use at all.
locationT *Cpass2::use(char *P, int written, bool address_only, bool spill) {
  int reg;
  if (segment_prefix(P) && (reg = tracked_indirect(P + 4)) >= 0) {
    // %fs:(%rax) after the load of a thread-local's offset into %rax.
    if (m_tlsA[reg]) record_use(m_tlsA[reg], written);
    return NULL;
  }
  if (segment_prefix(P)) P += 4;
  int request = FLAG_no_source;
  char *nameP = P;
  locationT *locationP = NULL;
  if (*P == '$') {
    request = FLAG_address | FLAG_no_source;
    written = 1;
    ++nameP;
  } else if (m_functionP && (*P == '-' || (*P >= '0' && *P <= '9'))) {
    locationP = g_dwarf.resolve(m_functionP, m_lines_seen, P);
  }
  Cvariable *variableP;
  if (locationP) {
    if (g_show_variables == No_variables || (spill && locationP->type == LOCATION_parameter)) return locationP;
    request = FLAG_function_scope | FLAG_frame | (locationP->type == LOCATION_parameter ? 0 : FLAG_local);
    char *localP = locationP->nameP;
    char *endP = localP ? NULL : end_symbol_name(P);
    if (!localP && !endP) return locationP;
    variableP = localP ? Cvariable::locate(localP, request, m_sourceP, m_functionP) : variable_named(P, endP, request);
  } else {
    nameP = skip_displacement(nameP);
    char *endP = end_symbol_name(nameP);
    if (!endP || got_base(nameP, endP)) return NULL;
    if (address_only || loads_got_slot(endP)) request = FLAG_address | FLAG_no_source;
    if (!(request & FLAG_address) && g_show_variables == No_variables) return NULL;
    variableP = variable_named(nameP, endP, request);
    if (loads_tls_offset(endP)) m_tls_loadP = variableP;
  }
  record_use(variableP, written);
  return locationP;
}

void Cpass2::record_use(Cvariable *variableP, int written) {
  if (!m_functionP) return;
  Cedge *edgeP = Cedge::locate(m_functionP, variableP, m_lno, m_fileP);
  ++edgeP->m_freq;
  if (written) edgeP->m_flags |= EDGE_update;
}

void Cpass2::track(char *secondP, const char *firstP, locationT *first_locationP, int written, const char *mnemonicP) {
  int reg = tracked_register(secondP);
  if (reg < 0) return;
  ventryT entry = m_ventries[reg];
  if (written) entry.state = VENTRY_unknown;
  if (!strcmp(mnemonicP, "addq") || !strcmp(mnemonicP, "addl")) {
    if (*firstP == '$' && m_ventries[reg].state == VENTRY_vtable) {
      int offset;
      entry.state = read_number(const_cast<char *>(firstP) + 1, &offset) ? VENTRY_slot : VENTRY_unknown;
      if (entry.state == VENTRY_slot) entry.offset = (unsigned)offset;
    }
  } else if (!strcmp(mnemonicP, "movq") || !strcmp(mnemonicP, "movl")) {
    int from = tracked_indirect(firstP);
    if (first_locationP) {
      entry = {VENTRY_object, first_locationP, 0};
    } else if (from >= 0) {
      const ventryT &source = m_ventries[from];
      if (source.state == VENTRY_object)
        entry = {VENTRY_vtable, source.locationP, source.offset};
      else if (source.state == VENTRY_vtable || source.state == VENTRY_slot)
        entry = {VENTRY_function, source.locationP, source.offset};
    }
  }
  m_ventries[reg] = entry;
  if (written) m_tlsA[reg] = m_tls_loadP;
}

void Cpass2::record_call(Cfunction *calleeP, bool is_virtual) {
  if (!m_functionP) return;
  Cedge *edgeP = Cedge::locate(m_functionP, calleeP, m_lno, m_fileP);
  ++edgeP->m_freq;
  if (is_virtual) edgeP->m_flags |= EDGE_virtual;
}

// The end of a local label's name (.LTHUNK0) that stands for a function of
// this file; null for any other local label: calling one (call .L5 with
// popl %ebx after .L5:, a retpoline thunk's call .LIND1) only takes the
// address of the code that follows.
char *Cpass2::local_alias_end(char *P) {
  char *endP = end_label_name(P);
  return m_contextP->m_aliases.count(std::string_view(P, (size_t)(endP - P))) ? endP : NULL;
}

// A call through a register that holds a vtable slot's function calls the
// method that DWARF names for the slot; any other indirect call calls a
// function named by its operand ("*%rax").
void Cpass2::call(char *P) {
  if (g_no_function_calls) {
    reset(m_call_resets);
    return;
  }
  int reg = *P == '*' ? tracked_register(P + 1) : -1;
  char *methodP = NULL;
  if (reg >= 0 && m_ventries[reg].state == VENTRY_function)
    methodP = g_dwarf.resolve_vfunction(m_ventries[reg].locationP, m_ventries[reg].offset);
  if (methodP) {
    record_call(function_named(methodP, methodP + strlen(methodP)), true);
  } else {
    char *nameP = P;
    if (*nameP == '*') ++nameP;
    if (*nameP == '%') ++nameP;
    char *endP = end_symbol_name(nameP);
    if (!endP && nameP == P && *P == '.') endP = local_alias_end(P);
    if (endP && endP != P) {
      if (nameP == P) {
        record_call(function_named(P, endP), false);
      } else {
        char saved = *endP;
        *endP = 0;
        record_call(Cfunction::locate(P, FLAG_no_source, m_sourceP), false);
        *endP = saved;
      }
    }
  }
  reset(m_call_resets);
}

// A jump to a function (one that this file defines, or a symbol that it does
// not define at all) is a tail call; a jump to a local alias (.LTHUNK0) goes
// to its target. A jump through a register holding a vtable slot's function
// is a virtual tail call. Any other jump stays a jump.
void Cpass2::jump(char *P) {
  if (g_no_function_calls) return;
  if (*P == '*') {
    int reg = tracked_register(P + 1);
    if (reg >= 0 && m_ventries[reg].state == VENTRY_function) call(P);
    return;
  }
  char *endP = *P == '.' ? end_label_name(P) : end_symbol_name(P);
  if (!endP || endP == P) return;
  std::string_view name(P, (size_t)(endP - P));
  Centity *knownP = m_contextP->entity(name);
  bool is_call = knownP ? knownP->type() == functionE
                        : *P != '.' && !m_contextP->m_symbol_labels.count(name) && !m_contextP->m_aliases.count(name);
  if (!is_call) return;
  record_call(function_named(P, endP), false);
  reset(every_register);
}

void read_asm_pass2(Casm_context *contextP) {
  Cpass2 pass(contextP);
  pass.walk();
  pass.m_trace.empty();
}
