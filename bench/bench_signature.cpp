// Reads one mangled name per line from standard input. With --dump, prints
// for each name whether it parsed, is_function and the three views, tab
// separated, "-" for none. Without it, times the parse of every name against
// libiberty's demangler on the same names and prints both rates and their
// ratio.
#include "signature.h"

#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> read_names() {
  std::vector<std::string> names;
  char *lineP = NULL;
  size_t max = 0;
  ssize_t lth;
  while ((lth = getline(&lineP, &max, stdin)) >= 0) {
    if (lth > 0 && lineP[lth - 1] == '\n') lineP[--lth] = '\0';
    names.emplace_back(lineP, (size_t)lth);
  }
  free(lineP);
  return names;
}

const char *or_none(const char *textP) { return textP ? textP : "-"; }

void dump(const std::vector<std::string> &names) {
  for (const std::string &name : names) {
    const char *nameP = name.c_str();
    bool parsed = g_signature.signature(nameP) != NULL;
    std::string classname = or_none(parsed ? g_signature.get_classname() : NULL);
    std::string key = or_none(parsed ? g_signature.get_template() : NULL);
    std::string function = or_none(parsed ? g_signature.get_function() : NULL);
    int is_function = g_signature.is_function(nameP);
    printf("%s\t%d\t%d\t%s\t%s\t%s\n", nameP, parsed, is_function, classname.c_str(), key.c_str(),
           function.c_str());
  }
}

// Runs one pass over the names until at least half a second has gone, and
// gives names per second.
template <typename F>
double rate(const std::vector<std::string> &names, F parse) {
  using clock = std::chrono::steady_clock;
  size_t done = 0;
  auto start = clock::now();
  double seconds = 0;
  do {
    for (const std::string &name : names) parse(name.c_str());
    done += names.size();
    seconds = std::chrono::duration<double>(clock::now() - start).count();
  } while (seconds < 0.5);
  return (double)done / seconds;
}

size_t g_sink;

void time_both(const std::vector<std::string> &names) {
  size_t parsed = 0;
  for (const std::string &name : names) parsed += g_signature.signature(name.c_str()) != NULL;
  double ours = rate(names, [](const char *nameP) { g_sink += g_signature.signature(nameP) != NULL; });
  double views = rate(names, [](const char *nameP) {
    if (!g_signature.signature(nameP)) return;
    g_sink += g_signature.get_classname() != NULL;
    g_sink += g_signature.get_template() != NULL;
  });
  double theirs = rate(names, [](const char *nameP) {
    char *textP = cplus_demangle(nameP, DMGL_PARAMS | DMGL_ANSI);
    g_sink += textP != NULL;
    free(textP);
  });
  printf("names %zu, parsed %zu (%.1f%%)\n", names.size(), parsed,
         names.empty() ? 0.0 : 100.0 * (double)parsed / (double)names.size());
  printf("signature            %12.0f names/s\n", ours);
  printf("signature+views      %12.0f names/s\n", views);
  printf("cplus_demangle       %12.0f names/s\n", theirs);
  printf("ratio signature/cplus_demangle %.2f, with views %.2f\n", ours / theirs, views / theirs);
}

}  // namespace

int main(int argc, char **argv) {
  bool dumping = argc > 1 && strcmp(argv[1], "--dump") == 0;
  std::vector<std::string> names = read_names();
  if (names.empty() && !dumping) {
    fprintf(stderr, "no names on standard input\n");
    return 1;
  }
  if (dumping)
    dump(names);
  else
    time_both(names);
  return 0;
}
