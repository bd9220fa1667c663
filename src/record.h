// Helpers shared by the TA records of members and relations: readable forms
// of mangled names through libiberty's demangler (parameter lists, ANSI
// qualifiers, Itanium C++ ABI mangling), the file text of a position, the
// escaped fields that every record is made of, and the one rule of every
// value written into the document: no line end.
#ifndef QEL_RECORD_H
#define QEL_RECORD_H

class Centity;
class Cfile;

// A malloc'ed readable form of the name, or NULL when it does not demangle.
char *readable_name(const char *nameP);

// Writes " {label=\"...\"}\n" with the readable form of the name, or with the
// name itself when it does not demangle.
void emit_label_record(const char *nameP);

// Writes "file=\"...\" lineno=%d" for a position: the file's name, or "."
// when it is the path of the source under which the entity stands.
void emit_position(const Cfile *fileP, int lineno, const Centity *entityP);

// Writes text with every line feed and carriage return as '?', as every value
// of the document is written, so that no value ends its line or makes one of
// its own.
void emit_text(const char *textP);

// Writes text as emit_text does, with a backslash before every double quote
// and backslash, so that it can stand between double quotes in a record.
void emit_escaped(const char *textP);

// Writes NAME="PREFIXTEXT" with the text escaped, so that no label or path
// can end the record.
void emit_field(const char *nameP, const char *prefixP, const char *textP);

#endif
