/*
 * second() adds whatever the virtual first() returns, which is 1 unless overridden.
 */
#include "shape.h"

int Keyless::first() { return 1; }
int Keyless::second(int x) { return x + first(); }
