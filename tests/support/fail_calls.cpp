// Preloaded by the end-to-end tests: makes the call that FAIL_CALL names
// (fork, waitpid or unlink) fail inside qel. Every other process, the
// compilers that qel starts among them, runs its calls as they are.
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool failing(const char *callP) {
  const char *wantedP = getenv("FAIL_CALL");
  return wantedP && strcmp(wantedP, callP) == 0 && strcmp(program_invocation_short_name, "qel") == 0;
}

template <class T>
T next_definition(const char *nameP) {
  return reinterpret_cast<T>(dlsym(RTLD_NEXT, nameP));
}

}  // namespace

extern "C" pid_t fork(void) {
  if (failing("fork")) {
    errno = EAGAIN;
    return -1;
  }
  static auto realP = next_definition<pid_t (*)(void)>("fork");
  return realP();
}

// The child is reaped all the same, so that it is neither left a zombie nor
// still writing into the test's directory after the test.
extern "C" pid_t waitpid(pid_t pid, int *statusP, int options) {
  static auto realP = next_definition<pid_t (*)(pid_t, int *, int)>("waitpid");
  pid_t waited = realP(pid, statusP, options);
  if (waited <= 0 || !failing("waitpid")) return waited;
  errno = ECHILD;
  return -1;
}

extern "C" int unlink(const char *pathP) {
  if (failing("unlink")) {
    errno = EACCES;
    return -1;
  }
  static auto realP = next_definition<int (*)(const char *)>("unlink");
  return realP(pathP);
}
