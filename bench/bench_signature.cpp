// Reads one mangled name per line from standard input. With --dump, prints
// for each name whether it parsed, is_function and the three views, tab
// separated, "-" for none. Without it, times the parse of every name against
// libiberty's demangler on the same names and prints the rates (best of five
// rounds each) and their ratio.
#include "signature.h"

#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>

#include <algorithm>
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
    printf("%s\t%d\t%d\t%s\t%s\t%s\n", nameP, parsed, is_function, classname.c_str(), key.c_str(), function.c_str());
  }
}

size_t g_sink;

void parse_only(const char *nameP) { g_sink += g_signature.signature(nameP) != NULL; }

void parse_and_views(const char *nameP) {
  if (!g_signature.signature(nameP)) return;
  g_sink += g_signature.get_classname() != NULL;
  g_sink += g_signature.get_template() != NULL;
}

void demangle(const char *nameP) {
  char *textP = cplus_demangle(nameP, DMGL_PARAMS | DMGL_ANSI);
  g_sink += textP != NULL;
  free(textP);
}

struct contenderT {
  const char *nameP;
  void (*parse)(const char *);
  double best;  // names per second
};

// Passes over the names for a fifth of a second; names per second.
double rate(const std::vector<std::string> &names, void (*parse)(const char *)) {
  using clock = std::chrono::steady_clock;
  size_t done = 0;
  auto start = clock::now();
  double seconds = 0;
  do {
    for (const std::string &name : names) parse(name.c_str());
    done += names.size();
    seconds = std::chrono::duration<double>(clock::now() - start).count();
  } while (seconds < 0.2);
  return (double)done / seconds;
}

// The contenders take turns, and each keeps its best round, so that a busy
// machine slows all of them alike.
void time_all(const std::vector<std::string> &names) {
  size_t parsed = 0;
  for (const std::string &name : names) parsed += g_signature.signature(name.c_str()) != NULL;
  contenderT contenders[] = {
      {"signature", parse_only, 0},
      {"signature+views", parse_and_views, 0},
      {"cplus_demangle", demangle, 0},
  };
  for (int round = 0; round < 5; ++round)
    for (contenderT &c : contenders) c.best = std::max(c.best, rate(names, c.parse));
  printf("names %zu, parsed %zu (%.1f%%)\n", names.size(), parsed,
         names.empty() ? 0.0 : 100.0 * (double)parsed / (double)names.size());
  for (const contenderT &c : contenders) printf("%-20s %12.0f names/s\n", c.nameP, c.best);
  double theirs = contenders[2].best;
  printf("ratio signature/cplus_demangle %.2f, with views %.2f\n", contenders[0].best / theirs,
         contenders[1].best / theirs);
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
    time_all(names);
  return 0;
}
