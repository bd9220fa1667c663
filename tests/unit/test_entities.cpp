// Directories, archives, sources, collections and files: path look-ups, the
// folding of directory chains, full paths and the records they write. Every
// case runs in a fresh fact model.
#include "archive.h"
#include "collection.h"
#include "directory.h"
#include "fact_test.h"
#include "file.h"
#include "source.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

namespace {

// Builds the identifier that opens an object's record: the kind letter followed by the address as
// %p prints it. The address changes from run to run, so each expected record has to be put
// together from the live object.
std::string id(char letter, const void *objectP) {
  char text[64];
  snprintf(text, sizeof text, "%c%p", letter, objectP);
  return text;
}

// Goes through a 2048-byte buffer, so it suits only paths shorter than that. The test of a cut
// path calls full_path itself with a small buffer.
std::string path_of(const Centity *entityP) {
  char buffer[2048];
  entityP->full_path(buffer, sizeof buffer);
  return buffer;
}

// The constructor is handed writable characters, hence the copy of the literal. That copy is gone
// on return, so later checks of names and paths also rely on the object not pointing into it.
Csource *make_source(const char *pathP, Centity *rootP) {
  std::string path = pathP;
  return new Csource(path.data(), rootP);
}

Carchive *make_archive(const char *pathP) {
  std::string path = pathP;
  return new Carchive(path.data());
}

// Every visible "contain" parent must itself be written.
void expect_parents_visible() {
  // Walks the global lists, so it covers every source and directory of the case, not just those
  // the test names. A hidden directory is skipped as a child, because only a visible one needs a
  // visible parent.
  for (Csource *sourceP = Csource::g_headP; sourceP; sourceP = sourceP->m_nextP)
    if (sourceP->m_parentP) {
      EXPECT_FALSE(sourceP->m_parentP->m_flags & FLAG_hidden) << sourceP->m_nameP;
    }
  for (Cdirectory *dirP = Cdirectory::g_headP; dirP; dirP = dirP->m_nextP)
    if (!(dirP->m_flags & FLAG_hidden) && dirP->m_parentP) {
      EXPECT_FALSE(dirP->m_parentP->m_flags & FLAG_hidden) << dirP->m_nameP;
    }
}

}  // namespace

// Paths of the file system itself (no root): the top directory holds the one
// chain alone.
FACT_TEST(Directory, AbsoluteChainFoldsIntoOneDirectory) {
  // A bare file name has no directory part: the result is null and the directory count stays as it
  // was.
  char bare[] = "a.c";
  uint32_t before = Cdirectory::g_cnt;
  EXPECT_EQ(Cdirectory::locate(bare, NULL), nullptr);
  EXPECT_EQ(Cdirectory::g_cnt, before);
  char top[] = "/a.c";
  Centity *firstP = Cdirectory::locate(top, NULL);
  ASSERT_NE(firstP, nullptr);
  // The directory of "/a.c" is the top one, and its name is the empty string, not "/".
  EXPECT_STREQ(firstP->m_nameP, "");
  // The caller's buffer must read the same after the look-up. The second call on the same text
  // then has to find the first directory, so the count has risen by one in total.
  EXPECT_STREQ(top, "/a.c");
  EXPECT_EQ(Cdirectory::locate(top, NULL), firstP);
  EXPECT_EQ(Cdirectory::g_cnt, before + 1);

  Csource *sourceP = make_source("/home/user/src/a.c", NULL);
  EXPECT_EQ(path_of(sourceP), "/home/user/src/a.c");
  collapse_directories();
  // The parent is read only after the fold. The chain "", "home", "user", "src" is now one
  // directory named "/home/user/src" with no parent, and the top directory found earlier is
  // hidden.
  Cdirectory *dirP = static_cast<Cdirectory *>(sourceP->m_parentP);
  EXPECT_STREQ(dirP->m_nameP, "/home/user/src");
  EXPECT_EQ(dirP->m_parentP, nullptr);
  EXPECT_FALSE(dirP->m_flags & FLAG_hidden);
  EXPECT_TRUE(firstP->m_flags & FLAG_hidden);
  // Folding changes which objects carry the path, never the path itself: this is the same text as
  // before the fold.
  EXPECT_EQ(path_of(sourceP), "/home/user/src/a.c");
  expect_parents_visible();
}

// A look-up must match the whole chain of directories up to the root, including a leading slash,
// and leaves out the root's own name. So "/p/x/a.c" is found, while "p/x/a.c", "x/a.c" and "a.c"
// are not.
FACT_TEST(Source, LookupSpellsTheDirectoryChain) {
  Carchive *rootP = make_archive("lookup.a");
  Csource *xP = make_source("/p/x/a.c", rootP);
  Csource *yP = make_source("/p/y/a.c", rootP);
  // Both chains share one "p" directory; only "x" and "y" differ.
  EXPECT_EQ(xP->m_parentP->m_parentP, yP->m_parentP->m_parentP);
  Csource *relativeP = make_source("q/b.c", rootP);
  Csource *bareP = make_source("c.c", rootP);
  // Constructing a source twice with one path gives two objects. The table below expects the
  // look-up of "q/b.c" to return the first of them.
  Csource *secondP = make_source("q/b.c", rootP);
  EXPECT_NE(secondP, relativeP);
  struct {
    const char *path;
    Csource *expected;
  } cases[] = {
      {"/p/x/a.c", xP}, {"/p/y/a.c", yP},     {"/p/z/a.c", nullptr}, {"x/a.c", nullptr}, {"p/x/a.c", nullptr},
      {"a.c", nullptr}, {"q/b.c", relativeP}, {"/q/b.c", nullptr},   {"b.c", nullptr},   {"c.c", bareP},
  };
  for (const auto &c : cases) EXPECT_EQ(Csource::lookup(c.path), c.expected) << c.path;
  // Unlike the constructor, locate reuses a source that exists and leaves the caller's text
  // intact. For the unknown "/p/w/a.c" it makes exactly one new source, which lookup then finds.
  std::string path = "/p/x/a.c";
  EXPECT_EQ(Csource::locate(path.data(), rootP), xP);
  EXPECT_EQ(path, "/p/x/a.c");
  uint32_t before = Csource::g_cnt;
  path = "/p/w/a.c";
  Csource *newP = Csource::locate(path.data(), rootP);
  EXPECT_EQ(Csource::g_cnt, before + 1);
  EXPECT_EQ(Csource::lookup("/p/w/a.c"), newP);
}

// The directory of the archive is no part of a member's look-up path: "member_only.c" is found by
// its own name, but not as "/lib/member_only.c".
FACT_TEST(Source, SameNameUnderDirectoryAndRootDiffer) {
  Csource *memberP = make_source("member_only.c", make_archive("/lib/members.a"));
  EXPECT_EQ(Csource::lookup("member_only.c"), memberP);
  EXPECT_EQ(Csource::lookup("/lib/member_only.c"), nullptr);
}

// A chain with a single child at each step folds into one directory, and "." steps vanish from the
// name: "m/." becomes "m" and "./b" becomes "b". A directory with two child directories, here "t",
// stays on its own.
FACT_TEST(Directory, FoldingRulesUnderARoot) {
  Carchive *rootP = make_archive("fold.a");
  Csource *chainP = make_source("home/user/src/a.c", rootP);
  Csource *dotChildP = make_source("m/./x.c", rootP);
  Csource *dotParentP = make_source("./b/y.c", rootP);
  Csource *leftP = make_source("t/u/l.c", rootP);
  Csource *rightP = make_source("t/v/r.c", rootP);
  collapse_directories();
  struct {
    Csource *source;
    const char *name;
    // Null means that the parent is not compared in the loop; the shared parent "t" is checked
    // after it.
    Centity *parent;
  } cases[] = {
      {chainP, "home/user/src", rootP}, {dotChildP, "m", rootP}, {dotParentP, "b", rootP}, {leftP, "u", nullptr},
      {rightP, "v", nullptr},
  };
  for (const auto &c : cases) {
    Centity *dirP = c.source->m_parentP;
    EXPECT_STREQ(dirP->m_nameP, c.name) << c.source->m_nameP;
    if (c.parent) {
      EXPECT_EQ(dirP->m_parentP, c.parent) << c.source->m_nameP;
    }
  }
  Centity *tP = leftP->m_parentP->m_parentP;
  EXPECT_STREQ(tP->m_nameP, "t");
  EXPECT_EQ(tP, rightP->m_parentP->m_parentP);
  EXPECT_FALSE(tP->m_flags & FLAG_hidden);
  EXPECT_EQ(tP->m_parentP, rootP);
  // No separator stands between the archive's name and a relative member path, hence "fold.a"
  // directly followed by "home".
  EXPECT_EQ(path_of(chainP), "fold.ahome/user/src/a.c");
  expect_parents_visible();
}

// A directory that holds a source stays visible even with one child directory.
FACT_TEST(Directory, FoldNeverHidesADirectoryThatHoldsFiles) {
  // "/q" holds shallow.c and so must not merge into "r", although "r" is its only child directory.
  // The empty top directory above it holds no file and does fold, which gives the name "/q".
  Carchive *rootP = make_archive("holds.a");
  Csource *deepP = make_source("/q/r/deep.c", rootP);
  Csource *shallowP = make_source("/q/shallow.c", rootP);
  Carchive *archiveP = make_archive("/n/o/inner.a");
  collapse_directories();
  EXPECT_STREQ(deepP->m_parentP->m_nameP, "r");
  EXPECT_EQ(deepP->m_parentP->m_parentP, shallowP->m_parentP);
  EXPECT_STREQ(shallowP->m_parentP->m_nameP, "/q");
  EXPECT_EQ(shallowP->m_parentP->m_parentP, rootP);
  EXPECT_FALSE(archiveP->m_parentP->m_flags & FLAG_hidden);
  expect_parents_visible();
}

// Files are keyed by source and number together. With two files under the same key the later one
// wins, and an unused number or another source gives null.
FACT_TEST(File, LocateFindsTheNewestOfOneSourceAndNumber) {
  Csource *sourceP = make_source("files.c", NULL);
  Csource *otherP = make_source("other_files.c", NULL);
  Cfile *oldP = new Cfile(sourceP, 1, "old.h");
  Cfile *newP = new Cfile(sourceP, 1, "new.h");
  Cfile *twoP = new Cfile(sourceP, 2, "two.h");
  EXPECT_EQ(Cfile::locate(sourceP, 1), newP);
  EXPECT_NE(Cfile::locate(sourceP, 1), oldP);
  EXPECT_EQ(Cfile::locate(sourceP, 2), twoP);
  EXPECT_EQ(Cfile::locate(sourceP, 3), nullptr);
  EXPECT_EQ(Cfile::locate(otherP, 1), nullptr);
  // The full path of a file entity is that of its source, not its own name "new.h".
  EXPECT_EQ(path_of(newP), "files.c");
}

FACT_TEST(Entity, FullPaths) {
  Carchive *bareP = make_archive("bare.a");
  EXPECT_EQ(path_of(bareP), "bare.a");
  Carchive *archiveP = make_archive("/usr/lib/libz.a");
  EXPECT_EQ(path_of(archiveP), "/usr/lib/libz.a");
  EXPECT_EQ(path_of(make_source("obj/x.o", archiveP)), "/usr/lib/libz.aobj/x.o");
  std::string name = ":library:";
  EXPECT_EQ(path_of(new Ccollection(name.data(), NULL)), ":library:");
}

// A path longer than the buffer is cut, still terminated, and its whole length returned.
FACT_TEST(Entity, FullPathLongerThanTheBuffer) {
  // The path has 1 + 3000 + 7 = 3008 characters and the archive's name 6, so the returned length
  // is 3014. The 16-byte buffer keeps the first 15, "long.a/dddddddd", and the terminator.
  std::string path = "/" + std::string(3000, 'd') + "/long.c";
  Csource *sourceP = new Csource(path.data(), make_archive("long.a"));
  char buffer[16];
  // Filling the buffer first makes sure that the terminator found below was written by full_path.
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(sourceP->full_path(buffer, sizeof buffer), (int)(6 + path.size()));
  EXPECT_EQ(std::string(buffer), ("long.a" + path).substr(0, 15));
}

// The file text depends on the name: an empty name is written as "/", an absolute one as it
// stands, and a relative one with "./" in front. Quotes and backslashes are escaped in both texts.
FACT_TEST(Record, DirectoryLabelsAndFiles) {
  Carchive *rootP = make_archive("records.a");
  struct {
    const char *name;
    const char *record;
  } cases[] = {
      {"", " {label=\"/\" file=\"/\"}\n"},
      {"/home/u", " {label=\"/home/u\" file=\"/home/u\"}\n"},
      {"src/lib", " {label=\"src/lib\" file=\"./src/lib\"}\n"},
      {"say\"hi\\", " {label=\"say\\\"hi\\\\\" file=\"./say\\\"hi\\\\\"}\n"},
  };
  for (const auto &c : cases) {
    Cdirectory *dirP = new Cdirectory(rootP, c.name);
    testing::internal::CaptureStdout();
    dirP->emit_attributes();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), id('D', dirP) + c.record) << c.name;
  }
}

FACT_TEST(Record, SourceArchiveAndCollection) {
  Csource *sourceP = make_source("/r/q\"uote.c", make_archive("rec2.a"));
  // The first word is the working directory, then comes the command. The args list is written only
  // once m_argsPP is set, so the same source is emitted before and after to show both forms.
  char cwd[] = "/w", word0[] = "gcc", word1[] = "-DX=\"a\\b\"";
  char *words[] = {cwd, word0, word1, NULL};
  testing::internal::CaptureStdout();
  sourceP->emit_attributes();
  sourceP->m_argsPP = words;
  sourceP->emit_attributes();
  std::string name = ":globals:";
  Ccollection *collectionP = new Ccollection(name.data(), NULL);
  collectionP->emit_attributes();
  collectionP->emit_instance();
  Carchive *archiveP = make_archive("/l/li\\b.a");
  archiveP->emit_attributes();
  archiveP->emit_instance();
  std::string expected =
      id('S', sourceP) + " {label=\"q\\\"uote.c\" file=\"./q\\\"uote.c\"}\n" + id('S', sourceP) +
      " {label=\"q\\\"uote.c\" file=\"./q\\\"uote.c\" args=(\"/w\", \"gcc\", " + "\"-DX=\\\"a\\\\b\\\"\")}\n" +
      id('B', collectionP) + " {label=\":globals:\" file=\"./:globals:\"}\n$INSTANCE " + id('B', collectionP) + " B\n" +
      id('A', archiveP) + " {label=\"li\\\\b.a\" file=\"./li\\\\b.a\"}\n$INSTANCE " + id('A', archiveP) + " A\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  // A collection reports the type of a source, although its records carry the letter B.
  EXPECT_EQ(collectionP->type(), sourceE);
  EXPECT_EQ(collectionP->m_parentP, nullptr);
}

// The first call takes the object off its not_emitted state, so the second one fails the check.
// The death test runs the failing call in a child process and matches the text it prints.
FACT_TEST(EntityDeath, EmittingTwiceIsAnInternalError) {
  Csource *sourceP = make_source("twice.c", NULL);
  sourceP->add_emitted();
  EXPECT_DEATH(sourceP->add_emitted(), "m_emitted_nextP == not_emitted");
}
