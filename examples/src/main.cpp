/*
 * Builds two shapes, feeds the number made into the counter and prints their areas.
 */
#include <stdio.h>

#include "counter.h"
#include "shapes.h"

static double total_area(const Shape *const *shapes, int count) {
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += shapes[i]->area();
  return sum;
}

int main() {
  Square square(2);
  Circle circle(1);
  const Shape *shapes[] = {&square, &circle};
  // Both constructors have run by now, so made() returns 2 and the counter's total becomes 2.
  counter_add(Shape::made());
  double area = total_area(shapes, 2);
  printf("%s: %d made, largest area %.2f, total %.2f\n", greeting(), counter_total(),
         largest(square.area(), circle.area()), area);
  return counter_calls() == 1 ? 0 : 1;
}
