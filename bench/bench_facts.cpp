// Scale of the fact model: builds a fact base of n functions, n variables and
// n relations through the real look-ups, as the readers would (definitions,
// references from other sources, static functions of one name in every
// source, parameters of one common name, addresses, repeated uses), resolves
// it and writes it to /dev/null, for n = 10^4, 10^5 and 10^6. Each size runs
// in a fresh child process. Prints the objects made, the time per object
// (functions, variables, address variables and relations) at each size and
// its ratio against the smallest size, which must stay below 2.
#include "directory.h"
#include "edge.h"
#include "function.h"
#include "qel.h"
#include "qel_ta.h"
#include "source.h"
#include "variable.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now() {
  struct timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  return at.tv_sec + at.tv_nsec * 1e-9;
}

static const int per_source = 50;

// A quarter of the functions are methods, of one class per 40 functions; every
// name is distinct.
static void function_name(char *nameP, size_t size, int at) {
  if (at % 4) {
    snprintf(nameP, size, "f%d", at);
    return;
  }
  char methodA[16];
  int lth = snprintf(methodA, sizeof methodA, "m%d", at);
  snprintf(nameP, size, "_ZN6C%05d%d%sEi", (at / 40) % 100000, lth, methodA);
}

struct resultT {
  double seconds;
  unsigned long objects;
};

// Builds and writes the fact base; the seconds it took and the objects made.
static resultT build(int n) {
  double startAt = now();
  int sources = n / per_source;
  Csource **sourcesPP = new Csource *[sources];
  for (int at = 0; at < sources; ++at) {
    char pathA[64];
    snprintf(pathA, sizeof pathA, "/src/d%d/s%d.c", at % 97, at);
    sourcesPP[at] = new Csource(pathA, NULL);
  }
  Cfunction **functionsPP = new Cfunction *[n];
  char nameA[64];
  // Pass 1: every function and a global variable defined in its source, a
  // static "usage" in every source.
  for (int at = 0; at < n; ++at) {
    Csource *sourceP = sourcesPP[at / per_source];
    function_name(nameA, sizeof nameA, at);
    functionsPP[at] = Cfunction::locate(nameA, 0, sourceP);
    snprintf(nameA, sizeof nameA, "v%d", at);
    Cvariable::locate(nameA, 0, sourceP, NULL);
    if (at % per_source == 0) Cfunction::locate((char *)"usage", FLAG_static, sourceP)->m_flags |= FLAG_static;
  }
  // Pass 2: each function calls another source's function twice, reads a
  // variable of another source, its parameter "this" and calls "usage".
  for (int at = 0; at < n; ++at) {
    Csource *sourceP = sourcesPP[at / per_source];
    Cfunction *fromP = functionsPP[at];
    int other = (int)(((long long)at * 7919 + 13) % n);
    Cfunction *calledP = Cfunction::locate(functionsPP[other]->m_nameP, FLAG_no_source, sourceP);
    for (int use = 0; use < 2; ++use) ++Cedge::locate(fromP, calledP, 10 + use, NULL)->m_freq;
    snprintf(nameA, sizeof nameA, "v%d", other);
    ++Cedge::locate(fromP, Cvariable::locate(nameA, FLAG_no_source, sourceP, fromP), 12, NULL)->m_freq;
    Cvariable *thisP = Cvariable::locate((char *)"this", 0x6, sourceP, fromP);
    ++Cedge::locate(fromP, thisP, 13, NULL)->m_freq;
    ++Cedge::locate(fromP, Cfunction::locate((char *)"usage", FLAG_no_source, sourceP), 14, NULL)->m_freq;
    if (at % 8 == 0) {
      Cvariable *addressP =
          Cvariable::locate(functionsPP[other]->m_nameP, FLAG_address | FLAG_no_source, sourceP, fromP);
      ++Cedge::locate(fromP, addressP, 15, NULL)->m_freq;
    }
  }
  Cvariable::resolve(g_show_variables, g_no_function_calls);
  Cfunction::resolve();
  collapse_directories();
  resultT result = {-1, 0};
  if (!freopen("/dev/null", "w", stdout)) return result;
  dump_ta();
  fflush(stdout);
  result.seconds = now() - startAt;
  result.objects =
      (unsigned long)Cfunction::g_hash_cnt + Cvariable::g_hash_cnt + Cvariable::g_addr_hash_cnt + Cedge::g_hash_cnt;
  return result;
}

// One build of n in a fresh child process.
static resultT run_child(int n) {
  resultT result = {-1, 0};
  int pipeA[2];
  if (pipe(pipeA)) return result;
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    result = build(n);
    if (write(pipeA[1], &result, sizeof result) != sizeof result) _exit(1);
    _exit(0);
  }
  close(pipeA[1]);
  if (read(pipeA[0], &result, sizeof result) != sizeof result) result.seconds = -1;
  close(pipeA[0]);
  waitpid(pid, NULL, 0);
  return result;
}

// Optional argument: the number of rounds (3). The sizes take turns in each
// round, so that a slow spell of the machine does not fall on one size alone,
// and each size keeps its best time.
int main(int argc, char **argv) {
  g_show_variables = All_variables;
  g_no_function_calls = 0;
  int rounds = argc > 1 ? atoi(argv[1]) : 3;
  if (rounds < 1) rounds = 1;
  const int sizes[] = {10000, 100000, 1000000};
  const int count = sizeof sizes / sizeof sizes[0];
  resultT best[count];
  for (int at = 0; at < count; ++at) best[at].seconds = -1;
  for (int round = 0; round < rounds; ++round)
    for (int at = 0; at < count; ++at) {
      resultT result = run_child(sizes[at]);
      if (result.seconds < 0 || !result.objects) return 1;
      if (best[at].seconds < 0 || result.seconds < best[at].seconds) best[at] = result;
    }
  double base = 0;
  int status = 0;
  printf("best of %d rounds\n", rounds);
  for (int at = 0; at < count; ++at) {
    double per_entity = best[at].seconds * 1e9 / (double)best[at].objects;
    if (!base) base = per_entity;
    printf("n=%-8d %9lu objects %8.3f s  %8.1f ns per entity  ratio %.2f\n", sizes[at], best[at].objects,
           best[at].seconds, per_entity, per_entity / base);
    if (per_entity / base >= 2) status = 1;
  }
  return status;
}
