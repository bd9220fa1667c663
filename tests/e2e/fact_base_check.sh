# The fact base of a build in stdin mode, with a reset between compiles of C
# and C++ sources and a compile that fails and is scanned, passes the
# structural check and matches the schema of its own settings for a table of
# QEL_IGNORE and QEL_FORCE values. Without calls it writes no call, no
# function address and no use of one, while vtable slots still reach their
# functions.
source "$(dirname "$0")/lib/common.bash"

printf 'static int count; int bump(void) { return ++count; }\nint (*hook)(void) = bump;\n' > a.c
printf 'struct B { virtual int f() { return 1; } }; template <class T> T id(T x) { return x; }\nint use() { B b; return b.f() + id(2); }\n' > b.cpp
# A second base makes a thunk, a function of its own class code.
printf 'struct X { virtual int g() { return 2; } }; struct C : B, X { int g() override { return 3; } };\nint more() { C c; return c.g(); }\n' >> b.cpp
printf 'int bump(void); int (*pick(void))(void) { return bump; }\nint main(void) { return bump(); }\n' > main.c
printf 'int bump(void);\nint broken(void) { return bump() + ; }\n' > bad.c
cat > commands <<EOF2
"$T" "/usr/bin/gcc" "-c" "a.c"
"$T" "/usr/bin/g++" "-c" "b.cpp"
reset
"$T" "/usr/bin/gcc" "-c" "main.c"
"$T" "/usr/bin/gcc" "-c" "bad.c"
EOF2
case=0
# QEL_IGNORE|QEL_FORCE (a force list without a "V" item leaves the detail of the ignore list).
while IFS='|' read -r ignore force; do
  case=$((case + 1))
  name="ignore '$ignore' force '$force'"
  "$QEL" "--QEL_IGNORE=$ignore" "--QEL_FORCE=$force" < commands > "out$case" 2> "err$case"
  expect_eq "status ($name)" "$?" 0
  python3 "$QEL_TESTS/ta_check.py" "out$case" > "faults$case" || fail "structure ($name): $(head -5 "faults$case")"
  expect_has "sources ($name)" "out$case" '{label="main.c" file="./main.c"'
  expect_has "scanned function ($name)" "out$case" '{label="broken" file="'
  expect_has "vtable slot ($name)" "out$case" 'label="B::f()" vtable=0 '
  expect_eq "thunk ($name)" "$(grep -cE '^\$INSTANCE F[^ ]* TH$' "out$case")" 1
  if [ "${ignore#F}" != "$ignore" ]; then
    expect_eq "no calls ($name)" "$(grep -cE '^\(C|^\$INSTANCE V[^ ]* FA$' "out$case")" 0
  else
    expect_has "call of the scan ($name)" "out$case" '(CGF '
    expect_has "function address ($name)" "out$case" '(CIF '
  fi
done <<'EOF2'
|v
VS|v
VN|v
F|v
F;VS|
F;VL|o
F;V|
F|VG
|VN
EOF2
finish
