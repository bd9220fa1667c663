// The member base: the name hash of the member tables, the class and template
// of a mangled name, and the membership lines of the fact base.
#include "classmember.h"
#include "class.h"
#include "signature.h"
#include "template.h"

#include <stdio.h>

Cclassmember::Cclassmember(const char *nameP) : m_fileP(NULL), m_lineno(0), m_vtable(-1) {
  name(nameP);
  // Called for its side effect only: find_class creates the class and the
  // template that it does not find, so they exist as soon as the member does.
  // What it finds is looked up again where it is needed, and dropped here.
  Cclass *classP;
  Ctemplate *templateP;
  find_class(m_nameP, &classP, &templateP);
}

// Unsigned, so that long names wrap instead of overflowing; only the low ten
// bits reach the result, and they are those of the signed sum.
unsigned int Cclassmember::hash(const char *nameP) {
  unsigned int h = 0;
  for (const char *atP = nameP; *atP; ++atP) {
    h += (unsigned int)(int)(signed char)*atP;
    h <<= 1;
    if (h & 0x200) h |= 1;
  }
  return h & 0x1ff;
}

void Cclassmember::find_class(char *mangled_nameP, Cclass **classPP, Ctemplate **templatePP) {
  *classPP = NULL;
  if (templatePP) *templatePP = NULL;
  if (!g_signature.signature(mangled_nameP)) return;
  char *textP = g_signature.get_classname();
  if (textP) *classPP = Cclass::locate(textP);
  if (!templatePP) return;
  textP = g_signature.get_template();
  if (textP) *templatePP = Ctemplate::locate(textP);
}

// The class and template that a membership line names: the newest ones of the
// member's texts that are not stale, else the newest stale ones, which the
// member's own creation made. Nothing is created while the lines are written,
// so every line names an object that has its instance line.
static void written_class(char *mangled_nameP, Cclass **classPP, Ctemplate **templatePP) {
  *classPP = NULL;
  *templatePP = NULL;
  if (!g_signature.signature(mangled_nameP)) return;
  char *textP = g_signature.get_classname();
  if (textP && !(*classPP = Cclass::find(textP))) *classPP = Cclass::newest(textP);
  textP = g_signature.get_template();
  if (textP && !(*templatePP = Ctemplate::find(textP))) *templatePP = Ctemplate::newest(textP);
}

void Cclassmember::emit_class() const {
  if (m_flags & FLAG_address) return;
  Cclass *classP;
  Ctemplate *templateP;
  written_class(m_nameP, &classP, &templateP);
  if (classP) {
    fputs("M ", stdout);
    classP->emit_id();
    putchar(' ');
    emit_id();
    putchar('\n');
  }
  if (templateP) {
    fputs("MT ", stdout);
    templateP->emit_id();
    putchar(' ');
    emit_id();
    putchar('\n');
  }
}
