// The fact base document: schema, instance lines, containment lines and
// attribute records, written on standard output at the end of the run.
#ifndef QEL_TA_H
#define QEL_TA_H

void dump_ta();
void dump_schema();
void dump_instances();
void dump_edges();
void dump_attributes();

// Whether a class or a template exists, asked anew wherever it matters.
bool ta_class_exists();
bool ta_template_exists();

#endif
