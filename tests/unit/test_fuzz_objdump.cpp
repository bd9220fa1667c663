// The object-file fuzz target, run here on a few inputs as libFuzzer runs
// it: every file it makes for an input is gone once the input is done, also
// after the reader's fatal end.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../bench/fuzz_objdump.cpp"

namespace {

std::vector<std::string> g_made;

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Every temporary file of the target is noted.
extern "C" int mkstemp(char *templateP) {
  typedef int (*realT)(char *);
  static realT realP = (realT)dlsym(RTLD_NEXT, "mkstemp");
  int fd = realP(templateP);
  if (fd >= 0) g_made.push_back(templateP);
  return fd;
}

TEST(FuzzObjdump, EachInputLeavesNoFile) {
  char pattern[] = "/tmp/test_fuzz_objdump_XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  std::string dir = pattern;
  g_made.clear();
  std::string command = "cd " + dir +
                        " && gcc -m32 -c " QEL_FIXTURES "/qelo/calls32.s -o calls.o && cp calls.o symtab.o" +
                        " && python3 " QEL_FIXTURES "/../e2e/elf_patch.py symtab.o size .symtab 0x7ffffff0";
  ASSERT_EQ(system(command.c_str()), 0) << command;
  const std::string inputs[] = {"", "plain text", contents(dir + "/calls.o"), contents(dir + "/symtab.o")};
  for (const std::string &input : inputs) {
    size_t before = g_made.size();
    LLVMFuzzerTestOneInput((const uint8_t *)input.data(), input.size());
    EXPECT_GT(g_made.size(), before) << "no file for an input of " << input.size() << " bytes";
    for (size_t i = before; i < g_made.size(); ++i) {
      EXPECT_NE(access(g_made[i].c_str(), F_OK), 0) << g_made[i] << " left after " << input.size() << " bytes";
    }
  }
  ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0);
}
