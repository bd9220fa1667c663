#include "shape.h"

double total(Shape *p, Shape &r) { return p->area() + r.area(); }

const char *label(const Shape &r) { return r.name(); }

void grow(Shape *p) {
  Guard g;
  p->scale(2);
}

int guarded(Counter *c) {
  try {
    return c->get();
  } catch (...) {
    return -1;
  }
}

void drop(Shape *p) { delete p; }

int slot0(Counter *c) { return c->get() + 1; }

int both(Keyless *k, Keyless &r) { return k->second(1) + r.first(); }

// The function pointer of a call with three arguments besides this goes to
// a register beyond %rdx.
int many(Counter *c, Counter &r) { return c->four(1, 2, 3) + r.four(4, 5, 6); }

int main() {
  Square sq(3);
  Counter c;
  Keyless k;
  c.twice();
  drop(new Square(2));
  return (int)total(&sq, sq) + slot0(&c) + guarded(&c) + both(&k, k) + many(&c, c) + (label(sq)[0] == 's');
}
