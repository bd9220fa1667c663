#!/usr/bin/env python3
"""gen_functions.py N: prints a C source of N functions with the uses that
pass 2 records (calls, reads and updates of globals, statics, parameters and
locals, addresses of functions and variables), for the flatness measure of
bench_qel.sh. Names carry their number, so every function is a new one."""
import sys

n = int(sys.argv[1])
print("struct pair { int a, b; };")
print("extern int ext_value;")
print("int (*hooks[4])(int);")
for i in range(n):
    prev = i - 1 if i else 0
    print("int g%d; static int s%d;" % (i, i))
    print("""int f%(i)d(int x, struct pair *p) {
  static int calls;
  int t = x + g%(i)d;
  calls++;
  if (p) { int inner = p->a; t += inner * p->b; p->a = t; }
  s%(i)d += t;
  g%(prev)d = t ^ ext_value;
  hooks[%(i)d & 3] = (int (*)(int))0;
  int *where = &g%(i)d;
  %(call)s
  return t + *where + calls;
}""" % {"i": i, "prev": prev, "call": "t += f%d(t, p);" % prev if i else ""})
