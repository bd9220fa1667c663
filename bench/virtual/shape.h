// Classes of the virtual-call measure: the key functions of Shape, Square
// and Counter are in shape.cc, that of Keyless in keyed.cc, so uses.cc holds
// none of their vtables.
struct Shape {
  virtual ~Shape();
  virtual double area() const = 0;
  virtual const char *name() const;
  virtual void scale(int k);
};

struct Square : Shape {
  explicit Square(int side);
  ~Square() override;
  double area() const override;
  const char *name() const override;
  void scale(int k) override;
  int side;
};

struct Counter {
  virtual int get();
  virtual void bump();
  virtual int four(int a, int b, int c);
  void twice();
  int n = 0;
};

struct Keyless {
  virtual int first();
  virtual int second(int x);
};

struct Guard {
  ~Guard();
};

double total(Shape *p, Shape &r);
const char *label(const Shape &r);
void grow(Shape *p);
int guarded(Counter *c);
void drop(Shape *p);
int slot0(Counter *c);
int both(Keyless *k, Keyless &r);
int many(Counter *c, Counter &r);
