// Fuzz target of the DWARF reader: the input is assembler text. The
// assembler reader's comment removal and statement walk find the sections
// and the labels as pass 1 does; the DWARF reader loads them and answers
// declaration, frame and vtable questions about a few function names.
#include "dwarf.h"

#include "../tests/support/asm_input.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

namespace {

struct questionT {
  const char *linkageP;
  const char *plainP;
};

const questionT questions[] = {
    {"main", NULL},
    {"_Z1fi", "f(int)"},
    {"_ZN2ns1C1mEv", "ns::C::m()"},
    {"_ZN12_GLOBAL__N_11fEi", "(anonymous namespace)::f(int)"},
    {"_ZN2ns5inner1kEv", "ns::inner::k()"},
};

const char *const operands[] = {"-20(%rbp)", "-24(%rbp)", "16(%rbp)", "8(%ebp)", "-12(%ebp)"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dataP, size_t size) {
  static Casm_input input;
  input.set_text(std::string(reinterpret_cast<const char *>(dataP), size));
  g_dwarf.load(input.labels(), input.m_abbrevP, input.m_infoP, input.m_strP);
  // Distinct keys of the location cache; the reader never reads through them.
  alignas(16) static char keys[sizeof(questions) / sizeof(questions[0])][16];
  int key = 0;
  for (const questionT &question : questions) {
    g_dwarf.declares_subprogram(question.linkageP, strlen(question.linkageP));
    Cfunction *functionP = reinterpret_cast<Cfunction *>(keys[key++]);
    for (const char *operandP : operands) {
      locationT *locationP = g_dwarf.resolve_names(functionP, const_cast<char *>(question.linkageP),
                                                   const_cast<char *>(question.plainP), 10, operandP);
      for (unsigned offset = 0; locationP && offset < 40; offset += 4) g_dwarf.resolve_vfunction(locationP, offset);
    }
  }
  for (urefT offset = 0; g_dwarf.m_nodeP && offset < 64; ++offset) g_dwarf.find_node(offset, NULL);
  return 0;
}
