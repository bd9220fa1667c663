// Fuzz target over the assembler reader: each input is read as one assembler
// file of one source, through the comment scan, the statement walk, pass 1
// and the DWARF load. Seed it with the .s files of tests/fixtures/asm.
#include "qel.h"
#include "qel_asm.h"
#include "source.h"

#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static char programP[] = "fuzz_asm";
  static char *argv[] = {programP, NULL};
  get_environment(argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dataP, size_t size) {
  static char pathP[] = "/fuzz/input.c";
  // One source for every input, so that names met again find their facts.
  static Csource *sourceP = new Csource(pathP, NULL);
  int fd = memfd_create("fuzz_asm", 0);
  if (fd < 0) return 0;
  if (write(fd, dataP, size) == (ssize_t)size && lseek(fd, 0, SEEK_SET) == 0) read_asm(fd, sourceP);
  close(fd);
  return 0;
}
