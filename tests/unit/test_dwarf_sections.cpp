// The section loaders of the DWARF reader: string table, abbreviations, the
// unit header and the entry tree, the trace, and every text they refuse.
#include "dwarf.h"

#include "../support/dwarf_builder.h"
#include "../support/asm_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Each test feeds assembler text to the global reader g_dwarf, then checks the resulting tree, the
// string offsets or the message on standard error. The reader outlives a test, so a tree or
// setting left by one load is still there at the next; some tests build on that deliberately.
struct Csection_test : ::testing::Test {
  Casm_input m_input;

  // Loads the text; the captured standard error is returned.
  std::string load(const std::string &text) {
    // set_text has to run first, because the labels and the three section pointers passed on are
    // taken from m_input. Capture starts after it, so the returned text holds only what the reader
    // wrote.
    m_input.set_text(text);
    testing::internal::CaptureStderr();
    g_dwarf.load(m_input.labels(), m_input.m_abbrevP, m_input.m_infoP, m_input.m_strP);
    return testing::internal::GetCapturedStderr();
  }
  // Runs after a failed ASSERT too, so a test that turns the trace on can't spill trace output
  // into the next test's expected empty result.
  void TearDown() override { g_debug_dwarf = 0; }
};

// A unit with a producer in the string table, a name, a subprogram with a
// flag and a parameter at frame offset -20.
std::string good_text(Cdwarf_builder *builderP = nullptr) {
  Cdwarf_builder local;
  // A caller passes its own builder when it needs the entry offsets in m_dies afterwards: index 0
  // is the unit, 1 the subprogram, 2 the parameter.
  Cdwarf_builder &b = builderP ? *builderP : local;
  b.strp(0, DW_AT_producer, "GNU C");
  b.string(0, DW_AT_name, "a.c");
  // The builder calls return the entry's index, so adding an entry and giving it attributes can be
  // nested, and mainP can serve as the parent of the parameter below.
  int mainP = b.string(b.add(0, DW_TAG_subprogram), DW_AT_name, "main");
  b.data(mainP, DW_AT_external, DW_FORM_flag, 1);
  b.fbreg(b.strp(b.add(mainP, DW_TAG_formal_parameter), DW_AT_name, "argc"), -20);
  return b.text();
}

// Changes the first match only, so a pattern must carry enough context to hit the intended line. A
// missing pattern fails the test but still returns the text unchanged; ASSERT_NE can't be used
// here because it needs a function returning void.
std::string replace(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(Csection_test, LoadsAUnit) {
  Cdwarf_builder b;
  EXPECT_EQ(load(good_text(&b)), "");
  dwarf_nodeT *rootP = g_dwarf.m_nodeP;
  ASSERT_NE(rootP, nullptr);
  EXPECT_EQ(rootP->tag, DW_TAG_compile_unit);
  // Entry offsets count from the start of the unit: 4 bytes of length, 2 of version, 4 of
  // abbreviation offset and 1 of address size put the root at 11.
  EXPECT_EQ(rootP->offset, 11u);
  EXPECT_EQ(rootP->next_siblingP, nullptr);
  EXPECT_EQ(g_dwarf.m_header.version, 3);
  EXPECT_EQ(g_dwarf.m_header.address_size, 8);
  ASSERT_EQ(rootP->attributes, 2);
  EXPECT_STREQ(g_dwarf.get_attribute_string(&rootP->attributesP[0]), "GNU C");
  EXPECT_STREQ(g_dwarf.get_attribute_string(&rootP->attributesP[1]), "a.c");
  dwarf_nodeT *mainP = rootP->first_childP;
  ASSERT_NE(mainP, nullptr);
  EXPECT_EQ(mainP->offset, b.m_dies[1].offset);
  EXPECT_EQ(mainP->next_siblingP, nullptr);
  dwarf_nodeT *argcP = mainP->first_childP;
  ASSERT_NE(argcP, nullptr);
  EXPECT_EQ(argcP->first_childP, nullptr);
  EXPECT_STREQ(g_dwarf.get_attribute_string(&argcP->attributesP[0]), "argc");
  // The label of each string now holds the string's offset.
  EXPECT_EQ(g_dwarf.m_strings_lth, 11u);
  // Labels 2 and 3 belong to the two table strings. "GNU C" and its terminator fill bytes 0 to 5,
  // so "argc" starts at 6, and its 5 bytes bring the table to 11.
  EXPECT_EQ(m_input.m_labels[2].lineno, 0);
  EXPECT_EQ(m_input.m_labels[3].lineno, 6);
}

// A string table handed on after the first string's label still gives that
// label offset 0.
TEST_F(Csection_test, StringTableAfterItsFirstLabel) {
  m_input.set_text(good_text());
  char *afterP = strstr(m_input.m_strP, ".LASF0:\n");
  ASSERT_NE(afterP, nullptr);
  // A wrong value planted beforehand: the producer is found through this label, so the test passes
  // only if the load itself sets the offset to 0.
  m_input.m_labels[2].lineno = 99;
  // The 8 skips the characters of ".LASF0:" and its newline, so the table begins directly at the
  // first string line.
  g_dwarf.load(m_input.labels(), m_input.m_abbrevP, m_input.m_infoP, afterP + 8);
  ASSERT_NE(g_dwarf.m_nodeP, nullptr);
  EXPECT_STREQ(g_dwarf.get_attribute_string(&g_dwarf.m_nodeP->attributesP[0]), "GNU C");
  EXPECT_EQ(m_input.m_labels[3].lineno, 6);
}

TEST_F(Csection_test, Trace) {
  Cdwarf_builder b;
  std::string text = good_text(&b);
  g_debug_dwarf = 1;
  std::string trace = load(text);
  // One line per entry, with its offset, tag and attributes, indented two more spaces per level.
  // The offsets of the inner entries come from the builder, as they depend on the size of
  // everything before them.
  std::string expected =
      "11: compile_unit (producer\t strp 0\"GNU C\") (name string \"a.c\")\n  " + std::to_string(b.m_dies[1].offset) +
      ": subprogram (name string \"main\") (external flag yes)\n    " + std::to_string(b.m_dies[2].offset) +
      ": formal_parameter (name strp 6\"argc\") (location block1  [fbreg sdata -20])\n";
  EXPECT_EQ(trace, expected);
}

TEST_F(Csection_test, NoStringSection) {
  std::string text = good_text();
  text = text.substr(0, text.find(" .section .debug_str"));
  m_input.set_text(text);
  g_debug_dwarf = 1;
  testing::internal::CaptureStderr();
  // Calls the reader directly because the fixture's load would pass m_strP. Without a table the
  // tree is still built, and only the lookup of a strp attribute gives null.
  g_dwarf.load(m_input.labels(), m_input.m_abbrevP, m_input.m_infoP, NULL);
  std::string trace = testing::internal::GetCapturedStderr();
  ASSERT_NE(g_dwarf.m_nodeP, nullptr);
  EXPECT_EQ(g_dwarf.get_attribute_string(&g_dwarf.m_nodeP->attributesP[0]), nullptr);
  // Compares the trace up to the first closing parenthesis, which is the producer. If there were
  // none, npos + 1 wraps to 0 and the empty result fails the comparison.
  EXPECT_EQ(trace.substr(0, trace.find(')') + 1), "11: compile_unit (producer\t strp 4294906129NULL)");
}

TEST_F(Csection_test, LongUnitLengthAndStringPieces) {
  Cdwarf_builder b;
  std::string text = good_text(&b);
  // The value 0xffffffff announces an 8-byte length, and the old length becomes the operand of the
  // .quad. The header grows by 8 bytes, which moves the root from 11 to 19.
  text = replace(text, ".Ldebug_info0:\n .long ", ".Ldebug_info0:\n .long 0xffffffff\n .quad ");
  // The three pieces join to the same 6 bytes as before, with one terminator from the final
  // .string, so "argc" must still be found at offset 6.
  text = replace(text, " .string \"GNU C\"\n", " .ascii \"GN\"\n .ascii \"U \"\n .string \"C\"\n");
  EXPECT_EQ(load(text), "");
  ASSERT_NE(g_dwarf.m_nodeP, nullptr);
  EXPECT_EQ(g_dwarf.m_nodeP->offset, 19u);
  EXPECT_STREQ(g_dwarf.get_attribute_string(&g_dwarf.m_nodeP->attributesP[0]), "GNU C");
  dwarf_nodeT *argcP = g_dwarf.m_nodeP->first_childP->first_childP;
  EXPECT_STREQ(g_dwarf.get_attribute_string(&argcP->attributesP[0]), "argc");
}

// Escaped entries under their labels decode to their bytes (a UTF-8 name as
// GCC's octal escapes), and the directives that GCC writes among and after
// the strings are passed over, however they begin.
TEST_F(Csection_test, StringTableEntriesAndDirectives) {
  Cdwarf_builder b;
  b.strp(0, DW_AT_producer, "GNU C");
  // After C++ unescaping, the assembler text holds a backslash before each quote. The reader must
  // drop those backslashes and not take an escaped quote for the end of the string.
  b.strp(0, DW_AT_name, "a \\\"quoted\\\" name");
  b.strp(0, DW_AT_comp_dir, "/back\\\\slash");
  int functionP = b.strp(b.add(0, DW_TAG_subprogram), DW_AT_name, "count_the_caf\\303\\251");
  b.fbreg(b.strp(b.add(functionP, DW_TAG_formal_parameter), DW_AT_name, "z\\303\\244hler"), -20);
  const char *directives =
      " .internal internal_counter\n .protected protected_total\n .hidden hidden_value\n"
      " .weak weak_hook\n .set alias_of_work,real_work\n .size table, 4\n"
      " .symver old_work, real_work@VERS_1\n .globl g\n";
  std::string text = b.text();
  // The directives go between the second and third strings here and after the last one below, so
  // they must neither add bytes to the table nor end it early.
  text = replace(text, ".LASF2:\n", std::string(directives) + ".LASF2:\n");
  text = replace(text, " .ident", std::string(directives) + " .ident");
  EXPECT_EQ(load(text), "");
  ASSERT_NE(g_dwarf.m_nodeP, nullptr);
  dwarf_nodeT *rootP = g_dwarf.m_nodeP;
  const char *const expected[] = {"GNU C", "a \"quoted\" name", "/back\\slash"};
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(g_dwarf.get_attribute_string(&rootP->attributesP[i]), expected[i]);
  dwarf_nodeT *countP = rootP->first_childP;
  EXPECT_STREQ(g_dwarf.get_attribute_string(&countP->attributesP[0]), "count_the_caf\xc3\xa9");
  EXPECT_STREQ(g_dwarf.get_attribute_string(&countP->first_childP->attributesP[0]), "z\xc3\xa4hler");
  // Each label holds the offset of its decoded string.
  const unsigned offsets[] = {0, 6, 22, 34, 50};
  // Decoded sizes with terminators are 6, 16, 12, 16 and 8 bytes, which gives the starts 0, 6, 22,
  // 34, 50 and the total 58. Each octal pair counts as two bytes; counting the undecoded escapes
  // would shift every later offset.
  for (int i = 0; i < 5; ++i) {
    std::string label = ".LASF" + std::to_string(i);
    // The label text is compared by its stored length, and entries without a text are skipped.
    auto it = std::find_if(m_input.m_labels.begin(), m_input.m_labels.end(), [&](const labelT &l) {
      return l.labelP && label.compare(0, std::string::npos, l.labelP, l.label_lth) == 0;
    });
    ASSERT_NE(it, m_input.m_labels.end()) << label;
    EXPECT_EQ((unsigned)it->lineno, offsets[i]) << label;
  }
  EXPECT_EQ(g_dwarf.m_strings_lth, 58u);
}

TEST_F(Csection_test, RefusedTexts) {
  const std::string good = good_text();
  // sectionP is the section the message must name, which isn't always the one edited: a bad form
  // or root tag is changed in the abbreviations but reported for .debug_info, where an entry uses
  // it.
  struct caseT {
    const char *nameP;
    std::string text;
    const char *sectionP;
  };
  // Anchors an edit at the first abbreviation, since the line for code 1 also occurs as the root
  // entry's code. The duplicate case inserts a complete abbreviation with code 1 ahead of the
  // original one, which then becomes the second definition.
  const std::string abbrev = ".Ldebug_abbrev0:\n";
  // clang-format off
  const caseT cases[] = {
      {"version 4", replace(good, " .value 0x3", " .value 0x4"), ".debug_info"},
      {"version 1", replace(good, " .value 0x3", " .value 0x1"), ".debug_info"},
      {"address size 2", replace(good, " .long .Ldebug_abbrev0\n .byte 0x8", " .long .Ldebug_abbrev0\n .byte 0x2"), ".debug_info"},
      {"abbrev offset as quad", replace(good, " .long .Ldebug_abbrev0", " .quad .Ldebug_abbrev0"), ".debug_info"},
      {"code defined twice", replace(good, abbrev + " .uleb128 0x1\n", abbrev + " .uleb128 0x1\n .uleb128 0x11\n .byte 0\n .byte 0\n .byte 0\n .uleb128 0x1\n"), ".debug_abbrev"},
      {"children flag 2", replace(good, " .uleb128 0x11\n .byte 0x1\n", " .uleb128 0x11\n .byte 0x2\n"), ".debug_abbrev"},
      {"abbreviations run out", good.substr(0, good.find(" .byte 0\n .section .debug_str")), ".debug_abbrev"},
      {"code far above the count", replace(good, abbrev + " .uleb128 0x1\n", abbrev + " .uleb128 0xffffffff\n .uleb128 0x11\n .byte 0\n .byte 0\n .byte 0\n .uleb128 0x1\n"), ".debug_abbrev"},
      {"code above the table", replace(good, " .uleb128 0x2\n .string \"main\"", " .uleb128 0x9\n .string \"main\""), ".debug_info"},
      {"flag value 2", replace(good, " .string \"main\"\n .byte 0x1\n", " .string \"main\"\n .byte 0x2\n"), ".debug_info"},
      {"form 0x02", replace(good, " .uleb128 0x3f\n .uleb128 0xc\n", " .uleb128 0x3f\n .uleb128 0x2\n"), ".debug_info"},
      {"form 0x17", replace(good, " .uleb128 0x3f\n .uleb128 0xc\n", " .uleb128 0x3f\n .uleb128 0x17\n"), ".debug_info"},
      {"null root", replace(good, " .byte 0x8\n .uleb128 0x1\n", " .byte 0x8\n .byte 0\n"), ".debug_info"},
      {"root not a unit", replace(good, abbrev + " .uleb128 0x1\n .uleb128 0x11\n", abbrev + " .uleb128 0x1\n .uleb128 0x2e\n"), ".debug_info"},
      {"trailing blank", replace(good, " .string \"main\"\n", " .string \"main\" \n"), ".debug_info"},
      {"label line in the unit", replace(good, " .string \"main\"\n", " .string \"main\"\n.Lx:\n"), ".debug_info"},
      {"line not in the label table", replace(good, ".LASF1:\n", "LASF1 x\n"), ".debug_str"},
      {"string table without end", good.substr(0, good.find(" .ident")), ".debug_str"},
      {"pieces without their string line", replace(good, ".LASF1:\n", " .ascii \"GN\"\n.LASF1:\n"), ".debug_str"},
      {"text that is no line of strings", replace(good, ".LASF1:\n", "x = 1\n.LASF1:\n"), ".debug_str"},
  };
  // clang-format on
  for (const caseT &c : cases) {
    // A good load before each case gives the refused one a tree to discard, so the null checks
    // below prove that a failure clears the old result.
    ASSERT_EQ(load(good), "") << c.nameP;
    ASSERT_NE(g_dwarf.m_nodeP, nullptr) << c.nameP;
    g_dwarf.m_assemblerP = "/build/a.s";
    std::string message = load(c.text);
    // Reset at once because the reader is global and the pointer would carry over to later loads.
    g_dwarf.m_assemblerP = NULL;
    EXPECT_EQ(g_dwarf.m_nodeP, nullptr) << c.nameP;
    EXPECT_EQ(g_dwarf.m_nodes_lth, 0u) << c.nameP;
    EXPECT_EQ(message, std::string("** Dwarf section ") + c.sectionP + " not read, no DWARF in /build/a.s\n")
        << c.nameP;
  }
}

TEST_F(Csection_test, SparseCodesNullFirstChildAndSecondUnit) {
  // The root takes 3 bytes from 11, the stray null sits at 14, and each leaf takes 5 bytes, one
  // for the code and four for the address. That puts the leaves at 15 and 20.
  const std::string text =
      " .section .debug_info\n"
      " .long 0x20\n .value 0x2\n .long 0\n .byte 0x4\n"
      " .uleb128 0x1\n .string \"u\"\n"       // 11: the unit, children
      " .byte 0\n"                            // a null before the first child is passed over
      " .uleb128 0x3\n .long 0x5\n"           // 15: a leaf
      " .uleb128 0x3\n .long 0x6\n"           // 20: a leaf
      " .byte 0\n"                            // ends the unit's children
      " .uleb128 0x1\n .string \"second\"\n"  // a second unit is not read
      " .section .debug_abbrev\n"
      " .uleb128 0x1\n .uleb128 0x11\n .byte 0x1\n .uleb128 0x3\n .uleb128 0x8\n .byte 0\n .byte 0\n"
      " .uleb128 0x3\n .uleb128 0x24\n .byte 0\n .uleb128 0x11\n .uleb128 0x1\n .byte 0\n .byte 0\n"
      " .byte 0\n";
  EXPECT_EQ(load(text), "");
  ASSERT_NE(g_dwarf.m_nodeP, nullptr);
  // This is the highest code, not the number of abbreviations: only 1 and 3 are defined, and the
  // unused slot 2 is marked with DW_TAG_null.
  EXPECT_EQ(g_dwarf.m_abbrev_max, 3u);
  EXPECT_EQ(g_dwarf.m_abbrevP[2].tag, DW_TAG_null);
  dwarf_nodeT *firstP = g_dwarf.m_nodeP->first_childP;
  ASSERT_NE(firstP, nullptr);
  EXPECT_EQ(firstP->offset, 15u);
  ASSERT_NE(firstP->next_siblingP, nullptr);
  EXPECT_EQ(firstP->next_siblingP->offset, 20u);
  EXPECT_EQ(firstP->next_siblingP->next_siblingP, nullptr);
  // With address size 4 an address reads its low half.
  EXPECT_EQ(g_dwarf.get_uref(&firstP->attributesP[0].value), 5u);
  dw_valueT wide;
  wide.uint64 = 0x1234567800000009ull;
  EXPECT_EQ(g_dwarf.get_uref(&wide), 9u);
  // Code 2 lies within the table but has no definition, so an entry using it must be refused just
  // like a code above the maximum.
  std::string undefined = replace(text, " .uleb128 0x3\n .long 0x5\n", " .uleb128 0x2\n .long 0x5\n");
  load(undefined);
  EXPECT_EQ(g_dwarf.m_nodeP, nullptr);
}

TEST_F(Csection_test, IndirectFormsAndKeptStrings) {
  // The abbreviation gives form 0x16, indirect, so the entry itself supplies the real form, 0x8,
  // ahead of the value.
  const std::string text =
      " .section .debug_info\n"
      " .long 0x20\n .value 0x3\n .long 0\n .byte 0x8\n"
      " .uleb128 0x1\n .uleb128 0x16\n .uleb128 0x8\n .string \"a\\101\\\"b\"\n"
      " .section .debug_abbrev\n"
      " .uleb128 0x1\n .uleb128 0x11\n .byte 0\n .uleb128 0x3\n .uleb128 0x16\n .byte 0\n .byte 0\n"
      " .byte 0\n";
  EXPECT_EQ(load(text), "");
  ASSERT_NE(g_dwarf.m_nodeP, nullptr);
  // The node keeps the form that was resolved, so later lookups needn't know about the
  // indirection.
  EXPECT_EQ(g_dwarf.m_nodeP->attributesP[0].form, DW_FORM_string);
  // A string written inside the entry keeps its escapes as they stand in the text, unlike those of
  // the string table, which are decoded.
  EXPECT_STREQ(g_dwarf.get_attribute_string(&g_dwarf.m_nodeP->attributesP[0]), "a\\101\\\"b");
}

TEST_F(Csection_test, BuffersAreReusedAndGrow) {
  Cdwarf_builder small;
  small.string(0, DW_AT_name, "s");
  Cdwarf_builder large;
  large.string(0, DW_AT_name, "l");
  for (int i = 0; i < 200; ++i) large.string(large.add(0, DW_TAG_variable), DW_AT_name, "v" + std::to_string(i));
  load(large.text());
  ASSERT_NE(g_dwarf.m_nodeP, nullptr);
  unsigned large_size = g_dwarf.m_nodes_lth;
  load(small.text());
  ASSERT_NE(g_dwarf.m_nodeP, nullptr);
  // After a successful load m_nodes_lth is the size of the buffer, not the number of entries in
  // use: a one-entry unit leaves it as the 201-entry unit set it.
  EXPECT_EQ(g_dwarf.m_nodes_lth, large_size);
  EXPECT_EQ(g_dwarf.m_nodeP->first_childP, nullptr);
  // Adds to the same builder, so the unit now has 401 entries and outgrows the kept buffer.
  for (int i = 200; i < 400; ++i) large.string(large.add(0, DW_TAG_variable), DW_AT_name, "v" + std::to_string(i));
  load(large.text());
  ASSERT_NE(g_dwarf.m_nodeP, nullptr);
  EXPECT_GT(g_dwarf.m_nodes_lth, large_size);
}

// Every cut of a real file either loads or fails cleanly.
TEST_F(Csection_test, TruncatedFiles) {
  Casm_input whole;
  ASSERT_TRUE(whole.read_file(std::string(QEL_FIXTURES) + "/dwarf/c_blocks.s"));
  std::string text(whole.m_buffer.data());
  int loaded = 0, failed = 0;
  // Steps of 97 characters let the cuts fall at varying places within lines. The first cut ends
  // just before the .debug_info directive, and if that directive were absent the loop wouldn't run
  // and the failure count below would catch it.
  for (size_t cut = text.find(".section .debug_info"); cut < text.size(); cut += 97) {
    load(text.substr(0, cut));
    (g_dwarf.m_nodeP ? loaded : failed) += 1;
  }
  EXPECT_GT(failed, 10);
  // The whole file must still load after the run of failures, so a refused text leaves nothing
  // behind that blocks the next one.
  load(text);
  EXPECT_NE(g_dwarf.m_nodeP, nullptr);
}

}  // namespace
