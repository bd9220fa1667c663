/*
 * Keeps a running total and a call count in file-static state.
 */
#include "counter.h"

static int total;
static int calls;

static void note_call(void) { ++calls; }

void counter_add(int amount) {
  note_call();
  total += amount;
}

int counter_total(void) { return total; }

int counter_calls(void) {
  /* Counts the queries separately; the returned value ignores it. */
  static int asked;
  ++asked;
  return calls;
}
