// Pass 2 through read_asm: the instruction table, operand kinds and their
// recording, the register trackers, vtable numbering, data entries, calls and
// jumps, the trace, and what this machine's GCC 12 writes (prefixes, aliases,
// function statics, bookkeeping labels, thread-locals, lea and the GOT, cold
// parts, tail calls, exception tables, spills). Every case runs in a fresh
// fact model, so that names may repeat between cases.
#include "alias.h"
#include "edge.h"
#include "fact_test.h"
#include "file.h"
#include "function.h"
#include "qel.h"
#include "qel_asm.h"
#include "qel_tables.h"
#include "source.h"
#include "variable.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads text as the assembler file of a new source; what read_asm wrote on
// standard error goes to *errorsP.
Csource *read_text(const std::string &text, std::string *errorsP = NULL, char **argsPP = NULL) {
  return read_asm_text("pass2", text, errorsP, argsPP);
}

std::string fixture_text(const char *nameP) {
  std::ifstream file(std::string(QEL_FIXTURES) + "/pass2/" + nameP);
  std::stringstream text;
  text << file.rdbuf();
  // A file that cannot be opened gives an empty text too, so this reports a wrong path. It does
  // not stop the test; the caller goes on with the empty text.
  EXPECT_FALSE(text.str().empty()) << nameP;
  return text.str();
}

std::string replace_once(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  // A pattern that no longer occurs in a fixture must fail here, or the case would run on
  // unchanged text. Only the first occurrence is replaced.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A member as the relation lists name it: a frame or function-scope
// variable under its function, an address variable by its target's name.
std::string member_name(const Centity *entityP, const char *address_markP = "") {
  // An address variable takes the name of its target: through m_parentP when that is set, else
  // from its own name. The mark is not passed down, so it appears once, as in "&x".
  if (entityP->type() == variableE && (entityP->m_flags & FLAG_address))
    return address_markP + (entityP->m_parentP ? member_name(entityP->m_parentP) : std::string(entityP->m_nameP));
  if (entityP->type() != variableE || !entityP->m_parentP) return entityP->m_nameP;
  // A static x of main is listed as main/x, so equal names in two functions stay distinct. A
  // variable whose parent is no function keeps its bare name.
  if ((entityP->m_flags & (FLAG_frame | FLAG_function_scope)) && entityP->m_parentP &&
      entityP->m_parentP->type() == functionE)
    return std::string(entityP->m_parentP->m_nameP) + "/" + entityP->m_nameP;
  return entityP->m_nameP;
}

// Every relation after the end-of-run resolution, "CODE user target", sorted;
// relations of hidden ends are not written and not listed.
std::vector<std::string> relations() {
  // Aliases are folded first, so that both resolutions work on relations that already lead to the
  // targets. The steps change the model: checks of address variables or slots as pass 2 left them
  // belong before this call.
  fold_aliases();
  Cvariable::resolve(g_show_variables, g_no_function_calls);
  Cfunction::resolve();
  std::vector<std::string> lines;
  for (Cedge *headP : Cedge::g_hash)
    for (Cedge *edgeP = headP; edgeP; edgeP = edgeP->m_hashP) {
      // The flags of both ends are joined, so one hidden end is enough to drop the relation.
      if ((edgeP->m_fromP->m_flags | edgeP->m_toP->m_flags) & FLAG_hidden) continue;
      lines.push_back(std::string(edgeP->get_type()) + " " + member_name(edgeP->m_fromP) + " " +
                      member_name(edgeP->m_toP));
    }
  // The order of the hash table means nothing, so expected lists are written in sorted order. A
  // relation gives one line however often it was counted; m_freq holds the count.
  std::sort(lines.begin(), lines.end());
  return lines;
}

bool has(const std::vector<std::string> &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  // Each line gets its newline, so an empty list gives the empty text and expected texts must end
  // in a newline.
  for (const std::string &line : lines) text += line + "\n";
  return text;
}

Cedge *edge_between(const char *fromP, const char *toP) {
  for (Cedge *headP : Cedge::g_hash)
    for (Cedge *edgeP = headP; edgeP; edgeP = edgeP->m_hashP)
      if (member_name(edgeP->m_fromP) == fromP && member_name(edgeP->m_toP, "&") == toP) return edgeP;
  return NULL;
}

Cvariable *address_variable(const char *targetP) {
  // Address variables have a hash table of their own, so find or count functions over
  // Cvariable::g_hash do not see them. Just the name is compared, not the parent.
  for (Cvariable *headP : Cvariable::g_addr_hash)
    for (Cvariable *addressP = headP; addressP; addressP = addressP->m_hashP)
      if (!strcmp(addressP->m_nameP, targetP)) return addressP;
  return NULL;
}

int functions_named(const char *nameP) {
  int count = 0;
  // Counts over all parents: 0 shows that no member was made under any source or function, and 1
  // that no second one was.
  for (Cfunction *headP : Cfunction::g_hash)
    for (Cfunction *functionP = headP; functionP; functionP = functionP->m_hashP)
      count += !strcmp(functionP->m_nameP, nameP);
  return count;
}

int variables_named(const char *nameP) {
  int count = 0;
  // As with functions, the parent is ignored, so a static under its function and a stray copy
  // under the source would count as 2.
  for (Cvariable *headP : Cvariable::g_hash)
    for (Cvariable *variableP = headP; variableP; variableP = variableP->m_hashP)
      count += !strcmp(variableP->m_nameP, nameP);
  return count;
}

// The text of one function f of a file that defines the variable x and the
// function g.
std::string in_function(const std::string &body) {
  // x and g are defined ahead of f, so a use of g is one of a function of this file. The body must
  // end in a newline, because the ret follows it directly; an empty body leaves f with the ret
  // alone.
  return " .globl x\n .type x, @object\nx:\n .long 0\n .globl g\n .type g, @function\ng:\n ret\n .size g, .-g\n"
         " .globl f\n .type f, @function\nf:\n" +
         body + " ret\n .size f, .-f\n";
}

void start(variablesE variables = All_variables) {
  // Has to run before any text is read. The two settings are assigned after it, so they hold
  // whatever get_environment made of them.
  build_qel_tables();
  g_show_variables = variables;
  // A test that wants calls off must set this after start, which clears it.
  g_no_function_calls = 0;
}

}  // namespace

// ---- The instruction table and the operand kinds ----

struct operandCaseT {
  // May hold several statements with newlines between them; the test adds the leading blank and
  // the last newline.
  const char *instructionP;
  const char *relationP;  // the relation of f with x or g, or null for none
};

const operandCaseT operand_cases[] = {
    {"movl x(%rip), %eax", "RGV f x"},
    {"movl %eax, x(%rip)", "UGV f x"},
    {"addl $1, x(%rip)", "UGV f x"},
    {"cmpl $0, x(%rip)", "RGV f x"},
    {"cmpsb x, %es:(%rdi)", "RGV f x"},
    {"cmpxchgl %edx, x(%rip)", "UGV f x"},
    {"testl %eax, x(%rip)", "RGV f x"},
    {"btl $3, x(%rip)", "RGV f x"},
    {"btsl $3, x(%rip)", "UGV f x"},
    {"bsfl x(%rip), %eax", "RGV f x"},
    {"bsrq x(%rip), %rax", "RGV f x"},
    {"rep bsfl x(%rip), %eax", "RGV f x"},
    {"bswap %eax", NULL},
    {"incl x(%rip)", "UGV f x"},
    {"decl x(%rip)", "UGV f x"},
    {"negl x(%rip)", "UGV f x"},
    {"notl x(%rip)", "UGV f x"},
    {"popq x(%rip)", "UGV f x"},
    {"pushq x(%rip)", "RGV f x"},
    {"sete x(%rip)", "UGV f x"},
    {"fstps x(%rip)", "UGV f x"},
    {"fistpl x(%rip)", "UGV f x"},
    {"xchgl x(%rip), %eax", "UGV f x"},
    {"shll x(%rip)", "UGV f x"},
    {"sarl $2, x(%rip)", "UGV f x"},
    {"roll %cl, x(%rip)", "UGV f x"},
    {"MOVL x(%rip), %EAX", "RGV f x"},
    {"movl $x, %eax", "UVA f x"},
    {"movq $g, %rax", "CIF f g"},
    {"pushl $g", "CIF f g"},
    // Addresses as position-independent code takes them.
    {"leaq x(%rip), %rax", "UVA f x"},
    {"leaq g(%rip), %rax", "CIF f g"},
    {"movq x@GOTPCREL(%rip), %rax", "UVA f x"},
    {"leaq 16+x(%rip), %rax", "UVA f x"},
    {"movl 8+x(%rip), %eax", "RGV f x"},
    {"movq g@GOTPCREL(%rip), %rax", "CIF f g"},
    {"movl x@GOT(%ebx), %eax", "UVA f x"},
    {"movl g@GOT(%ebx), %eax", "CIF f g"},
    {"movl x@GOTOFF(%ebx), %eax", "RGV f x"},
    // Thread-locals.
    {"movl %fs:x@tpoff, %eax", "RGV f x"},
    {"movl $3, %fs:x@tpoff", "UGV f x"},
    {"movl %gs:x@ntpoff, %eax", "RGV f x"},
    {"movq x@gottpoff(%rip), %rax", "RGV f x"},
    // An extern thread-local through its offset in a register.
    {"movq x@gottpoff(%rip), %rax\n movl $3, %fs:(%rax)", "UGV f x"},
    {"movq x@gottpoff(%rip), %rax\n movl %fs:(%rax), %eax", "RGV f x"},
    {"movl x@indntpoff, %eax\n movl $3, %gs:(%eax)", "UGV f x"},
    {"movl x@gotntpoff(%ebx), %eax\n movl $3, %gs:(%eax)", "UGV f x"},
    {"movq x@gottpoff(%rip), %r8\n addl $1, %fs:(%r8)", "UGV f x"},
    {"movq x@gottpoff(%rip), %rax\n movq $0, %rax\n movl $3, %fs:(%rax)", "RGV f x"},
    {"movq x@gottpoff(%rip), %rax\n call g\n movl $3, %fs:(%rax)", "CGF f g\nRGV f x"},
    {"movl $3, %fs:(%rax)", NULL},
    // Prefixes before the mnemonic.
    {"lock xaddl %eax, x(%rip)", "UGV f x"},
    {"lock ; addl $1, x(%rip)", "UGV f x"},
    {"rep stosq", NULL},
    {"repnz scasb", NULL},
    {"notrack jmp *.L13(,%rdi,8)", NULL},
    {"data16 nopw 0(%rax,%rax,1)", NULL},
    {"movl %eax, %edx", NULL},
    {"movl 8(%rax), %edx", NULL},
    {"movl .LC0(%rip), %eax", NULL},
    {"nop", NULL},
};

// Each row gets a model of its own. In a shared one f and x would gather the relations of the
// earlier rows and the exact comparison would fail.
TEST(AsmPass2, OperandsByInstruction) {
  for (const operandCaseT &c : operand_cases) {
    auto body = [&] {
      start();
      read_text(in_function(std::string(" ") + c.instructionP + "\n"));
      // Two expected relations are joined by a newline in the row and stand in sorted order, since
      // relations() sorts.
      std::string expected = c.relationP ? std::string(c.relationP) + "\n" : "";
      EXPECT_EQ(joined(relations()), expected) << c.instructionP;
    };
    // The child prints the failed comparison itself; this one turns its exit status into a failure
    // of the parent and names the row.
    EXPECT_EQ(0, in_fresh_model(body)) << c.instructionP;
  }
}

// No variable is made of a mnemonic behind a prefix, and the text that the
// trace shows stays as written.
FACT_TEST(AsmPass2, PrefixesAndCapitals) {
  start();
  std::string errors;
  read_text(in_function(" rep stosq\n lock xaddl %eax, x(%rip)\n notrack jmp *.L13(,%rdi,8)\n JA .L5\n"), &errors);
  for (const char *nameP : {"stosq", "xaddl", "jmp", "scasb"}) EXPECT_EQ(variables_named(nameP), 0) << nameP;
  // The jump is found although it is in capitals, but the lower-case form used for the look-up
  // must not get into the text that the trace prints.
  EXPECT_NE(errors.find(" JA .L5\n"), std::string::npos) << errors;
}

FACT_TEST(AsmPass2, OperandsOutsideFunctionsMakeNoRelations) {
  start();
  // Neither the load nor the call stands between a function's .type and .size, so there is no user
  // to record them for. The count of 1 below is x's own definition.
  read_text(" .globl x\n .type x, @object\nx:\n .long 0\n movl x(%rip), %eax\n call g\n");
  EXPECT_EQ(joined(relations()), "");
  EXPECT_EQ(variables_named("x"), 1);
}

FACT_TEST(AsmPass2, VariablesOff) {
  // With variables off, plain loads and stores leave nothing, but taking an address still does,
  // because the address of a function may be meant. The checks run on the unresolved model, where
  // the targets carry the mark.
  start(No_variables);
  read_text(
      in_function(" movl x(%rip), %eax\n movl %eax, y(%rip)\n movl $x, %eax\n movq g@GOTPCREL(%rip), %rax\n"
                  " leaq z(%rip), %rax\n"));
  read_text(" .data\n .type table, @object\ntable:\n .quad g\n");
  EXPECT_EQ(variables_named("x"), 0);
  EXPECT_EQ(variables_named("y"), 0);
  ASSERT_NE(address_variable("x"), nullptr);
  EXPECT_NE(address_variable("g"), nullptr);
  EXPECT_NE(edge_between("f", "&x"), nullptr);
  EXPECT_NE(edge_between("f", "&g"), nullptr);
  EXPECT_NE(edge_between("f", "&z"), nullptr);
  // The table is itself a variable and therefore not made, so its entry has no user to start from.
  EXPECT_EQ(edge_between("table", "&g"), nullptr);
}

// ---- Calls and jumps ----

struct callCaseT {
  // Whole lines with their newline, unlike operandCaseT, since some rows need a label or a .set
  // after the jump.
  const char *textP;      // in f
  const char *relationP;  // null for none
};

const callCaseT call_cases[] = {
    {" call g\n", "CGF f g"},
    {" call g@PLT\n", "CGF f g"},
    {" call external\n", "CEF f external"},
    {" callq external\n", "CEF f external"},
    {" call *%rax\n", "CEF f *%rax"},
    {" call *external_pointer(%rip)\n", "CEF f *external_pointer"},
    {" call *-8(%rbp)\n", NULL},
    {" call *%r8\n", "CEF f *%r8"},
    // Tail calls: a function of this file, or a symbol it does not define.
    {" jmp g\n", "CGF f g"},
    {" jne external\n", "CEF f external"},
    {" jmp external@PLT\n", "CEF f external"},
    {" jmp .L5\n.L5:\n", NULL},
    {" jmp inner\ninner:\n", NULL},
    {" jmp *%rax\n", NULL},
    // A thunk jumps to a local alias of its method.
    {" jmp .LTHUNK0\n .set .LTHUNK0,g\n", "CGF f g"},
    // A call of a local label gets the address of the next instruction; a
    // call of a local alias calls its target.
    {" call .L5\n.L5:\n popl %ebx\n", NULL},
    {" call .LTHUNK0\n .set .LTHUNK0,g\n", "CGF f g"},
};

TEST(AsmPass2, CallsAndJumps) {
  for (const callCaseT &c : call_cases) {
    auto body = [&] {
      start();
      read_text(in_function(c.textP));
      // The comparison covers all relations, so a local jump that wrongly counted as a call would
      // show up.
      EXPECT_EQ(joined(relations()), c.relationP ? std::string(c.relationP) + "\n" : "") << c.textP;
    };
    EXPECT_EQ(0, in_fresh_model(body)) << c.textP;
  }
}

// Calls that are no calls of functions, as GCC writes them: a retpoline
// thunk's call of its local label, and the GOT base that position-independent
// 32-bit code adds after its call of a thunk. Its loads from GOT slots
// (counter@GOT(%ebx)) take addresses, as @GOTPCREL loads do in 64-bit code.
TEST(AsmPass2, CallsAndAddressesOfCompiledThunks) {
  struct caseT {
    const char *fixtureP;
    std::vector<std::string> relations;
  };
  const caseT cases[] = {
      {"pic32.s",
       {"CEF get other", "CGF get __x86.get_pc_thunk.bx", "CGF run __x86.get_pc_thunk.ax", "UVA get counter",
        "UVA run hook"}},
      {"thunk.s", {"CEF get other", "CGF run __x86_indirect_thunk_rax", "RGV get counter", "RGV run hook"}},
      {"thunk32.s",
       {"CEF get other", "CGF get __x86.get_pc_thunk.bx", "CGF run __x86.get_pc_thunk.ax",
        "CGF run __x86_indirect_thunk_eax", "UVA get counter", "UVA run hook"}},
  };
  for (const caseT &c : cases) {
    auto body = [&] {
      start();
      read_text(fixture_text(c.fixtureP));
      EXPECT_EQ(joined(relations()), joined(c.relations)) << c.fixtureP;
      for (const char *nameP : {".LIND1", "_GLOBAL_OFFSET_TABLE_"})
        EXPECT_EQ(functions_named(nameP) + variables_named(nameP), 0) << c.fixtureP << ": " << nameP;
    };
    EXPECT_EQ(0, in_fresh_model(body)) << c.fixtureP;
  }
}

// The address of a function that the file neither defines nor calls is a
// function's address where the file's DWARF declares it a subprogram (by
// its linkage name, else by its name); where DWARF says nothing, as of a
// variable that some other file may define.
TEST(AsmPass2, AddressesOfDeclaredFunctions) {
  struct caseT {
    const char *fixtureP;
    std::vector<std::string> relations;  // every one of addresses
  };
  const std::vector<std::string> c_relations = {"CIF allocator malloc", "CIF h fgetc", "CIF table strcmp",
                                                "CIF table strcoll", "UVA where counter"};
  const caseT cases[] = {
      {"addresses.s", c_relations},
      {"addresses32.s", c_relations},
      {"addresses_cxx.s", {"CIF _Z4bothv _ZN2ns7mangledEi", "CIF _Z4bothv in_namespace", "CIF _Z4bothv plain"}},
  };
  for (const caseT &c : cases) {
    auto body = [&] {
      start();
      read_text(fixture_text(c.fixtureP));
      std::vector<std::string> addresses;
      for (const std::string &line : relations())
        if (!line.compare(0, 4, "CIF ") || !line.compare(0, 4, "UVA ")) addresses.push_back(line);
      EXPECT_EQ(joined(addresses), joined(c.relations)) << c.fixtureP;
      for (const char *nameP : {"fgetc", "strcmp", "malloc", "plain", "in_namespace"}) {
        EXPECT_EQ(variables_named(nameP), 0) << c.fixtureP << ": " << nameP;
        Cfunction *functionP = *Cfunction::exists(nameP, 0, NULL);
        if (functionP) {
          EXPECT_STREQ(functionP->get_type(), "EF") << c.fixtureP << ": " << nameP;
        }
      }
    };
    EXPECT_EQ(0, in_fresh_model(body)) << c.fixtureP;
  }
}

FACT_TEST(AsmPass2, CallsCountedAtTheirFirstPosition) {
  start();
  read_text(" .file 1 \"/src/a.c\"\n" + in_function(" .loc 1 5 3\n call g\n .loc 1 9 3\n call g\n"));
  Cedge *edgeP = edge_between("f", "g");
  ASSERT_NE(edgeP, nullptr);
  EXPECT_EQ(edgeP->m_freq, 2u);
  EXPECT_EQ(edgeP->m_lineno, 5);
  ASSERT_NE(edgeP->m_fileP, nullptr);
  EXPECT_STREQ(edgeP->m_fileP->m_nameP, "/src/a.c");
}

// A .loc of an unknown file leaves the line as it was and no file.
FACT_TEST(AsmPass2, UnknownFileOfALoc) {
  start();
  read_text(" .file 1 \"/src/a.c\"\n" + in_function(" .loc 1 5 3\n .loc 7 9 3\n call g\n"));
  Cedge *edgeP = edge_between("f", "g");
  ASSERT_NE(edgeP, nullptr);
  EXPECT_EQ(edgeP->m_lineno, 5);
  EXPECT_EQ(edgeP->m_fileP, nullptr);
}

FACT_TEST(AsmPass2, CallsOff) {
  start();
  // Set after start, which clears it. Direct, indirect and tail calls all disappear, while the use
  // of x stays.
  g_no_function_calls = 1;
  read_text(in_function(" call g\n call *%rax\n jmp external\n movl x(%rip), %eax\n"));
  EXPECT_EQ(joined(relations()), "RGV f x\n");
}

// ---- Vtables and data entries ----

struct vtableCaseT {
  const char *nameP;
  const char *textP;
  int first_slot, second_slot;  // of _ZN3Foo1fEv and _ZN3Foo1gEv; -1 for none
};

// Slots count function entries only: the leading 0 and the typeinfo take no number, so the first
// method has slot 0 with or without a typeinfo. A section change ends the table, and the entry
// after it has no slot.
const vtableCaseT vtable_cases[] = {
    {"typeinfo", " .quad 0\n .quad _ZTI3Foo\n .quad _ZN3Foo1fEv\n .quad _ZN3Foo1gEv\n", 0, 1},
    {"no typeinfo", " .quad 0\n .quad _ZN3Foo1fEv\n .quad _ZN3Foo1gEv\n", 0, 1},
    {"32-bit", " .long 0\n .long _ZTI3Foo\n .long _ZN3Foo1fEv\n .long _ZN3Foo1gEv\n", 0, 1},
    {"ended by a section", " .quad 0\n .quad _ZTI3Foo\n .quad _ZN3Foo1fEv\n .section .data\n .quad _ZN3Foo1gEv\n", 0,
     -1},
};

TEST(AsmPass2, VtableNumbering) {
  // The numbering must not depend on the table being recorded as a variable, so each row runs with
  // variables on and off.
  for (variablesE variables : {All_variables, No_variables})
    for (const vtableCaseT &c : vtable_cases) {
      auto body = [&] {
        start(variables);
        read_text(std::string(" .weak _ZTV3Foo\n .section .data.rel.ro._ZTV3Foo,\"awG\",@progbits,_ZTV3Foo,comdat\n"
                              " .type _ZTV3Foo, @object\n .size _ZTV3Foo, 32\n_ZTV3Foo:\n") +
                  c.textP);
        // Read before any resolution, while slot and mark still sit on the address variables and
        // not on the functions.
        Cvariable *fP = address_variable("_ZN3Foo1fEv");
        Cvariable *gP = address_variable("_ZN3Foo1gEv");
        ASSERT_NE(fP, nullptr) << c.nameP;
        ASSERT_NE(gP, nullptr) << c.nameP;
        EXPECT_EQ(fP->m_vtable, c.first_slot) << c.nameP;
        EXPECT_EQ(gP->m_vtable, c.second_slot) << c.nameP;
        EXPECT_EQ((gP->m_flags & FLAG_virtual) != 0, c.second_slot != -1) << c.nameP;
        // Only the relation from the table depends on the setting; the slots checked above do not.
        EXPECT_EQ(edge_between("_ZTV3Foo", "&_ZN3Foo1fEv") != NULL, variables != No_variables) << c.nameP;
      };
      EXPECT_EQ(0, in_fresh_model(body)) << c.nameP << " variables " << variables;
    }
}

// A vtable slot of a function that the file does not define is a function's
// address as that of a defined method is. The ABI's fillers of the slots of
// pure and deleted methods stand in the slots of many classes: they are
// external functions and take no slot, which stays on their addresses.
TEST(AsmPass2, SlotsOfFunctionsDefinedElsewhere) {
  struct slotT {
    const char *nameP;
    const char *codeP;  // the function's
    int function_slot;  // the function's
    int address_slot;   // its address variable's
  };
  const slotT slots[] = {
      {"__cxa_pure_virtual", "EF", -1, 0},
      {"__cxa_deleted_virtual", "EF", -1, 1},
      {"_ZN1R1rEv", "VF", 2, 2},
  };
  for (const char *fixtureP : {"slots.s", "slots32.s"}) {
    auto body = [&] {
      start();
      read_text(fixture_text(fixtureP));
      std::vector<std::string> lines = relations();
      for (const char *lineP :
           {"CIF _ZTV1A __cxa_pure_virtual", "CIF _ZTV1A __cxa_deleted_virtual", "CIF _ZTV1R _ZN1R1rEv"})
        EXPECT_TRUE(has(lines, lineP)) << fixtureP << ": " << lineP << "\n" << joined(lines);
      for (const slotT &slot : slots) {
        EXPECT_EQ(variables_named(slot.nameP), 0) << fixtureP << ": " << slot.nameP;
        Cfunction *functionP = *Cfunction::exists(slot.nameP, 0, NULL);
        Cvariable *addressP = address_variable(slot.nameP);
        ASSERT_NE(functionP, nullptr) << fixtureP << ": " << slot.nameP;
        ASSERT_NE(addressP, nullptr) << fixtureP << ": " << slot.nameP;
        EXPECT_STREQ(functionP->get_type(), slot.codeP) << fixtureP << ": " << slot.nameP;
        EXPECT_EQ(functionP->m_vtable, slot.function_slot) << fixtureP << ": " << slot.nameP;
        EXPECT_EQ(addressP->m_vtable, slot.address_slot) << fixtureP << ": " << slot.nameP;
        EXPECT_EQ(addressP->m_parentP, functionP) << fixtureP << ": " << slot.nameP;
      }
      EXPECT_STREQ((*Cfunction::exists("__cxa_pure_virtual", 0, NULL))->m_parentP->m_nameP, ":library:");
    };
    EXPECT_EQ(0, in_fresh_model(body)) << fixtureP;
  }
}

// A catch clause's typeinfo in the exception table numbers no table of
// function addresses that follows, and is a use of its function.
FACT_TEST(AsmPass2, TypeinfoOfACatchStartsNoSlots) {
  start();
  read_text(
      " .type f, @function\nf:\n ret\n .section .gcc_except_table,\"a\",@progbits\n .long _ZTIi\n"
      " .text\n .size f, .-f\n .data\n .quad g\n .quad h\n");
  // The second source keeps the typeinfo outside an exception section and puts one address before
  // the .size and one behind it, so neither place may begin a numbering.
  read_text(" .type f2, @function\nf2:\n ret\n .long _ZTIi\n .quad g2\n .size f2, .-f2\n .quad h2\n");
  // The typeinfo is the function's use.
  EXPECT_NE(edge_between("f", "&_ZTIi"), nullptr);
  for (const char *nameP : {"g", "h", "g2", "h2"}) {
    Cvariable *addressP = address_variable(nameP);
    ASSERT_NE(addressP, nullptr) << nameP;
    // -1 stands for no slot; 0 would be the first method of a table.
    EXPECT_EQ(addressP->m_vtable, -1) << nameP;
    EXPECT_EQ(addressP->m_flags & FLAG_virtual, 0) << nameP;
  }
}

// Position-independent code names a catch clause's typeinfo through GCC's
// cell DW.ref._ZTIi: the cell stands for the typeinfo and is no variable.
FACT_TEST(AsmPass2, TypeinfoThroughItsCell) {
  start();
  read_text(
      " .type f, @function\nf:\n ret\n .section .gcc_except_table,\"a\",@progbits\n .long DW.ref._ZTIi-.\n"
      " .text\n .size f, .-f\n .hidden DW.ref._ZTIi\n .weak DW.ref._ZTIi\n"
      " .section .data.rel.local.DW.ref._ZTIi,\"awG\",@progbits,DW.ref._ZTIi,comdat\n"
      " .type DW.ref._ZTIi, @object\n .size DW.ref._ZTIi, 8\nDW.ref._ZTIi:\n .quad _ZTIi\n");
  // The reference is written as an offset, with "-." behind the name, and still has to lead to the
  // typeinfo. A relation of the cell with _ZTIi would show here as a second line.
  EXPECT_EQ(joined(relations()), "UVA f _ZTIi\n");
  EXPECT_EQ(variables_named("DW.ref._ZTIi"), 0);
}

FACT_TEST(AsmPass2, DataEntries) {
  start();
  // Four entries, two relations: x+8 counts as x, while the local label and the number name no
  // member. _ZTV3Bar has no typeinfo, so its single entry is slot 0.
  read_text(in_function("") +
            " .globl table\n .data\n .type table, @object\ntable:\n .quad g\n .quad x+8\n .quad .L5\n .quad 42\n"
            " .type _ZTV3Bar, @object\n_ZTV3Bar:\n .quad _ZN3Bar1fEv\n");
  std::vector<std::string> lines = relations();
  EXPECT_TRUE(has(lines, "CIF table g")) << joined(lines);
  EXPECT_TRUE(has(lines, "UVA table x")) << joined(lines);
  EXPECT_TRUE(has(lines, "CIF _ZTV3Bar _ZN3Bar1fEv")) << joined(lines);
  EXPECT_EQ(lines.size(), 3u) << joined(lines);
  // Resolution hands the slot and the mark to the function.
  Cfunction *methodP = *Cfunction::exists("_ZN3Bar1fEv", 0, NULL);
  ASSERT_NE(methodP, nullptr);
  // Holds only after relations() has run, as it is the resolution that moves the slot over from
  // the address variable.
  EXPECT_EQ(methodP->m_vtable, 0);
  EXPECT_STREQ(methodP->get_type(), "VF");
}

FACT_TEST(AsmPass2, DebugSectionsAreNotRead) {
  start();
  read_text(in_function("") +
            " .section .debug_info,\"\",@progbits\n .quad x\n .long x@dtpoff, 0\n"
            " .section .debug_str,\"MS\",@progbits,1\n .quad g\n .section .data\n .quad g\n");
  // The reader skips from a debug section to the next other one: x is named in .debug_info alone
  // and leaves nothing, while the g in .data is found again.
  EXPECT_EQ(address_variable("x"), nullptr);
  EXPECT_NE(address_variable("g"), nullptr);
}

// ---- The trace ----

FACT_TEST(AsmPass2, TraceOfEveryStatement) {
  start();
  std::string errors;
  Csource *sourceP = read_text(" nop\n\nfoo: ret ; nop\n .string \"a;b\"\n ja .L5\n", &errors);
  EXPECT_EQ(without_trace(errors), std::string("** Dwarf symbol abbrev=(nil) debug=(nil) information not found in ") +
                                       sourceP->m_nameP + "\n");
  std::istringstream lines(errors);
  std::vector<std::string> trace;
  for (std::string line; std::getline(lines, line);)
    if (is_trace_line(line)) trace.push_back(line);
  // A ';' ends a statement but not the printed text: statement 3 shows the rest of its line, and
  // the nop behind the ';' is shown again as statement 4. The quoted ';' splits nothing, and the
  // blank line counts as statement 2.
  std::vector<std::string> expected = {"   1 0|0|0|0  nop",
                                       "   2 0|0|0|0 ",
                                       "   3 0|0|0|0 foo: ret ; nop",
                                       "   4 0|0|0|0  nop",
                                       "   5 0|0|0|0  .string \"a;b\"",
                                       "   6 0|0|0|0  ja .L5"};
  EXPECT_EQ(trace, expected);
}

// Quoted text that runs over line ends (a character constant's lone quote,
// a raw line end in a string, a quote that never closes) makes one statement
// of several lines; its trace shows it through its first line end only, so
// that the lines after it are not taken for messages.
TEST(AsmPass2, TraceOfAStatementOverSeveralLines) {
  struct caseT {
    const char *textP;
    std::vector<std::string> trace;
  };
  const caseT cases[] = {
      {" movb $'a, %al\n nop\n movb $'b, %al\n ret\n", {"   1 0|0|0|0  movb $'a, %al", "   2 0|0|0|0  ret"}},
      {" .ascii \"x\ny\"; nop\n ret\n", {"   1 0|0|0|0  .ascii \"x", "   2 0|0|0|0  nop", "   3 0|0|0|0  ret"}},
      {" nop\n .string \"open\n nop\n ret\n", {"   1 0|0|0|0  nop", "   2 0|0|0|0  .string \"open"}},
  };
  for (const caseT &c : cases) {
    auto body = [&] {
      start();
      std::string errors;
      read_text(c.textP, &errors);
      std::istringstream lines(errors);
      std::vector<std::string> trace;
      for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 3, "** ")) trace.push_back(line);
      EXPECT_EQ(joined(trace), joined(c.trace)) << c.textP;
    };
    EXPECT_EQ(0, in_fresh_model(body)) << c.textP;
  }
}

// The statement number across the widths of its text, and a statement
// longer than the trace holds at once among statements of a DWARF section,
// whose lines the trace holds: every line in its place, the long one whole.
FACT_TEST(AsmPass2, TraceNumbersAndALongStatement) {
  start();
  std::string errors;
  const std::string section = " .section .debug_str,\"MS\",@progbits,1";
  const std::string long_text = " .ascii \"" + std::string(20000, 'x') + "\"";
  read_text(std::string(9998, '\n') + section + "\n" + long_text + "\n .string \"a\"\n", &errors);
  std::istringstream lines(errors);
  std::vector<std::string> trace;
  for (std::string line; std::getline(lines, line);)
    if (is_trace_line(line)) trace.push_back(line);
  ASSERT_EQ(trace.size(), 10001u);
  const std::pair<size_t, std::string> expected[] = {
      {1, "   1 0|0|0|0 "},
      {9, "   9 0|0|0|0 "},
      {10, "  10 0|0|0|0 "},
      {99, "  99 0|0|0|0 "},
      {100, " 100 0|0|0|0 "},
      {1000, "1000 0|0|0|0 "},
      {9998, "9998 0|0|0|0 "},
      {9999, "9999 0|0|0|0 " + section},
      {10000, "10000 0|0|0|0 " + long_text},
      {10001, "10001 0|0|0|0  .string \"a\""},
  };
  for (const auto &line : expected) EXPECT_EQ(trace[line.first - 1], line.second) << line.first;
}

// ---- Aliases ----

FACT_TEST(AsmPass2, AliasesReachTheirTargets) {
  start();
  Csource *sourceP = read_text(
      " .globl _ZN1AC2Ev\n .type _ZN1AC2Ev, @function\n_ZN1AC2Ev:\n ret\n .size _ZN1AC2Ev, .-_ZN1AC2Ev\n"
      " .globl _ZN1AC1Ev\n .set _ZN1AC1Ev,_ZN1AC2Ev\n"
      " .globl f\n .type f, @function\nf:\n call _ZN1AC1Ev\n call lone\n movq $_ZN1AC1Ev, %rax\n"
      " movl counter_alias(%rip), %eax\n ret\n .size f, .-f\n"
      " .globl counter\n .type counter, @object\ncounter:\n .long 0\n .globl counter_alias\n"
      " .set counter_alias,counter\n .weakref lone,other\n");
  // Checked before relations(), so it shows that the uses never made a member for the alias, not
  // that one was folded away later.
  EXPECT_EQ(functions_named("_ZN1AC1Ev"), 0);
  EXPECT_EQ(variables_named("counter_alias"), 0);
  // Another file names the alias after its own file was read.
  read_text(
      " .globl g\n .type g, @function\ng:\n call _ZN1AC1Ev\n ret\n .size g, .-g\n"
      " .data\n .type table, @object\ntable:\n .quad _ZN1AC1Ev\n");
  EXPECT_EQ(functions_named("_ZN1AC1Ev"), 0);
  std::vector<std::string> lines = relations();
  // A call, an address and a data entry through _ZN1AC1Ev all end at _ZN1AC2Ev, the load of
  // counter_alias at counter, and the call of the .weakref name at other.
  std::vector<std::string> expected = {"CEF f other",     "CGF f _ZN1AC2Ev",     "CGF g _ZN1AC2Ev",
                                       "CIF f _ZN1AC2Ev", "CIF table _ZN1AC2Ev", "RGV f counter"};
  EXPECT_EQ(joined(lines), joined(expected));
  (void)sourceP;
}

// A file that names an alias before the alias's own file is read: its
// relations move to the target at the end of the run, and the alias is not
// written.
FACT_TEST(AsmPass2, EarlyAliasesFoldOntoTheirTargets) {
  start();
  // At this point nothing tells that the two names are aliases, so members are made for them. The
  // .set lines come with the second source, and just the folding in relations() can move the
  // relations.
  read_text(
      " .globl g\n .type g, @function\ng:\n .file 1 \"/src/g.c\"\n .loc 1 3 1\n call _ZN1AC1Ev\n"
      " call _ZN1AC1Ev\n movq $_ZN1AC1Ev, %rax\n movl counter_alias(%rip), %eax\n ret\n .size g, .-g\n"
      " .data\n .type table, @object\ntable:\n .quad _ZN1AC1Ev\n");
  read_text(
      " .globl _ZN1AC2Ev\n .type _ZN1AC2Ev, @function\n_ZN1AC2Ev:\n ret\n .size _ZN1AC2Ev, .-_ZN1AC2Ev\n"
      " .globl _ZN1AC1Ev\n .set _ZN1AC1Ev,_ZN1AC2Ev\n"
      " .globl h\n .type h, @function\nh:\n call _ZN1AC2Ev\n ret\n .size h, .-h\n"
      " .globl counter\n .type counter, @object\ncounter:\n .long 0\n .globl counter_alias\n"
      " .set counter_alias,counter\n");
  std::vector<std::string> lines = relations();
  std::vector<std::string> expected = {"CGF g _ZN1AC2Ev", "CGF h _ZN1AC2Ev", "CIF g _ZN1AC2Ev", "CIF table _ZN1AC2Ev",
                                       "RGV g counter"};
  EXPECT_EQ(joined(lines), joined(expected));
  Cedge *edgeP = edge_between("g", "_ZN1AC2Ev");
  ASSERT_NE(edgeP, nullptr);
  EXPECT_EQ(edgeP->m_freq, 2u);
  EXPECT_EQ(edgeP->m_lineno, 3);
  Cfunction *aliasP = *Cfunction::exists("_ZN1AC1Ev", 0, NULL);
  ASSERT_NE(aliasP, nullptr);
  // The alias stays in the table and is marked hidden, which is why relations() leaves it out.
  EXPECT_TRUE(aliasP->m_flags & FLAG_hidden);
}

// ---- Function statics, cold parts ----

FACT_TEST(AsmPass2, UsesReachPassOnesVariables) {
  start();
  // Every use comes before the .local, .comm or .type of its variable, so it can only meet the
  // right member if pass 1 has been over the whole file by then.
  read_text(
      " .type f, @function\nf:\n movl n.0(%rip), %eax\n movl %eax, calls.2(%rip)\n"
      " movl _ZZ4mainE1m(%rip), %eax\n movl _ZZ6sharedvE1s(%rip), %eax\n ret\n .size f, .-f\n"
      " .weak _ZZ6sharedvE1s\n .type _ZZ6sharedvE1s, @gnu_unique_object\n_ZZ6sharedvE1s:\n .quad f\n"
      " .local _ZZ4mainE1m\n .comm _ZZ4mainE1m,4,4\n .globl main\n .type main, @function\nmain:\n ret\n"
      " .size main, .-main\n .local n.0\n .comm n.0,4,4\n .local calls.2\n .comm calls.2,4,4\n");
  // A count of 2 would mean that pass 2 made its own variable instead of using the one of pass 1.
  // Counted ahead of relations(), because resolution shortens names: n.0 is listed as n
  // afterwards.
  for (const char *nameP : {"n.0", "calls.2", "_ZZ4mainE1m", "_ZZ6sharedvE1s"})
    EXPECT_EQ(variables_named(nameP), 1) << nameP;
  EXPECT_EQ(functions_named("_Z4main"), 0);
  std::vector<std::string> lines = relations();
  std::vector<std::string> expected = {"CIF _Z6sharedv/_ZZ6sharedvE1s f", "RFV f main/_ZZ4mainE1m", "RFV f n",
                                       "RGV f _Z6sharedv/_ZZ6sharedvE1s", "UFV f calls"};
  EXPECT_EQ(joined(lines), joined(expected));
}

FACT_TEST(AsmPass2, ColdPartBelongsToItsFunction) {
  start();
  // The cold part has its own .type and lies in another section, before the .size of coldy. Its
  // call still has to be recorded for coldy.
  read_text(
      " .globl coldy\n .type coldy, @function\ncoldy:\n cmpl $42, %edi\n je .L8\n ret\n"
      " .section .text.unlikely\n .type coldy.cold, @function\ncoldy.cold:\n.L8:\n call abort\n"
      " .text\n .size coldy, .-coldy\n .section .text.unlikely\n .size coldy.cold, .-coldy.cold\n");
  EXPECT_EQ(functions_named("coldy.cold"), 0);
  EXPECT_EQ(joined(relations()), "CEF coldy abort\n");
}

// ---- Register tracking and virtual calls, on GCC's own text ----

struct virtualCaseT {
  const char *nameP;
  const char *fromP;  // text of later_slot's code to replace; empty: none
  const char *toP;
  const char *relationP;  // the call of later_slot
};

// Loads the object, then its vtable pointer, steps to the slot and loads the function. The slot is
// the offset over the entry size: 24 / 8 = 3 for secondEi, 16 / 8 = 2 for firstEv, and 0 without
// the addq. The text must match the fixture to the tab, or nothing is replaced.
const char later_slot_loads[] =
    "\tmovq\t-8(%rbp), %rax\n\tmovq\t(%rax), %rax\n\taddq\t$24, %rax\n\tmovq\t(%rax), %rdx\n";

// While the tracker of %rdx holds, the call gets the method's name (CVF); once it is lost, the
// bare operand *%rdx (CEF). Labels that only serve bookkeeping keep the state. A label that code
// can jump to clears it, since control may arrive there with other register contents.
const virtualCaseT virtual_cases[] = {
    {"as compiled", "", "", "CVF _Z10later_slotP4Base _ZN4Base6secondEi"},
    {"bookkeeping labels", "\tmovq\t(%rax), %rdx\n", "\tmovq\t(%rax), %rdx\n.LEHB9:\n.LBB9:\n.LVL9:\n.LCFI9:\n",
     "CVF _Z10later_slotP4Base _ZN4Base6secondEi"},
    {"jump target", "\tmovq\t(%rax), %rdx\n", "\tmovq\t(%rax), %rdx\n.L99:\n", "CEF _Z10later_slotP4Base *%rdx"},
    {"symbol label", "\tmovq\t(%rax), %rdx\n", "\tmovq\t(%rax), %rdx\nsymbol:\n", "CEF _Z10later_slotP4Base *%rdx"},
    {"register written", "\tmovq\t(%rax), %rdx\n", "\tmovq\t(%rax), %rdx\n\tmovq\t$0, %rdx\n",
     "CEF _Z10later_slotP4Base *%rdx"},
    {"reset by a row", "\tmovq\t(%rax), %rdx\n", "\tmovq\t(%rax), %rdx\n\tcqto\n", "CEF _Z10later_slotP4Base *%rdx"},
    {"reset by a prefix", "\tmovq\t(%rax), %rdx\n", "\tmovq\t(%rax), %rcx\n\trep stosq\n\tmovq\t%rcx, %rdx\n",
     "CEF _Z10later_slotP4Base *%rdx"},
    {"tracked through ecx", "\tmovq\t(%rax), %rdx\n", "\tmovq\t(%rax), %rcx\n", "CEF _Z10later_slotP4Base *%rdx"},
    {"kept by a jump", "\tmovq\t(%rax), %rdx\n", "\tmovq\t(%rax), %rdx\n\tjmp\t.L98\n",
     "CVF _Z10later_slotP4Base _ZN4Base6secondEi"},
    {"displacement", "\taddq\t$24, %rax\n\tmovq\t(%rax), %rdx\n", "\tmovq\t24(%rax), %rdx\n",
     "CEF _Z10later_slotP4Base *%rdx"},
    {"earlier slot", "$24", "$16", "CVF _Z10later_slotP4Base _ZN4Base5firstEv"},
    {"slot without digits", "$24", "$x", "CEF _Z10later_slotP4Base *%rdx"},
    {"slot 0, the destructor", "\taddq\t$24, %rax\n", "", "CVF _Z10later_slotP4Base _ZN4BaseD1Ev"},
};

TEST(AsmPass2, TrackersNameTheMethod) {
  std::string text = fixture_text("virtual.s");
  // Checked once in the parent, so that a regenerated fixture fails here with one clear message
  // and not in each row.
  ASSERT_NE(text.find(later_slot_loads), std::string::npos);
  for (const virtualCaseT &c : virtual_cases) {
    auto body = [&] {
      start();
      // The inner call edits the four loads alone and the outer one puts them back. Searching the
      // whole file for a line such as the load into %rdx could change another function.
      std::string changed =
          *c.fromP ? replace_once(text, std::string(later_slot_loads), replace_once(later_slot_loads, c.fromP, c.toP))
                   : text;
      read_text(changed);
      std::vector<std::string> lines = relations();
      std::vector<std::string> calls;
      // A code has three letters, so the user's name with its blanks is found at position 3. The
      // leading C picks the calls, and the compare, which is nonzero for a different code, leaves
      // out the address relation CIF.
      for (const std::string &line : lines)
        if (line.find(" _Z10later_slotP4Base ") == 3 && line[0] == 'C' && line.compare(0, 3, "CIF"))
          calls.push_back(line);
      EXPECT_EQ(joined(calls), std::string(c.relationP) + "\n") << c.nameP;
    };
    EXPECT_EQ(0, in_fresh_model(body)) << c.nameP;
  }
}

struct resetCaseT {
  const char *instructionP;
  const char *statesP;  // after it, a at the slot (3) and d at the function (4) before it
};

// The four digits belong to a, b, c and d, and each row starts from 3|0|0|4. An instruction that
// writes %rdx clears the last digit, as popq %rdx gives 3|0|0|0; one that writes %rax clears the
// first, as incq %rax gives 0|0|0|4. A row that only reads them, such as testq, leaves both.
const resetCaseT reset_cases[] = {
    {"cqto", "0|0|0|0"},
    {"cltd", "0|0|0|0"},
    {"cltq", "0|0|0|4"},
    {"cbtw", "0|0|0|4"},
    {"cwtl", "0|0|0|0"},
    {"imull %ecx", "0|0|0|0"},
    {"mull %ecx", "0|0|0|0"},
    {"divl %ecx", "0|0|0|0"},
    {"idivl %ecx", "0|0|0|0"},
    {"lahf", "0|0|0|4"},
    {"lodsb", "0|0|0|4"},
    {"xlat", "0|0|0|4"},
    {"loop .L98", "3|0|0|4"},
    {"rep stosq", "3|0|0|4"},
    {"popq %rdx", "3|0|0|0"},
    {"incq %rax", "0|0|0|4"},
    {"xchgq %rax, %rbx", "0|0|0|4"},
    {"jmp .L98", "3|0|0|4"},
    {"testq %rdx, %rdx", "3|0|0|4"},
    {"cmpq $0, %rdx", "3|0|0|4"},
    {"movq %rdx, %rcx", "3|0|0|4"},
    {"addq $8, %rdx", "3|0|0|0"},
    {"popa", "0|0|0|0"},
    {"call g", "0|0|0|0"},
    {"leave", "3|0|0|4"},
    {"nop", "3|0|0|4"},
};

// What each row of the instruction table does to the trackers, on GCC's
// virtual call with one instruction put after the load of the slot.
TEST(AsmPass2, InstructionRowsResetTrackers) {
  std::string text = fixture_text("virtual.s");
  for (const resetCaseT &c : reset_cases) {
    auto body = [&] {
      start();
      std::string errors;
      // The instruction goes right behind the four loads, where both trackers are set, and the
      // trace line for it shows what is left.
      read_text(replace_once(text, later_slot_loads, later_slot_loads + std::string("\t") + c.instructionP + "\n"),
                &errors);
      std::string line = std::string(" ") + c.instructionP + "\n";
      // The search starts at the trace of later_slot's label, because the same instruction may
      // occur in an earlier function. If the label is missing, the inner find gives npos and so
      // does the outer one.
      size_t at = errors.find(line, errors.find(" _Z10later_slotP4Base:"));
      ASSERT_NE(at, std::string::npos) << c.instructionP;
      // The match begins at the blank in front of the instruction. Before it come one separating
      // blank and the seven characters of the states, hence 8 back and 7 long.
      EXPECT_EQ(errors.substr(at - 8, 7), c.statesP) << c.instructionP;
    };
    EXPECT_EQ(0, in_fresh_model(body)) << c.instructionP;
  }
}

// The states after each instruction of a virtual call as GCC writes it.
FACT_TEST(AsmPass2, TrackerTransitions) {
  start();
  std::string errors;
  read_text(fixture_text("virtual.s"), &errors);
  size_t at = errors.find(" _Z10later_slotP4Base:");
  ASSERT_NE(at, std::string::npos);
  std::istringstream lines(errors.substr(at));
  std::vector<std::string> states;
  for (std::string line; std::getline(lines, line) && line.find(" call ") == std::string::npos;) {
    // The states begin one digit before the first '|'. They take seven characters and a blank, so
    // the statement's text starts at offset 8.
    size_t states_at = line.find('|') - 1;
    // Keeps the mov and add lines only; labels, directives and the rest of the prologue would tie
    // the expected list to details that do not matter here.
    if (line.compare(states_at + 8, 2, " m") == 0 || line.compare(states_at + 8, 2, " a") == 0)
      states.push_back(line.substr(states_at));
  }
  // %rax goes from 1 (object) over 2 (vtable) to 3 (slot); the load through it sets %rdx to 4
  // (function). Loading the object again takes %rax back to 1 and leaves %rdx alone, so the call
  // still knows its method.
  std::vector<std::string> expected = {
      "0|0|0|0  movq %rsp, %rbp",     "0|0|0|0  movq %rdi, -8(%rbp)", "1|0|0|0  movq -8(%rbp), %rax",
      "2|0|0|0  movq (%rax), %rax",   "3|0|0|0  addq $24, %rax",      "3|0|0|4  movq (%rax), %rdx",
      "1|0|0|4  movq -8(%rbp), %rax", "1|0|0|4  movl $3, %esi",       "1|0|0|4  movq %rax, %rdi"};
  EXPECT_EQ(joined(states), joined(expected));
}

// A call keeps the trackers of the registers that the unit's calling
// convention preserves: a method loaded before the calls of its arguments
// (in %rbx and %r12, in %ebx and %esi) and a thread-local's offset (in %esi,
// which 64-bit calls do not preserve). The code's width is the compile's, or
// else the DWARF unit's address size.
TEST(AsmPass2, CallsKeepPreservedRegisters) {
  static char cwdA[] = "/pass2", gccA[] = "/usr/bin/gcc", m32A[] = "-m32", m64A[] = "-m64", sourceA[] = "u.c";
  static char *m32PP[] = {cwdA, gccA, m64A, m32A, sourceA, NULL};
  static char *m64PP[] = {cwdA, gccA, m32A, m64A, sourceA, NULL};
  struct caseT {
    const char *fixtureP;
    char **argsPP;
    std::vector<std::string> relations;  // each must be there
    unsigned freq;                       // of f's uses of counter (its load, its updates); 0: not asked
  };
  const caseT cases[] = {
      {"preserved.s", NULL, {"CVF _Z1fP1WPKc _ZN1W1wEPKcm", "CVF _Z3twoP1Wi _ZN1W1vEii"}, 0},
      {"preserved32.s", NULL, {"CVF _Z1fP1WPKc _ZN1W1wEPKcm", "CVF _Z3twoP1Wi _ZN1W1vEii"}, 0},
      {"tls32.s", NULL, {"UEV f counter"}, 4},
      {"tls32_plain.s", m32PP, {"UEV f counter"}, 4},
      {"tls32_plain.s", m64PP, {"UEV f counter"}, 2},
      {"tls32_plain.s", NULL, {"UEV f counter"}, 2},
  };
  for (const caseT &c : cases) {
    std::string nameP = std::string(c.fixtureP) + (c.argsPP ? std::string(" ") + c.argsPP[3] : "");
    auto body = [&] {
      start();
      read_text(fixture_text(c.fixtureP), NULL, c.argsPP);
      std::vector<std::string> lines = relations();
      for (const std::string &line : c.relations) EXPECT_TRUE(has(lines, line)) << nameP << ": " << line;
      Cedge *edgeP = edge_between("f", "counter");
      if (!c.freq) return;
      ASSERT_NE(edgeP, nullptr) << nameP;
      EXPECT_EQ(edgeP->m_freq, c.freq) << nameP;
    };
    EXPECT_EQ(0, in_fresh_model(body)) << nameP;
  }
}

// ---- Parameters and locals, on GCC's own text ----

TEST(AsmPass2, FrameOperandsOfCompiledC) {
  for (const char *fixtureP : {"uses.s", "uses32.s"}) {
    auto body = [&] {
      start();
      read_text(fixture_text(fixtureP));
      std::vector<std::string> lines = relations();
      std::vector<std::string> frames;
      // Letters two and three of the code pick the parameters (PV) and locals (LV); compare gives
      // 0 for a match, hence the negation.
      for (const std::string &line : lines)
        if (!line.compare(1, 2, "PV") || !line.compare(1, 2, "LV")) frames.push_back(line);
      // The spills of the argument registers are neither reads nor updates.
      std::vector<std::string> expected = {"RPV blocks blocks/n",       "RPV count_the_café count_the_café/größe",
                                           "RPV fill fill/buffer",      "RPV impl impl/x",
                                           "RPV read_only read_only/a", "RPV read_only read_only/b",
                                           "ULV blocks blocks/i",       "ULV blocks blocks/inner",
                                           "ULV blocks blocks/outer",   "ULV blocks blocks/step",
                                           "UPV assigned assigned/a"};
      // One list serves both fixtures, so the names and codes must not depend on how parameters
      // are passed or where the frame lies.
      EXPECT_EQ(joined(frames), joined(expected)) << fixtureP;
    };
    EXPECT_EQ(0, in_fresh_model(body)) << fixtureP;
  }
}

FACT_TEST(AsmPass2, UsesOfCompiledC) {
  start();
  read_text(fixture_text("uses.s"));
  std::vector<std::string> lines = relations();
  // A selection and not the full list: a relation beyond these does not fail the test, so a new
  // kind of use needs its own line here.
  for (const char *lineP :
       {"CEF aliased weak_target", "CLF aliased impl", "RGV aliased global_count", "CEF cold_split abort",
        "CGF tail read_only", "UGV threads tls_count", "UFV statics calls", "REV statics external_count",
        "USV assigned file_count", "CIF handler impl", "UVA places file_count", "UVA places global_count",
        "CEF fill memset", "RGV count_the_café größe_café"})
    EXPECT_TRUE(has(lines, lineP)) << lineP << "\n" << joined(lines);
  for (const char *nameP : {"pub", "lone", "count_alias", "cold_split.cold"})
    EXPECT_EQ(functions_named(nameP) + variables_named(nameP), 0) << nameP;
}

TEST(AsmPass2, VirtualCallsOfCompiledCxx) {
  for (const char *fixtureP : {"virtual.s", "virtual32.s"}) {
    auto body = [&] {
      start();
      read_text(fixture_text(fixtureP));
      std::vector<std::string> lines = relations();
      // The same names are expected from both fixtures, so a slot has to be found from the entry
      // size of the file at hand.
      for (const char *lineP : {"CVF _Z9slot_zeroP4Base _ZN4Base5firstEv", "CVF _Z10later_slotP4Base _ZN4Base6secondEi",
                                "CVF _Z10with_guardP4Base _ZN4Base6secondEi", "CVF _Z8with_tryP4Base _ZN4Base5firstEv",
                                "CVF _Z4manyP4Base _ZN4Base5thirdEiii", "CGF main _ZN7DerivedD2Ev",
                                // Through a reference, the deleting destructor's slot after the
                                // complete-object one, a function of an anonymous namespace.
                                "CVF _Z17through_referenceR4Base _ZN4Base5firstEv", "CVF _Z7destroyP4Base _ZN4BaseD0Ev",
                                "CVF _ZN12_GLOBAL__N_16hiddenEP4Basei _ZN4Base6secondEi",
                                "RPV _ZN7DerivedD2Ev _ZN7DerivedD2Ev/this", "UFV main main/_ZZ4mainE4runs"})
        EXPECT_TRUE(has(lines, lineP)) << fixtureP << ": " << lineP << "\n" << joined(lines);
      // The D1 and C1 names must have made no function; main's call is listed above under
      // _ZN7DerivedD2Ev instead.
      for (const char *nameP : {"_ZN7DerivedD1Ev", "_ZN7DerivedC1Ev"}) EXPECT_EQ(functions_named(nameP), 0) << nameP;
    };
    EXPECT_EQ(0, in_fresh_model(body)) << fixtureP;
  }
}

// GCC 12 declares the members of a class in an unnamed namespace without
// linkage names: a call through a slot that such a class declares names the
// class's own method, which the code of its definition gives, or, where the
// unit does not define it (Pending::next), stays a call through the register;
// never the base's method at the slot.
TEST(AsmPass2, VirtualCallsOfUnnamedClasses) {
  struct caseT {
    const char *fixtureP;
    const char *registerP;
  };
  const char *const present[] = {"CVF _ZN12_GLOBAL__N_15Merge4nextEv _ZNK12_GLOBAL__N_15Merge5validEv",
                                 "CVF _Z12deeper_validPN12_GLOBAL__N_16DeeperE _ZNK12_GLOBAL__N_15Merge5validEv",
                                 // An out-of-line copy of a method that is also inlined.
                                 "CVF _Z11deeper_leftPN12_GLOBAL__N_16DeeperE _ZNK12_GLOBAL__N_15Merge4leftEv",
                                 "CVF _Z12pending_leftPN12_GLOBAL__N_17PendingE _ZNK4Iter4leftEv",
                                 "CVF _Z4stepP4Iter _ZN4Iter4nextEv"};
  const char *const absent[] = {"CVF _ZN12_GLOBAL__N_15Merge4nextEv _ZNK4Iter5validEv",
                                "CVF _Z12pending_nextPN12_GLOBAL__N_17PendingE _ZN4Iter4nextEv"};
  for (const caseT &c : {caseT{"../dwarf/cpp_unnamed.s", "*%rdx"}, caseT{"../dwarf/m32_unnamed.s", "*%eax"}}) {
    auto body = [&] {
      start();
      read_text(fixture_text(c.fixtureP));
      std::vector<std::string> lines = relations();
      for (const char *lineP : present) EXPECT_TRUE(has(lines, lineP)) << c.fixtureP << ": " << lineP;
      for (const char *lineP : absent) EXPECT_FALSE(has(lines, lineP)) << c.fixtureP << ": " << lineP;
      std::string pending = std::string("CEF _Z12pending_nextPN12_GLOBAL__N_17PendingE ") + c.registerP;
      EXPECT_TRUE(has(lines, pending)) << c.fixtureP << ": " << pending << "\n" << joined(lines);
    };
    EXPECT_EQ(0, in_fresh_model(body)) << c.fixtureP;
  }
  // A class without a base: the call was lost to the register.
  auto scopes = [] {
    start();
    read_text(fixture_text("../dwarf/cpp_scopes.s"));
    std::vector<std::string> lines = relations();
    EXPECT_TRUE(has(lines, "CVF _Z5applyi _ZN12_GLOBAL__N_16Hidden6scaledEi")) << joined(lines);
    EXPECT_FALSE(has(lines, "CEF _Z5applyi *%rdx"));
  };
  EXPECT_EQ(0, in_fresh_model(scopes));
}
