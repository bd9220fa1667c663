// Shapes with a virtual area and a count of the shapes made.
#ifndef SHAPES_H
#define SHAPES_H

class Shape {
 public:
  Shape();
  virtual ~Shape();
  virtual double area() const = 0;
  static int made();

 private:
  static int s_made;
};

class Square : public Shape {
 public:
  explicit Square(double side) : m_side(side) {}
  double area() const override;

 private:
  double m_side;
};

class Circle : public Shape {
 public:
  explicit Circle(double radius) : m_radius(radius) {}
  double area() const override;

 private:
  double m_radius;
};

template <typename T>
T largest(T a, T b) {
  return a > b ? a : b;
}

#endif
