// Directories of the paths that the build names, the common base of
// directories, archives and sources, and the end-of-run folding of
// single-child directory chains.
#ifndef QEL_DIRECTORY_H
#define QEL_DIRECTORY_H

#include "object.h"

class Cdirectory0 : public Centity {
 public:
  void print() const override;
  // The parent's path, then the name.
  int full_path(char *bufferP, int size) const override;

 protected:
  // Takes the directories of the path as parent and its last component as
  // name, marking a parent directory as one that holds files.
  void place(char *pathP, Centity *rootP);
  // The identifier and the label and file of a record, which the caller closes.
  void emit_record_head(const char *labelP, const char *file_prefixP) const;
};

// Appends an entity to the list of its class, in creation order.
template <class T>
void append_to_list(T *objectP, T **headPP, T **tailPP) {
  if (*tailPP)
    (*tailPP)->m_nextP = objectP;
  else
    *headPP = objectP;
  *tailPP = objectP;
}

class Cdirectory : public Cdirectory0 {
 public:
  Cdirectory *m_nextP;
  int m_child_dir;
  // The directory directly holds a source or an archive: the fold keeps it.
  int m_holds_files;

  static Cdirectory *g_headP;
  static Cdirectory *g_tailP;
  static uint32_t g_cnt;

  Cdirectory(Centity *parentP, const char *filenameP);
  void emit_id() const override;
  objectE type() const override;
  void emit_attributes() const override;
  int full_path(char *bufferP, int size) const override;
  virtual void emit_instance() const;

  static Centity *locate(char *pathP, Centity *rootP);
};

void collapse_directories();

// Appends text at offset within a buffer of size bytes, keeping it
// NUL-terminated; returns the offset after the whole text, fitting or not.
int append_path(char *bufferP, int size, int offset, const char *textP);

// The text after the last '/' of a path, or the whole path.
const char *last_component(const char *pathP);

#endif
