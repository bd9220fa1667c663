// The source scanner outside qel, for bench_vur.sh and compare_vur.py:
//   bench_vur report WORD...  runs vur on the words (options and the source)
//                             and prints its report lines, one a line;
//   bench_vur scan FILE       scans FILE, text that the preprocessor wrote,
//                             and prints the number of report lines.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include "vur/vur.h"
#include "vur/vur_seams.h"

static long g_count;

static void print_line(int, char *lineP) {
  fputs(lineP, stdout);
  putc('\n', stdout);
}

static void count_line(int, char *) { ++g_count; }

int main(int argc, char **argv) {
  if (argc >= 3 && strcmp(argv[1], "report") == 0) {
    return vur(argv + 1, print_line) == -1 ? 2 : 0;
  }
  if (argc == 3 && strcmp(argv[1], "scan") == 0) {
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    vur_parse(argv[2], all.data(), all.size(), count_line);
    printf("%ld report lines\n", g_count);
    return 0;
  }
  fprintf(stderr, "usage: bench_vur report WORD... | bench_vur scan FILE\n");
  return 2;
}
