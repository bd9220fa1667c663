// A preloaded exit hook for the benchmarks: at the exit of the process that
// loaded it, it appends that process's own processor time and that of its
// waited-for children (user and system seconds, from getrusage) as one line
// to the file that BENCH_RUSAGE_FILE names. It takes itself out of the
// environment at load, so that the compilers that qel starts never load it
// and their own time stays theirs.
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

pid_t g_loaded_pid;

double seconds(const struct timeval &tv) { return (double)tv.tv_sec + (double)tv.tv_usec / 1e6; }

// A forked child that calls exit is not the process that loaded the hook.
void report() {
  const char *pathP = getenv("BENCH_RUSAGE_FILE");
  if (!pathP || getpid() != g_loaded_pid) return;
  struct rusage self, children;
  if (getrusage(RUSAGE_SELF, &self) || getrusage(RUSAGE_CHILDREN, &children)) return;
  FILE *fileP = fopen(pathP, "a");
  if (!fileP) return;
  fprintf(fileP, "self %.6f %.6f children %.6f %.6f\n", seconds(self.ru_utime), seconds(self.ru_stime),
          seconds(children.ru_utime), seconds(children.ru_stime));
  fclose(fileP);
}

// The C library's unsetenv shifts the entries of the environment array in
// place, so the environment that main is handed loses it too; a shell, which
// brings its own unsetenv, would keep it: the hook is preloaded into qel only.
__attribute__((constructor)) void load() {
  unsetenv("LD_PRELOAD");
  g_loaded_pid = getpid();
  atexit(report);
}

}  // namespace
