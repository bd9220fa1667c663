// The assembler text before the facts: comment removal and the ':' count, the
// statement walk and its numbers, labels and their lengths, symbol names and
// the recognition of the DWARF section lines.
#include "label.h"
#include "qel_asm.h"
#include "qel_tables.h"
#include "xmalloc.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Runs the assembler text stage on small tables of input and expected result. Comment and walk
// cases go through load_text into the global file buffer, where remove_comments blanks the
// comments in place before anything reads the text; the walk is then observed through a recording
// subclass. Name, section and label length cases use their own strings and skip that buffer. The
// buffer, the ':' count and the label table are globals that carry over between tests, so each
// case sets what it needs first.
class Tables : public testing::Environment {
 public:
  void SetUp() override { build_qel_tables(); }
};
// Initialised before main, so the tables are built before the first test runs. GoogleTest takes
// ownership of the object; deleting it here would free it twice.
testing::Environment *const g_tables = testing::AddGlobalTestEnvironment(new Tables);

// Puts text into the file buffer as read_asm leaves it before the comment scan.
void load_text(const std::string &text) {
  // Every case replaces the buffer, so pointers into the previous text are invalid after this.
  xfree2(&g_file_memoryP);
  // The size includes the terminating NUL, which the memcpy below copies too: "x;y\n" gives 5.
  g_file_memory_size = (int)text.size() + 1;
  g_file_memoryP = static_cast<char *>(XMALLOC((uint32_t)g_file_memory_size));
  memcpy(g_file_memoryP, text.c_str(), text.size() + 1);
}

struct commentCaseT {
  const char *nameP;
  const char *textP;
  const char *expectedP;
  // Colons outside quotes and comments, not labels: "%fs:40" counts 1 here although the walk
  // reports no label for it.
  int labels_seen;
};

// Blanking keeps the length: "a: # b: c" stays 9 characters, "a:" and 7 blanks. A newline inside a
// block comment is blanked too, which joins the lines.
const commentCaseT comment_cases[] = {
    {"hash comment blanked to line end", "a: # b: c\nd\n", "a:       \nd\n", 1},
    {"tabs become blanks", "\tmovl\t$1, %eax\n", " movl $1, %eax\n", 0},
    {"hash inside double quotes kept", " .string \"a#b:\"\n", " .string \"a#b:\"\n", 0},
    {"colon inside single quotes not counted", "'a:' b:\n", "'a:' b:\n", 1},
    {"escaped quote stays inside the string", " .ascii \"a\\\"b:\" c:\n", " .ascii \"a\\\"b:\" c:\n", 1},
    {"block comment with newline blanked", "/* a\nb */x:\n", "         x:\n", 1},
    {"colon in block comment not counted", "a /* b: */ c\n", "a          c\n", 0},
    {"unterminated block comment", "a: /* never\nends:\n", "a:               \n", 1},
    {"segment prefix colon counted", " movq %fs:40, %rax\n", " movq %fs:40, %rax\n", 1},
    {"quote never closes", "x \"a:#\n", "x \"a:#\n", 0},
};

TEST(AsmComments, Table) {
  for (const commentCaseT &c : comment_cases) {
    load_text(c.textP);
    remove_comments();
    EXPECT_STREQ(g_file_memoryP, c.expectedP) << c.nameP;
    EXPECT_EQ(g_labels_seen, c.labels_seen) << c.nameP;
    // Only a lower bound, because the table keeps its size when a later text has fewer colons.
    EXPECT_GE(g_labels, g_labels_seen) << c.nameP;
  }
}

// Records the walk's calls as "L<number>:<text>", "S<number>:<text>" and
// "E<number>", the texts up to the line end.
class Crecorder : public Casm_walk {
 public:
  std::vector<std::string> m_events;
  // Without endP the text runs to the newline, or to the NUL if none is left. A semicolon does not
  // cut it, hence "S1:x;y" followed by "S2:y".
  static std::string rest(const char *P, const char *endP = NULL) {
    if (!endP) endP = strchr(P, '\n');
    return std::string(P, endP ? endP - P : strlen(P));
  }
  void label(char *labelP, char *colonP) override {
    m_events.push_back("L" + std::to_string(m_lines_seen) + ":" + rest(labelP, colonP));
  }
  void statement(char *firstP) override { m_events.push_back("S" + std::to_string(m_lines_seen) + ":" + rest(firstP)); }
  // Also recorded when no statement was reported, which shows that empty and unprocessed
  // statements still take a number.
  void statement_end(char *) override { m_events.push_back("E" + std::to_string(m_lines_seen)); }
};

struct walkCaseT {
  const char *nameP;
  const char *textP;
  std::vector<std::string> events;
};

// Numbers count statements, not source lines: "x;y" uses 1 and 2, while a newline inside quotes
// neither ends a statement nor adds one. An unclosed quote swallows everything after it, so " x"
// in the last row yields no event.
const walkCaseT walk_cases[] = {
    {"label then statement on the next line", "a:\n b: c\n", {"L1:a", "E1", "L2:b", "S2:c", "E2"}},
    {"semicolon ends a statement", "x;y\n", {"S1:x;y", "E1", "S2:y", "E2"}},
    {"semicolon inside a string", " .string \"a;b\"; z\n", {"S1:.string \"a;b\"; z", "E1", "S2:z", "E2"}},
    {"newline inside a string", " .string \"a\nb\"\n z\n", {"S1:.string \"a", "E1", "S2:z", "E2"}},
    {"quote before processing: not processed", "\"q\" x\n y\n", {"E1", "S2:y", "E2"}},
    {"quote that ends the first word: not processed", "x\"q\" y\n z\n", {"E1", "S2:z", "E2"}},
    {"quote after a label: not processed", "a: \"q\"\n", {"L1:a", "E1"}},
    {"only the first word is a label", "a: b: c\n", {"L1:a", "S1:b: c", "E1"}},
    {"dollar ends the first word", "x$y: z\n", {"S1:x$y: z", "E1"}},
    {"segment prefix makes no label", " movq %fs:40, %rax\n", {"S1:movq %fs:40, %rax", "E1"}},
    {"empty lines are statements", "\n\n x\n", {"E1", "E2", "S3:x", "E3"}},
    {"leading colon is an empty label", ":x\n", {"L1:", "S1:x", "E1"}},
    {"lock prefix line counts twice", " lock ; addl $1, x\n", {"S1:lock ; addl $1, x", "E1", "S2:addl $1, x", "E2"}},
    {"quote that never closes", "a \"b\nc\n", {"S1:a \"b", "E1"}},
    {"single quote opens quoted text", " movb $'a, %al\n x\n", {"S1:movb $'a, %al", "E1"}},
};

TEST(AsmWalk, StatementsLabelsAndNumbers) {
  for (const walkCaseT &c : walk_cases) {
    load_text(c.textP);
    remove_comments();
    Crecorder recorder;
    recorder.walk();
    EXPECT_EQ(recorder.m_events, c.events) << c.nameP;
  }
}

// The length is counted in bytes from the start. In "a.b$c+4" the inner dot and dollar belong to
// the name and '+' ends it, giving 5; a leading dot or dollar means no name.
struct nameCaseT {
  const char *textP;
  int lth;  // -1: no name
};

// clang-format off
const nameCaseT name_cases[] = {
    {"foo@PLT", 3},      {"_ZN3Foo1fEv(%rip)", 11}, {"a.b$c+4", 5}, {"x,y", 1}, {"f\n", 1},
    {".L5", -1},         {".LC0", -1},             {"8(%rbp)", -1}, {"-4", -1}, {"%rax", -1},
    {"$foo", -1},        {"", -1},
    // GCC 12 writes UTF-8 identifiers raw: their bytes belong to the name.
    {"\xc3\xa9t", 3},       {"a\xc3\xa9", 3},       {"gr\xc3\xb6\xc3\x9f" "e_caf\xc3\xa9(%rip)", 13},
};
// clang-format on

TEST(AsmNames, EndSymbolName) {
  for (const nameCaseT &c : name_cases) {
    std::string text = c.textP;
    char *endP = end_symbol_name(&text[0]);
    if (c.lth < 0) {
      EXPECT_EQ(endP, nullptr) << c.textP;
    } else {
      // Must stop the test on null, since the subtraction below needs a valid pointer.
      ASSERT_NE(endP, nullptr) << c.textP;
      EXPECT_EQ(endP - &text[0], c.lth) << c.textP;
    }
  }
}

struct sectionCaseT {
  const char *textP;
  debug_sectionE section;
};

// The name has to be followed directly by a comma or newline, so a trailing blank or a longer name
// such as ".debug_str_offsets" gives DEBUG_none.
const sectionCaseT section_cases[] = {
    {".debug_info\n", DEBUG_info},
    {".debug_info,\"\",@progbits\n", DEBUG_info},
    {".debug_abbrev\n", DEBUG_abbrev},
    {".debug_abbrev,\"\",@progbits\n", DEBUG_abbrev},
    {".debug_str,\"MS\",@progbits,1\n", DEBUG_str},
    {".debug_str\n", DEBUG_str},
    {".debug_info2\n", DEBUG_none},
    {".debug_line,\"\",@progbits\n", DEBUG_none},
    {".debug_str_offsets,\"\",@progbits\n", DEBUG_none},
    {".debug_info \n", DEBUG_none},
    {".text\n", DEBUG_none},
};

TEST(AsmSections, DebugSectionLines) {
  for (const sectionCaseT &c : section_cases) EXPECT_EQ(debug_section(c.textP), c.section) << c.textP;
}

TEST(AsmLabels, LengthTruncatedToSignedEightBits) {
  struct {
    int lth;
    int expected;
    // Follows the truncated length, not the real one: 256 becomes 0 and is refused, 257 becomes 1
    // and is kept. 200 is stored as 200 - 256 = -56.
    int kept;
  } cases[] = {{1, 1, 1}, {127, 127, 1}, {128, -128, 1}, {200, -56, 1}, {255, -1, 1}, {256, 0, 0}, {257, 1, 1}};
  for (const auto &c : cases) {
    std::string text(c.lth, 'x');
    labelT label = {0, &text[0], 0, 0, NULL};
    EXPECT_EQ(end_label(&label, &text[0] + c.lth), c.kept) << c.lth;
    EXPECT_EQ(label.label_lth, c.expected) << c.lth;
  }
}

TEST(AsmLabels, TableOnlyGrows) {
  g_labels_seen = 10;
  size_labels();
  labelT *tableP = g_labelsP;
  // Exact only while no earlier test has grown the shared table past 10; a comment or walk row
  // with more colons than that would break it.
  EXPECT_EQ(g_labels, 10);
  g_labels_seen = 3;
  size_labels();
  EXPECT_EQ(g_labelsP, tableP);
  EXPECT_EQ(g_labels, 10);
  g_labels_seen = 11;
  // One more than the capacity forces growth, to exactly 11. The pointer is not compared again
  // because growing may move the table.
  size_labels();
  EXPECT_EQ(g_labels, 11);
}

}  // namespace
