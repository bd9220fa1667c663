// The guarded allocator and the small helpers.
#include "dwarf_layers.h"
#include "util.h"
#include "xmalloc.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

namespace {

// The program's own setting: messages wait in the buffer until a flush.
void buffer_stderr() {
  static char bufferA[1 << 12];
  setvbuf(stderr, bufferA, _IOFBF, sizeof bufferA);
}

// The heap refuses what the capped address space cannot hold.
void cap_address_space() {
  struct rlimit limit = {(rlim_t)512 << 20, (rlim_t)512 << 20};
  setrlimit(RLIMIT_AS, &limit);
}

char *g_heldP = NULL;
void release_held() { xfree2(&g_heldP); }

}  // namespace

// Checks the allocator through the bytes around a block and the g_memory count, then the helpers
// error_exit, satou and dupstring. The text "xmalloc" directly behind the requested bytes is the
// trailer, so a string comparison at that offset finds it. Tests that damage a block run in a
// child process, which leaves the heap of the test program intact.
TEST(Xmalloc, ReleaseThroughNullVariableDoesNothing) {
  char *p = NULL;
  xfree2(&p);
  EXPECT_EQ(p, nullptr);
}

TEST(Xmalloc, ReleaseClearsVariableSoSecondReleaseDoesNothing) {
  // Only the difference is compared, so blocks held elsewhere don't matter. The count grows by the
  // 10 requested bytes, without header or trailer.
  uint32_t before = g_memory;
  char *p = static_cast<char *>(XMALLOC(10));
  EXPECT_EQ(g_memory, before + 10);
  xfree2(&p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(g_memory, before);
  xfree2(&p);
}

TEST(Xmalloc, ZeroSizeHasTrailerDirectlyAfterHeader) {
  char *p = static_cast<char *>(XMALLOC(0));
  EXPECT_STREQ(p, "xmalloc");
  xfree2(&p);
}

TEST(Xmalloc, ReallocKeepsLeadingBytesAndAcceptsNull) {
  char *p = static_cast<char *>(XREALLOC(NULL, 4));
  memcpy(p, "abcd", 4);
  p = static_cast<char *>(XREALLOC(p, 1000));
  EXPECT_EQ(memcmp(p, "abcd", 4), 0);
  // Shrinking moves the trailer up to the new end, at offset 2.
  p = static_cast<char *>(XREALLOC(p, 2));
  EXPECT_EQ(memcmp(p, "ab", 2), 0);
  EXPECT_STREQ(p + 2, "xmalloc");
  xfree2(&p);
}

TEST(XmallocDeath, OverrunIsCaughtOnReleaseAndRealloc) {
  // The block ends at p[4], so p[5] is the first byte of the trailer.
  EXPECT_DEATH(
      {
        char *p = static_cast<char *>(xmalloc2(5, "unit.cpp", 42));
        p[5] = 'y';
        xfree2(&p);
      },
      "xfree2: trailer corrupt unit.cpp:42");
  // The message names the place of the allocation, not the caller of xrealloc2.
  EXPECT_DEATH(
      {
        char *p = static_cast<char *>(xmalloc2(5, "unit.cpp", 43));
        p[5] = 'y';
        p = static_cast<char *>(xrealloc2(p, 9, "other.cpp", 1));
      },
      "xrealloc2: trailer corrupt unit.cpp:43");
  EXPECT_DEATH(
      {
        char *p = static_cast<char *>(xmalloc2(5, "unit.cpp", 44));
        memset(p - 4, 0, 4);
        xfree2(&p);
      },
      "xfree2: marker corrupt unit.cpp:44");
}

TEST(XmallocDeath, ReallocatedHeaderNamesTheNewCaller) {
  EXPECT_DEATH(
      {
        char *p = static_cast<char *>(xmalloc2(5, "first.cpp", 1));
        p = static_cast<char *>(xrealloc2(p, 3, "second.cpp", 2));
        p[3] = 0;
        xfree2(&p);
      },
      "xfree2: trailer corrupt second.cpp:2");
}

// A block that a failed growth leaves with its owner is released again by
// the exit handlers: it must still be a live block then.
TEST(XmallocDeath, OutOfMemoryLeavesTheOldBlockLive) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's allocator does not return a refusal";
#endif
  struct {
    const char *name;
    void (*grow)();
  } cases[] = {
      {"grow_buffer", [] { g_heldP = static_cast<char *>(grow_buffer(g_heldP, 0xF0000000u)); }},
      {"xrealloc2", [] { g_heldP = static_cast<char *>(XREALLOC(g_heldP, 0xF0000000u)); }},
  };
  for (const auto &c : cases) {
    EXPECT_EXIT(
        {
          buffer_stderr();
          g_heldP = static_cast<char *>(XMALLOC(64));
          atexit(release_held);
          cap_address_space();
          c.grow();
        },
        ::testing::ExitedWithCode(4), "^Out of memory\nExit code 4\n$")
        << c.name;
  }
}

TEST(Util, ErrorExitWritesCodeAndExits) { EXPECT_EXIT(error_exit(3), ::testing::ExitedWithCode(3), "Exit code 3\n"); }

TEST(Util, Satou) {
  struct {
    const char *text;
    bool digits;
    uint32_t value;
    size_t used;
  } cases[] = {
      {"123x", true, 123, 3}, {"0", true, 0, 1},           {"x12", false, 7, 0},         {" 12", false, 7, 0},
      {"-12", false, 7, 0},   {"4294967296", true, 0, 10}, {"4294967297z", true, 1, 10},
  };
  for (const auto &c : cases) {
    // The 7 shows that a text without leading digits leaves the variable untouched. Large values
    // wrap modulo 2^32: 4294967297 gives 1.
    uint32_t value = 7;
    const char *endP = satou(c.text, &value);
    EXPECT_EQ(endP != nullptr, c.digits) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    if (endP) {
      EXPECT_EQ((size_t)(endP - c.text), c.used) << c.text;
    }
  }
}

TEST(Util, DupstringOfEmptyText) {
  char *p = dupstring("");
  EXPECT_EQ(p[0], '\0');
  EXPECT_STREQ(p + 1, "xmalloc");
  xfree2(&p);
}
