// The program qel.
#include "qel.h"

int main(int argc, char **argv, char **envp) { return qel_main(argc, argv, envp); }
