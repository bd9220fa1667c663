// Pass 2 of the assembler reader: the uses, calls and register tracking that
// follow the facts of pass 1. It derives its walk from Casm_walk, so that its
// statement numbers are those of pass 1 and of the label table.
#include "qel_asm.h"

void read_asm_pass2(Csource *) {}
