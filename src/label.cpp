// The label table. Each kept label ends at a ':' that the comment scan counted,
// so a table of g_labels_seen + 1 entries always holds the file's labels and
// the closing entry.
#include "label.h"
#include "xmalloc.h"

#include <stddef.h>
#include <stdint.h>

labelT *g_labelsP = NULL;
int g_labels = -1;
int g_labels_seen = 0;

// The table's byte size must fit the allocator's 32-bit size; a file with
// more ':' than that keeps the labels that fit.
static const int max_labels = (int)(UINT32_MAX / sizeof(labelT)) - 1;

void size_labels() {
  if (g_labels_seen > max_labels) g_labels_seen = max_labels;
  if (g_labels >= g_labels_seen) return;
  xfree2(&g_labelsP);
  g_labelsP = static_cast<labelT *>(XMALLOC((uint32_t)((g_labels_seen + 1) * sizeof(labelT))));
  g_labels = g_labels_seen;
}

int end_label(labelT *labelP, const char *colonP) {
  labelP->label_lth = (signed char)(colonP - labelP->labelP);
  return labelP->label_lth != 0;
}
