// Directories: found or created one path component at a time, written as
// class D, and folded at the end of the run so that a chain of directories
// with one child each reads as one directory named by the whole chain.
#include "directory.h"
#include "record.h"

#include <stdio.h>
#include <string.h>

#include <string>

Cdirectory *Cdirectory::g_headP = NULL;
Cdirectory *Cdirectory::g_tailP = NULL;
uint32_t Cdirectory::g_cnt = 0;

Cdirectory::Cdirectory(Centity *parentP, const char *filenameP) : m_nextP(NULL), m_child_dir(0), m_holds_files(0) {
  append_to_list(this, &g_headP, &g_tailP);
  ++g_cnt;
  m_parentP = parentP;
  name(filenameP);
}

void Cdirectory0::print() const { printf("%s\n", m_nameP ? m_nameP : ""); }

void Cdirectory0::emit_record_head(const char *labelP, const char *file_prefixP) const {
  emit_id();
  fputs(" {", stdout);
  emit_field("label", "", labelP);
  putchar(' ');
  emit_field("file", file_prefixP, labelP);
}

// Members of an archive follow its path directly, without a separator.
int Cdirectory0::full_path(char *bufferP, int size) const {
  int lth = m_parentP ? m_parentP->full_path(bufferP, size) : append_path(bufferP, size, 0, "");
  return append_path(bufferP, size, lth, m_nameP);
}

void Cdirectory::emit_id() const { printf("D%p", (const void *)this); }

objectE Cdirectory::type() const { return directoryE; }

void Cdirectory::emit_instance() const { printf("$INSTANCE D%p D\n", (const void *)this); }

// The root of absolute paths has the empty name and is labelled "/"; a label
// that is not absolute gets "./" in front as its file.
void Cdirectory::emit_attributes() const {
  const char *labelP = *m_nameP ? m_nameP : "/";
  emit_record_head(labelP, *labelP == '/' ? "" : "./");
  fputs("}\n", stdout);
}

int append_path(char *bufferP, int size, int offset, const char *textP) {
  int lth = (int)strlen(textP);
  if (offset < size - 1) {
    int room = size - 1 - offset;
    int copy = lth < room ? lth : room;
    memcpy(bufferP + offset, textP, copy);
    bufferP[offset + copy] = '\0';
  }
  return offset + lth;
}

int Cdirectory::full_path(char *bufferP, int size) const {
  return append_path(bufferP, size, Cdirectory0::full_path(bufferP, size), "/");
}

const char *last_component(const char *pathP) {
  const char *slashP = strrchr(pathP, '/');
  return slashP ? slashP + 1 : pathP;
}

static Cdirectory *find_child(Centity *parentP, const char *nameP) {
  for (Cdirectory *dirP = Cdirectory::g_headP; dirP; dirP = dirP->m_nextP)
    if (dirP->m_parentP == parentP && !strcmp(dirP->m_nameP, nameP)) return dirP;
  return NULL;
}

// Each component is cut out with a NUL for the comparison and put back at
// once; once a component is missing, the rest cannot exist either.
Centity *Cdirectory::locate(char *pathP, Centity *rootP) {
  Centity *currentP = rootP;
  bool searching = true;
  for (char *startP = pathP, *slashP; (slashP = strchr(startP, '/')); startP = slashP + 1) {
    *slashP = '\0';
    Cdirectory *dirP = searching ? find_child(currentP, startP) : NULL;
    if (!dirP) {
      searching = false;
      dirP = new Cdirectory(currentP, startP);
    }
    *slashP = '/';
    currentP = dirP;
  }
  return currentP;
}

static Cdirectory *as_directory(Centity *entityP) {
  return entityP && entityP->type() == directoryE ? static_cast<Cdirectory *>(entityP) : NULL;
}

// Sources and archives never change their parent, so the mark made when one
// is created holds at every fold.
void Cdirectory0::place(char *pathP, Centity *rootP) {
  m_parentP = Cdirectory::locate(pathP, rootP);
  if (Cdirectory *parentP = as_directory(m_parentP)) parentP->m_holds_files = 1;
  name(last_component(pathP));
}

static void count_children() {
  for (Cdirectory *dirP = Cdirectory::g_headP; dirP; dirP = dirP->m_nextP) dirP->m_child_dir = 0;
  // Only a fold hides a directory, so this leaves out nothing on the one
  // fold of a run.
  for (Cdirectory *dirP = Cdirectory::g_headP; dirP; dirP = dirP->m_nextP)
    if (Cdirectory *parentP = as_directory(dirP->m_parentP))
      if (!(dirP->m_flags & FLAG_hidden)) ++parentP->m_child_dir;
}

// The name of a directory folded into its parent.
static void merge_name(Cdirectory *dirP, const Cdirectory *parentP) {
  if (!strcmp(parentP->m_nameP, ".")) return;
  if (!strcmp(dirP->m_nameP, ".")) {
    dirP->name(parentP->m_nameP);
    return;
  }
  // The empty-named root gives "/" and the name, as any other parent does.
  std::string joined = std::string(parentP->m_nameP) + "/" + dirP->m_nameP;
  dirP->name(joined.c_str());
}

// A parent that holds sources or archives stays visible: their "contain"
// lines name it, so hiding it would leave them pointing at nothing.
void collapse_directories() {
  count_children();
  for (bool merged = true; merged;) {
    merged = false;
    for (Cdirectory *dirP = Cdirectory::g_headP; dirP; dirP = dirP->m_nextP) {
      if (dirP->m_flags & FLAG_hidden) continue;
      Cdirectory *parentP = as_directory(dirP->m_parentP);
      if (!parentP || parentP->m_child_dir != 1 || parentP->m_holds_files) continue;
      dirP->m_parentP = parentP->m_parentP;
      parentP->m_flags |= FLAG_hidden;
      merge_name(dirP, parentP);
      merged = true;
    }
  }
}
