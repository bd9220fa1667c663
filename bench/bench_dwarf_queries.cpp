// Cost of the DWARF reader's frame questions against its load: loads the
// DWARF of each assembler file named on the command line (default: the
// C++ fixtures), then asks one frame question of every function of the file,
// each function once, as pass 2 does. Prints the load time, the time of the
// questions, the time per function, and the ratio questions/load.
#include "dwarf.h"

#include "../tests/support/asm_input.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>
// string.h declares basename already; libiberty must not declare it again.
#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>

#include <string>
#include <vector>

static double now() {
  struct timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  return at.tv_sec + at.tv_nsec * 1e-9;
}

static void measure(const std::string &path) {
  Casm_input input;
  if (!input.read_file(path) || !input.m_abbrevP || !input.m_infoP) {
    printf("%s: no DWARF\n", path.c_str());
    return;
  }
  std::vector<char *> plains;
  for (const asm_functionT &function : input.m_functions)
    plains.push_back(cplus_demangle(function.name.c_str(), DMGL_PARAMS | DMGL_ANSI | DMGL_GNU_V3));
  double start = now();
  g_dwarf.load(input.labels(), input.m_abbrevP, input.m_infoP, input.m_strP);
  double loaded = now();
  int answered = 0;
  for (size_t i = 0; i < input.m_functions.size(); ++i) {
    Cfunction *keyP = reinterpret_cast<Cfunction *>(&input.m_functions[i]);
    answered += g_dwarf.resolve_names(keyP, const_cast<char *>(input.m_functions[i].name.c_str()), plains[i], 1,
                                      "-20(%rbp)") != NULL;
  }
  double asked = now();
  size_t functions = input.m_functions.size();
  printf(
      "%s: %zu functions (%d answered), load %.1f ms, questions %.2f ms, %.2f us per function, "
      "ratio questions/load %.3f\n",
      path.c_str(), functions, answered, (loaded - start) * 1e3, (asked - loaded) * 1e3,
      functions ? (asked - loaded) * 1e6 / (double)functions : 0.0, (asked - loaded) / (loaded - start));
  for (char *plainP : plains) free(plainP);
}

int main(int argc, char **argv) {
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) measure(argv[i]);
    return 0;
  }
  for (const char *stemP : {"cpp_classes", "cpp_virtual", "cpp_scopes"})
    measure(std::string(QEL_FIXTURES) + "/dwarf/" + stemP + ".s");
  return 0;
}
