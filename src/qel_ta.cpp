// The TA document: the schema for the run's settings, then the facts. The
// schema is data: each line or block carries the condition under which it
// is written.
#include "qel_ta.h"
#include "archive.h"
#include "class.h"
#include "directory.h"
#include "qel_settings.h"
#include "qel_ta_members.h"
#include "source.h"
#include "template.h"

#include <stdio.h>
#include <string.h>

namespace {

// Bits for the need field of a condition. Each is a separate power of two because holds tests them
// one by one, so bits joined with | would ask for all of their conditions together.
const int NEED_CLASS = 0x1;
const int NEED_TEMPLATE = 0x2;
// Met when g_no_function_calls is zero: the setting switches calls off, so the test in holds is
// the reverse of the name used here.
const int NEED_CALLS = 0x4;
// Variables or calls: something that a relation can stand for.
const int NEED_RELATIONS = 0x8;

// Both parts have to hold before a line or block is written: every need bit that is set, and a
// g_show_variables that compares at least as high as detail.
struct conditionT {
  // An or of the NEED_ bits; 0 asks for nothing and leaves the decision to detail alone.
  int need;
  variablesE detail;  // the least variable detail
};

// The five conditions with No_variables leave the decision to their need bits. That relies on
// No_variables comparing lowest in variablesE, so a value placed below it would switch off even
// the ALWAYS lines.
const conditionT ALWAYS = {0, No_variables};
const conditionT CLASS = {NEED_CLASS, No_variables};
const conditionT TEMPLATE = {NEED_TEMPLATE, No_variables};
const conditionT CALLS = {NEED_CALLS, No_variables};
const conditionT RELATIONS = {NEED_RELATIONS, No_variables};
// From here to LOCAL the conditions are thresholds, not exact matches: a row marked GLOBAL is
// written at Global_variables and at every setting that compares higher. The order of the values
// in variablesE therefore decides what the schema contains.
const conditionT GLOBAL = {0, Global_variables};
const conditionT STATIC = {0, Static_variables};
const conditionT FUNCTION_STATIC = {0, Static_function_variables};
const conditionT PARAMETER = {0, Function_parameters};
const conditionT LOCAL = {0, All_variables};
// Asks for two things at once: at least one class, and variables shown from the global level up.
// With classes present but g_show_variables at No_variables, the rows that carry it are left out.
const conditionT CLASS_VARIABLE = {NEED_CLASS, Global_variables};

// Rejects on the first need that is not met and compares the detail last. With g_no_function_calls
// set and g_show_variables at Global_variables, a CALLS row fails, while RELATIONS and GLOBAL rows
// pass.
bool holds(const conditionT &condition) {
  // Looks at the class list as it is now, so the classes must have been collected before the
  // schema is written.
  if ((condition.need & NEED_CLASS) && !ta_class_exists()) return false;
  if ((condition.need & NEED_TEMPLATE) && !ta_template_exists()) return false;
  if ((condition.need & NEED_CALLS) && g_no_function_calls) return false;
  // Fails only when both sources of relations are off; calls alone or variables alone are enough
  // to keep the row.
  if ((condition.need & NEED_RELATIONS) && g_no_function_calls && g_show_variables == No_variables) return false;
  return g_show_variables >= condition.detail;
}

// One schema line of three words, which dump_schema prints in columns. All three must be given,
// since each goes to printf as a string without a test for null.
struct tupleT {
  conditionT condition;
  const char *wordPP[3];
};

const tupleT tuple_schema[] = {
    {ALWAYS, {"$INHERIT", "D", "$ENTITY"}},
    {ALWAYS, {"$INHERIT", "A", "D"}},
    {ALWAYS, {"$INHERIT", "S", "$ENTITY"}},
    {ALWAYS, {"$INHERIT", "B", "$ENTITY"}},
    {CLASS, {"$INHERIT", "C", "$ENTITY"}},
    {TEMPLATE, {"$INHERIT", "T", "$ENTITY"}},
    {ALWAYS, {"$INHERIT", "F", "$ENTITY"}},
    {ALWAYS, {"$INHERIT", "GF", "F"}},
    {ALWAYS, {"$INHERIT", "VF", "F"}},
    {ALWAYS, {"$INHERIT", "EF", "GF"}},
    {ALWAYS, {"$INHERIT", "LF", "F"}},
    {RELATIONS, {"$INHERIT", "V", "$ENTITY"}},
    {GLOBAL, {"$INHERIT", "GV", "V"}},
    {GLOBAL, {"$INHERIT", "WV", "GV"}},
    {GLOBAL, {"$INHERIT", "EV", "GV"}},
    {STATIC, {"$INHERIT", "SV", "V"}},
    {FUNCTION_STATIC, {"$INHERIT", "FV", "SV"}},
    {PARAMETER, {"$INHERIT", "PV", "V"}},
    {LOCAL, {"$INHERIT", "LV", "V"}},
    {RELATIONS, {"$INHERIT", "A", "V"}},
    {CALLS, {"$INHERIT", "FA", "A"}},
    {GLOBAL, {"$INHERIT", "VA", "A"}},
    {CLASS_VARIABLE, {"$INHERIT", "TV", "WV"}},
    {CLASS_VARIABLE, {"$INHERIT", "TI", "WV"}},
    {CLASS_VARIABLE, {"$INHERIT", "TN", "WV"}},
    {CLASS, {"$INHERIT", "TH", "VF"}},  // a thunk is a function, whatever the variable detail
    {ALWAYS, {"contain", "D", "D"}},
    {ALWAYS, {"contain", "D", "S"}},
    {ALWAYS, {"contain", "S", "F"}},
    {CLASS, {"contain", "C", "F"}},
    {GLOBAL, {"contain", "S", "V"}},
    {CLASS_VARIABLE, {"contain", "C", "V"}},
    {GLOBAL, {"contain", "F", "V"}},
    {GLOBAL, {"contain", "V", "VA"}},
    {CALLS, {"contain", "F", "FA"}},
    {CLASS_VARIABLE, {"contain", "C", "TV"}},
    {CLASS_VARIABLE, {"contain", "C", "TI"}},
    {CLASS_VARIABLE, {"contain", "C", "TN"}},
    {CLASS, {"contain", "C", "TH"}},
    {CALLS, {"CGF", "F", "GF"}},
    {CALLS, {"CEF", "F", "EF"}},
    {CALLS, {"CLF", "F", "LF"}},
    {CALLS, {"CVF", "F", "VF"}},
    {CALLS, {"CIF", "F", "FA"}},
    {GLOBAL, {"RGV", "F", "GV"}},
    {GLOBAL, {"UGV", "F", "GV"}},
    {GLOBAL, {"REV", "F", "EV"}},
    {GLOBAL, {"UEV", "F", "EV"}},
    {GLOBAL, {"UVA", "F", "VA"}},
    {STATIC, {"RSV", "F", "SV"}},
    {STATIC, {"USV", "F", "SV"}},
    {FUNCTION_STATIC, {"RFV", "F", "FV"}},
    {FUNCTION_STATIC, {"UFV", "F", "FV"}},
    {PARAMETER, {"RPV", "F", "PV"}},
    {PARAMETER, {"UPV", "F", "PV"}},
    {LOCAL, {"RLV", "F", "LV"}},
    {LOCAL, {"ULV", "F", "LV"}},
    {CLASS, {"M", "C", "F"}},
    {CLASS_VARIABLE, {"M", "C", "V"}},
    {TEMPLATE, {"MT", "T", "F"}},
};

// One attribute line; a line without a value is written as its key alone.
struct attributeT {
  // A null key ends the lines of a block. The key also steers the layout: dump_block gives
  // class_icon its own indent, and quoted picks the keys whose values go between quotation marks.
  const char *keyP;
  const char *valueP;
};

// One attribute block of the schema. The head holds the opening brace, and dump_block adds the
// closing one after the last line.
struct blockT {
  const char *headP;
  conditionT condition;
  int indent;
  // Used for the class_icon line alone; the other lines take indent. Blocks with 2 and 3 here have
  // their icon line one column further in than the rest.
  int icon_indent;
  // The fullest blocks use six entries, and the entries left over are zeroed by the initializer,
  // which gives dump_block its null key to stop at. A block that filled all seven would have no
  // end mark and the loop would run past the array, so raise the size before adding a seventh
  // line.
  attributeT lines[7];
};

// Colours are kept as finished text and written as they stand, without quotation marks; the blanks
// inside pad each number to three places. Those named here are shared by several blocks, so a
// change shows in all of them.
const char black[] = "(  0   0   0)";
const char read_green[] = "(  0 153   0)";
const char update_purple[] = "(204   0 204)";
const char call_red[] = "(153   0   0)";
const char vtable_blue[] = "(233 233 252)";

// clang-format off
const blockT attribute_schema[] = {
    {"$ENTITY {", ALWAYS, 3, 3,
     {{"color", "(255 255 255)"}, {"labelcolor", black}, {"class_style", "1"}, {"class_icon", "entity.png"},
      {"file", NULL}}},
    {"D {", ALWAYS, 3, 3,
     {{"class_label", "Directory"}, {"color", "(255 255 153)"}, {"labelcolor", black},
      {"class_icon", "directory.png"}, {"class_style", "4"}}},
    {"A {", ALWAYS, 3, 3,
     {{"class_label", "Library"}, {"color", "(153 255 102)"}, {"labelcolor", black},
      {"class_icon", "library.png"}, {"class_style", "4"}}},
    {"B {", ALWAYS, 3, 3,
     {{"class_label", "Collection"}, {"color", "(255 255 204)"}, {"labelcolor", black},
      {"class_icon", "collection.png"}, {"class_style", "0"}}},
    {"S {", ALWAYS, 3, 3,
     {{"class_label", "Source"}, {"color", "(  0 204   0)"}, {"labelcolor", black},
      {"class_icon", "source.png"}, {"class_style", "0"}}},
    {"F {", ALWAYS, 3, 3,
     {{"class_label", "Function"}, {"class_style", "1"}, {"class_icon", "function.png"}, {"lineno", NULL}}},
    {"GF {", ALWAYS, 3, 3,
     {{"class_label", "Global Function"}, {"color", "(255 102 102)"}, {"class_icon", "globalfunction.png"},
      {"labelcolor", black}, {"class_style", "1"}}},
    {"EF {", ALWAYS, 3, 3,
     {{"class_label", "External Function"}, {"color", "(255   0 204)"}, {"labelcolor", black},
      {"class_style", "1"}, {"class_icon", "externalfunction.png"}, {"class_description", "Undeclared function"}}},
    {"VF {", ALWAYS, 3, 3,
     {{"class_label", "Virtual Function"}, {"color", "(170  98  98)"}, {"labelcolor", black},
      {"class_icon", "virtualfunction.png"}, {"class_style", "1"}}},
    {"LF {", ALWAYS, 3, 3,
     {{"class_label", "Local Function"}, {"color", "(255 153 153)"}, {"labelcolor", black},
      {"class_icon", "localfunction.png"}, {"class_style", "1"}}},
    {"V {", RELATIONS, 3, 3, {{"class_label", "Variable"}, {"class_icon", "variable.png"}, {"class_style", "6"}}},
    {"LV {", LOCAL, 2, 2,
     {{"class_label", "Local Variable"}, {"color", "(102 255 255)"}, {"labelcolor", black},
      {"class_icon", "localvariable.png"}, {"class_style", "6"}, {"class_description", "Function local variable"}}},
    {"PV {", PARAMETER, 2, 2,
     {{"class_label", "Parameter Variable"}, {"color", "( 47 187 227)"}, {"labelcolor", black},
      {"class_icon", "parametervariable.png"}, {"class_style", "6"},
      {"class_description", "Function parameter variable"}}},
    {"FV {", FUNCTION_STATIC, 2, 2,
     {{"class_label", "Static Function Variable"}, {"color", "(  0 204 204)"}, {"labelcolor", black},
      {"class_icon", "functionvariable.png"}, {"class_style", "6"},
      {"class_description", "Function scope variable"}}},
    {"SV {", STATIC, 2, 2,
     {{"class_label", "Static Variable"}, {"color", "(  0 204 204)"}, {"labelcolor", black},
      {"class_icon", "staticvariable.png"}, {"class_style", "6"}, {"class_description", "File scope variable"}}},
    {"GV {", GLOBAL, 2, 2,
     {{"class_label", "Global Variable"}, {"color", "(  0   0 255)"}, {"labelcolor", black},
      {"class_icon", "globalvariable.png"}, {"class_style", "6"}}},
    {"WV {", GLOBAL, 2, 2,
     {{"class_label", "Weak Global Variable"}, {"color", "(204 204 255)"}, {"labelcolor", black},
      {"class_icon", "weakvariable.png"}, {"class_style", "6"}}},
    {"EV {", GLOBAL, 2, 2,
     {{"class_label", "External Variable"}, {"color", "(153  51 255)"}, {"labelcolor", black},
      {"class_icon", "externalvariable.png"}, {"class_style", "6"}, {"class_description", "Undeclared variable"}}},
    {"A {", RELATIONS, 2, 3,
     {{"class_label", "Address"}, {"class_icon", "address.png"}, {"class_style", "6"},
      {"class_description", "Address"}}},
    {"FA {", CALLS, 2, 3,
     {{"class_label", "Function Address"}, {"color", "(102 255 128)"}, {"labelcolor", black},
      {"class_icon", "functionaddress.png"}, {"class_style", "6"}, {"class_description", "Address of function"}}},
    {"VA {", GLOBAL, 2, 3,
     {{"class_label", "Variable Address"}, {"color", "(102 255 128)"}, {"labelcolor", black},
      {"class_icon", "variableaddress.png"}, {"class_style", "6"}, {"class_description", "Address of variable"}}},
    {"C {", CLASS, 3, 3,
     {{"class_label", "Class"}, {"color", "(255 204   0)"}, {"labelcolor", black}, {"class_icon", "class.png"},
      {"class_style", "1"}}},
    {"TV {", CLASS_VARIABLE, 2, 3,
     {{"class_label", "VTable"}, {"color", vtable_blue}, {"labelcolor", black}, {"class_icon", "vtable.png"},
      {"class_style", "6"}, {"class_description", "Class VTable"}}},
    {"TI {", CLASS_VARIABLE, 2, 3,
     {{"class_label", "Type Info"}, {"color", vtable_blue}, {"labelcolor", black}, {"class_icon", "typeinfo.png"},
      {"class_style", "6"}, {"class_description", "Class Type Info"}}},
    {"TN {", CLASS_VARIABLE, 2, 3,
     {{"class_label", "Type Name"}, {"color", vtable_blue}, {"labelcolor", black}, {"class_icon", "typename.png"},
      {"class_style", "6"}, {"class_description", "Class Type Name"}}},
    {"TH {", CLASS, 2, 3,
     {{"class_label", "Thunk"}, {"color", vtable_blue}, {"labelcolor", black}, {"class_icon", "thunk.png"},
      {"class_style", "6"}, {"class_description", "Class Thunk"}}},
    {"T {", TEMPLATE, 3, 3,
     {{"class_label", "Template"}, {"color", "(255 204   0)"}, {"labelcolor", black},
      {"class_icon", "template.png"}, {"class_style", "1"}}},
    {"($RELATION) {", RELATIONS, 3, 3, {{"file", NULL}, {"lineno", NULL}, {"freq", NULL}}},
    {"(CGF) {", CALLS, 3, 3, {{"class_label", "Calls Global Function"}, {"color", call_red}, {"class_style", "0"}}},
    {"(CEF) {", CALLS, 3, 3,
     {{"class_label", "Calls External Function"}, {"color", call_red}, {"class_style", "0"}}},
    {"(CLF)  {", CALLS, 3, 3, {{"class_label", "Calls Local Function"}, {"color", call_red}, {"class_style", "0"}}},
    {"(CVF)  {", CALLS, 3, 3,
     {{"class_label", "Calls Virtual Function"}, {"color", "(255 167   0)"}, {"class_style", "0"}}},
    {"(CIF) {", CALLS, 3, 3,
     {{"class_label", "Calls Function by address"}, {"color", "(255 0  0)"}, {"class_style", "0"}}},
    {"(RLV) {", LOCAL, 3, 3, {{"class_label", "Read Local Variable"}, {"color", read_green}, {"class_style", "0"}}},
    {"(ULV) {", LOCAL, 3, 3,
     {{"class_label", "Updates Local Variable"}, {"color", update_purple}, {"class_style", "0"}}},
    {"(RPV) {", PARAMETER, 3, 3, {{"class_label", "Read Parameter"}, {"color", read_green}, {"class_style", "0"}}},
    {"(UPV) {", PARAMETER, 3, 3,
     {{"class_label", "Updates Parameter"}, {"color", update_purple}, {"class_style", "0"}}},
    {"(RFV) {", FUNCTION_STATIC, 3, 3,
     {{"class_label", "Read Static Function Variable"}, {"color", read_green}, {"class_style", "0"}}},
    {"(UFV) {", FUNCTION_STATIC, 3, 3,
     {{"class_label", "Updates Static Function Variable"}, {"color", update_purple}, {"class_style", "0"}}},
    {"(RSV) {", STATIC, 3, 3,
     {{"class_label", "Read Static Variable"}, {"color", read_green}, {"class_style", "0"}}},
    {"(USV) {", STATIC, 3, 3,
     {{"class_label", "Updates Static Variable"}, {"color", update_purple}, {"class_style", "0"}}},
    {"(RGV) {", GLOBAL, 3, 3,
     {{"class_label", "Read Global Variable"}, {"color", read_green}, {"class_style", "0"}}},
    {"(UGV) {", GLOBAL, 3, 3,
     {{"class_label", "Updates Global Variable"}, {"color", update_purple}, {"class_style", "0"}}},
    {"(REV) {", GLOBAL, 3, 3,
     {{"class_label", "Read External Variable"}, {"color", read_green}, {"class_style", "0"}}},
    {"(UEV) {", GLOBAL, 3, 3,
     {{"class_label", "Updates External Variable"}, {"color", update_purple}, {"class_style", "0"}}},
    {"(UVA) {", GLOBAL, 3, 3,
     {{"class_label", "Uses Variable Address"}, {"color", update_purple}, {"class_style", "0"}}},
    {"(M) {", CLASS, 3, 3, {{"class_label", "Class Member"}, {"color", "(255 255 255)"}, {"class_style", "0"}}},
    {"(MT) {", TEMPLATE, 3, 3,
     {{"class_label", "Template Member"}, {"color", "(255 255 255)"}, {"class_style", "0"}}},
};
// clang-format on

bool quoted(const char *keyP) { return !strcmp(keyP, "class_label") || !strcmp(keyP, "class_description"); }

// Writes the head, one line for each key and the closing brace. Keys are padded to 11 places, the
// length of class_label, so the equals signs line up; a longer key such as class_description is
// not cut and pushes its sign to the right.
void dump_block(const blockT &block) {
  printf("%s\n", block.headP);
  for (const attributeT *lineP = block.lines; lineP->keyP; ++lineP) {
    // strcmp gives 0 for a match, so the first branch is for every key except class_icon. In the
    // FA block, with 2 and 3, the icon line starts after three blanks and the others after two.
    int indent = strcmp(lineP->keyP, "class_icon") ? block.indent : block.icon_indent;
    // Has to come before the other branches, which pass the value to %s, where a null pointer is
    // undefined. The lineno entry of the F block ends here and is written as the bare key.
    if (!lineP->valueP)
      printf("%*s%s\n", indent, "", lineP->keyP);
    else if (quoted(lineP->keyP))
      printf("%*s%-11s = \"%s\"\n", indent, "", lineP->keyP, lineP->valueP);
    else
      printf("%*s%-11s = %s\n", indent, "", lineP->keyP, lineP->valueP);
  }
  puts("}");
}

// One group of the instance lines: a class list in its order. Only
// directories can be hidden at this point, by the fold.
template <class T>
void dump_list(T *headP, uint32_t created, const char *kindP) {
  // Counts every object on the list, hidden ones included, because the increment sits in the loop
  // header and continue still runs it.
  uint32_t seen = 0;
  for (T *objectP = headP; objectP; objectP = objectP->m_nextP, ++seen) {
    // A hidden object gets no instance line and does not join the emitted list, so dump_edges and
    // dump_attributes pass it over as well.
    if (objectP->m_flags & FLAG_hidden) continue;
    objectP->emit_instance();
    objectP->add_emitted();
  }
  // Receives the number walked beside the class's own counter of objects. Folded directories are
  // in both, so hiding them makes no difference between the two.
  warn_lost(kindP, seen, created);
}

}  // namespace

// Used by the schema conditions and again for the C lines of the facts, so both parts agree as
// long as the class list does not change while the document is written.
bool ta_class_exists() { return Cclass::g_headP != NULL; }

bool ta_template_exists() { return Ctemplate::g_headP != NULL; }

// Filters both tables through holds and writes what is left to standard output, under the headings
// the document needs. It has to run first, as the facts use the kinds and relations declared here.
void dump_schema() {
  fputs("\nSCHEME TUPLE :\n\n", stdout);
  // The widths keep the words apart: $INHERIT has eight characters and gets nine places, and the
  // second words have at most two and get four. A longer word would need wider columns, or it
  // would run into the next.
  for (const tupleT &tuple : tuple_schema)
    if (holds(tuple.condition)) printf("%-9s%-4s%s\n", tuple.wordPP[0], tuple.wordPP[1], tuple.wordPP[2]);
  fputs("\nSCHEME ATTRIBUTE :\n\n", stdout);
  for (const blockT &block : attribute_schema)
    if (holds(block.condition)) dump_block(block);
  // Written here although no facts follow yet: dump_instances and dump_edges write no heading of
  // their own, and their lines belong under this one.
  fputs("\nFACT TUPLE :\n\n", stdout);
}

// Each group writes its instance lines and puts what it wrote on the
// emitted list, which the containment lines and the records then follow.
void dump_instances() {
  dump_list(Cdirectory::g_headP, Cdirectory::g_cnt, "directories");
  dump_list(Carchive::g_headP, Carchive::g_cnt, "archives");
  // Collections stand in the source list and write their own instance lines.
  dump_list(Csource::g_headP, Csource::g_cnt, "sources");
  if (ta_class_exists()) fputs("$INSTANCE C B\n", stdout);
  dump_list(Cclass::g_headP, Cclass::g_cnt, "classes");
  if (ta_template_exists()) fputs("$INSTANCE T B\n", stdout);
  dump_list(Ctemplate::g_headP, Ctemplate::g_cnt, "templates");
  dump_member_instances(g_show_variables, g_no_function_calls);
}

// Walks the emitted list, not the class lists, so an object that got no instance line gets no
// edges written from here. Before dump_instances has filled the list there is nothing to walk.
void dump_edges() {
  for (Cobject *objectP = Cobject::g_emitted_headP; objectP; objectP = objectP->m_emitted_nextP) objectP->emit_edges();
}

void dump_attributes() {
  fputs("\nFACT ATTRIBUTE :\n\n", stdout);
  if (ta_class_exists()) fputs("C { label=\":classes:\" }\n", stdout);
  if (ta_template_exists()) fputs("T { label=\":templates:\" }\n", stdout);
  for (Cobject *objectP = Cobject::g_emitted_headP; objectP; objectP = objectP->m_emitted_nextP)
    objectP->emit_attributes();
  dump_relation_attributes(g_no_function_calls);
}

// The order is fixed by the data as well as the format. dump_schema leaves the fact heading open
// for the next two steps, and dump_instances fills the emitted list that the last two read. With
// dump_edges or dump_attributes moved ahead of it, the objects' lines would be missing.
void dump_ta() {
  dump_schema();
  dump_instances();
  dump_edges();
  dump_attributes();
}
