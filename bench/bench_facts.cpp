// Scale of the fact model: builds a fact base of n functions, n variables and
// n relations through the real look-ups, as the readers would (definitions,
// references from other sources, static functions of one name in every
// source, parameters of one common name, addresses, repeated uses), resolves
// it and writes it to /dev/null, for n = 10^4, 10^5 and 10^6. Each size runs
// in a fresh child process. Prints the time per entity at each size and its
// ratio against the smallest size, which must stay below 2.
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

// A quarter of the functions are methods of one class per 40 functions.
static void function_name(char *nameP, size_t size, int at) {
  if (at % 4)
    snprintf(nameP, size, "f%d", at);
  else
    snprintf(nameP, size, "_ZN6C%05d1mEi", (at / 40) % 100000);
}

// Builds and writes the fact base; the seconds it took.
static double build(int n) {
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
    if (at % 4 == 0) snprintf(nameA, sizeof nameA, "_ZN6C%05d1mEi", at % 100000);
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
      Cvariable *addressP = Cvariable::locate(functionsPP[other]->m_nameP, FLAG_address | FLAG_no_source, sourceP, fromP);
      ++Cedge::locate(fromP, addressP, 15, NULL)->m_freq;
    }
  }
  Cvariable::resolve(g_show_variables, g_no_function_calls);
  Cfunction::resolve();
  collapse_directories();
  if (!freopen("/dev/null", "w", stdout)) return -1;
  dump_ta();
  fflush(stdout);
  return now() - startAt;
}

int main() {
  g_show_variables = All_variables;
  g_no_function_calls = 0;
  const int sizes[] = {10000, 100000, 1000000};
  double base = 0;
  int status = 0;
  for (int n : sizes) {
    int pipeA[2];
    if (pipe(pipeA)) return 1;
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
      double seconds = build(n);
      if (write(pipeA[1], &seconds, sizeof seconds) != sizeof seconds) _exit(1);
      _exit(0);
    }
    close(pipeA[1]);
    double seconds = -1;
    if (read(pipeA[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
    close(pipeA[0]);
    waitpid(pid, NULL, 0);
    if (seconds < 0) return 1;
    // Each size holds n functions, n variables (and as many parameters) and n relations of each kind.
    double per_entity = seconds * 1e9 / (3.0 * n);
    if (!base) base = per_entity;
    printf("n=%-8d %8.3f s  %8.1f ns per entity  ratio %.2f\n", n, seconds, per_entity, per_entity / base);
    if (per_entity / base >= 2) status = 1;
  }
  return status;
}
