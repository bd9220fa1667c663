// Small functions whose parameter and local uses the source shows plainly;
// expected.txt lists the edges qel should write for them.
int sink;

int only_read(int a, int b) { return a + b; }

int assigned(int a, int b) {
  a = b * 2;
  return a;
}

int nested(int n) {
  int total = 0;
  for (int i = 0; i < n; ++i) {
    int square = i * i;
    total += square;
  }
  {
    int again = total;
    sink = again;
  }
  return total;
}

struct Box {
  int value;
  int get() const { return value; }
  void set(int v) { value = v; }
};

int use_box(int v) {
  Box box;
  box.set(v);
  return box.get();
}

namespace {
int hidden(int x) {
  int twice = x + x;
  return twice;
}
}  // namespace

int call_hidden(int y) { return hidden(y); }

void pointer_param(int *p, int v) { *p = v; }
