/*
 * Implements the shapes and the counter that uses.cc drives through virtual calls.
 */
#include "shape.h"

Shape::~Shape() {}
const char *Shape::name() const { return "shape"; }
void Shape::scale(int) {}

Square::Square(int s) : side(s) {}
Square::~Square() {}
// The product is taken in int and only then widened to double.
double Square::area() const { return side * side; }
const char *Square::name() const { return "square"; }
void Square::scale(int k) { side *= k; }

int Counter::get() { return n; }
void Counter::bump() { ++n; }
int Counter::four(int a, int b, int c) { return n + a + b + c; }
void Counter::twice() {
  bump();
  bump();
}

Guard::~Guard() {}
