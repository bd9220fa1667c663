// The label table of the current assembler file: sized before pass 1 from the
// ':' count of the comment scan, filled by pass 1 in text order, closed by an
// entry whose text is null, and handed to the DWARF reader. It only grows and
// is reused for every file.
#ifndef QEL_LABEL_H
#define QEL_LABEL_H

#include "object.h"

extern labelT *g_labelsP;
extern int g_labels;
extern int g_labels_seen;

// Makes room for g_labels_seen labels and the closing entry.
void size_labels();
// Ends the label that starts at labelP->labelP at the ':' colonP; returns 1
// when it is kept (its truncated length is not 0).
int end_label(labelT *labelP, const char *colonP);

#endif
