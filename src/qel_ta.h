// The fact base document: schema, instance lines, containment lines and
// attribute records, written on standard output at the end of the run.
#ifndef QEL_TA_H
#define QEL_TA_H

#include <stdint.h>

void dump_ta();
void dump_schema();
void dump_instances();
void dump_edges();
void dump_attributes();

// Whether a class or a template exists, asked anew wherever it matters.
bool ta_class_exists();
bool ta_template_exists();

// Writes text with a backslash before every double quote and backslash, so
// that it can stand between double quotes in a record.
void emit_escaped(const char *textP);

// Writes NAME="PREFIXTEXT" with the text escaped, so that no label or path
// can end the record.
void emit_field(const char *nameP, const char *prefixP, const char *textP);

// The count warning of a walk that saw another number of objects than were created.
void warn_lost(const char *kindP, uint32_t seen, uint32_t created);

#endif
