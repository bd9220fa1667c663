/*
 * Supplies the greeting as a string literal, which callers must not free.
 */
#include "counter.h"

const char *greeting(void) { return "shapes"; }
