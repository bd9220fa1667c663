// Fuzz target of the DWARF reader: the input is assembler text. A test
// stand-in for pass 1 finds the sections and the labels; the reader loads
// them and answers frame and vtable questions about a few function names.
#include "dwarf.h"

#include "../tests/support/pass1_standin.h"

#include <stddef.h>
#include <stdint.h>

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
  static Cpass1_standin standin;
  standin.set_text(std::string(reinterpret_cast<const char *>(dataP), size));
  g_dwarf.load(standin.labels(), standin.m_abbrevP, standin.m_infoP, standin.m_strP);
  // Distinct keys of the location cache; the reader never reads through them.
  alignas(16) static char keys[sizeof(questions) / sizeof(questions[0])][16];
  int key = 0;
  for (const questionT &question : questions) {
    Cfunction *functionP = reinterpret_cast<Cfunction *>(keys[key++]);
    for (const char *operandP : operands) {
      locationT *locationP = g_dwarf.resolve_names(functionP, const_cast<char *>(question.linkageP),
                                                   const_cast<char *>(question.plainP), 10, operandP);
      for (unsigned offset = 0; locationP && offset < 40; offset += 4)
        g_dwarf.resolve_vfunction(locationP, offset);
    }
  }
  for (urefT offset = 0; g_dwarf.m_nodeP && offset < 64; ++offset) g_dwarf.find_node(offset, NULL);
  return 0;
}
