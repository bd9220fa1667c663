/*
 * Computes areas and counts constructed shapes; destruction does not lower the count.
 */
#include "shapes.h"

int Shape::s_made = 0;

Shape::Shape() { ++s_made; }
Shape::~Shape() {}
int Shape::made() { return s_made; }

double Square::area() const { return m_side * m_side; }

double Circle::area() const {
  static const double pi = 3.14159265358979;
  return pi * m_radius * m_radius;
}
