#!/usr/bin/env bash
# A build in stdin mode whose sources name a complete-object constructor (an
# alias of the base-object one) before and after the source that defines it:
# every call reaches the one constructor and the alias is not written; after
# a reset the alias is unknown again; the fact base passes the structural
# check.
source "$(dirname "$0")/lib/common.bash"

printf 'struct A { A(); int n; };\nA::A() : n(1) {}\n' > a.cpp
printf 'struct A { A(); int n; };\nint before() { A a; return a.n; }\n' > before.cpp
printf 'struct A { A(); int n; };\nint after() { A a; return a.n; }\n' > after.cpp
cat > commands <<EOF2
"$T" "/usr/bin/g++" "-c" "before.cpp"
"$T" "/usr/bin/g++" "-c" "a.cpp"
"$T" "/usr/bin/g++" "-c" "after.cpp"
reset
"$T" "/usr/bin/g++" "-c" "before.cpp"
EOF2
"$QEL" < commands > out.ta 2> err
expect_eq "status" "$?" 0
python3 "$QEL_TESTS/e2e/relations.py" out.ta | grep -E '^C' > calls
expect_eq "calls" "$(cat calls)" "CEF _Z6beforev _ZN1AC1Ev
CGF _Z5afterv _ZN1AC2Ev
CGF _Z6beforev _ZN1AC2Ev"
# Only the source read after the reset names the alias without knowing it.
expect_eq "alias records" "$(grep -c 'mangle="_ZN1AC1Ev"' out.ta)" 1
python3 "$QEL_TESTS/ta_check.py" out.ta > faults || fail "structure: $(head -5 faults)"

# Uses of an alias read before the alias's definition. After the fold an
# address bears the target's name, and is one with the target's own address
# variable where the target's source takes that address too; so does an
# address that has no target until the fold (in text without DWARF, which
# does not tell a function; of a variable's alias), and a write through the
# alias stays a write. Each row: the two sources in their order, the target,
# the relations to it, the target's one record and the alias's text that no
# record holds.
printf 'int g(void);\nint (*get(void))(void) { return g; }\n' > get.c
gcc -S -o get_nodebug.s get.c
printf 'int f(void) { return 1; }\nint g(void) __attribute__((alias("f")));\n' > f.c
printf 'int f(void) { return 1; }\nint g(void) __attribute__((alias("f")));\nint (*own(void))(void) { return f; }\n' > own.c
printf 'struct A { ~A(); int n; };\nA a;\n' > use.cpp
printf 'struct A { ~A(); int n; };\nA::~A() { n = 0; }\nA b;\n' > dtor.cpp
printf 'extern int w;\nint *get(void) { return &w; }\n' > get_w.c
printf 'extern int w;\nvoid set(void) { w = 1; }\n' > set_w.c
printf 'int v;\nextern int w __attribute__((alias("v")));\n' > v.c
while IFS='|' read -r name first second target uses record alias; do
  cc=/usr/bin/gcc
  [ "${first%.cpp}" != "$first" ] && cc=/usr/bin/g++
  printf '"%s" "%s" "-c" "%s"\n' "$T" "$cc" "$first" "$T" "$cc" "$second" > commands
  "$QEL" < commands > out.ta 2> err
  expect_eq "$name: status" "$?" 0
  expect_eq "$name: uses" "$(python3 "$QEL_TESTS/e2e/relations.py" out.ta | awk -v t="$target" '$3 == t' | tr '\n' ' ')" "$uses"
  expect_eq "$name: target records" "$(grep -F -c "$record" out.ta)" 1
  expect_eq "$name: alias records" "$(grep -F -c "$alias" out.ta)" 0
  python3 "$QEL_TESTS/ta_check.py" out.ta > faults || fail "$name: structure: $(head -5 faults)"
done <<'EOF2'
C, renamed|get.c|f.c|f|CIF get f |label="&f"|label="&g"
C, merged|get.c|own.c|f|CIF get f CIF own f |label="&f"|label="&g"
C, without DWARF|get_nodebug.s|f.c|f|CIF get f |label="&f"|label="&g"
C, address of a variable|get_w.c|v.c|v|UVA get v |label="&v"|label="&w"
C, write to a variable|set_w.c|v.c|v|UGV set v |label="v"|label="w"
C++, merged|use.cpp|dtor.cpp|_ZN1AD2Ev|CIF _Z41__static_initialization_and_destruction_0ii _ZN1AD2Ev CIF _Z41__static_initialization_and_destruction_0ii _ZN1AD2Ev |label="&A::~A()"|mangle="_ZN1AD1Ev"
EOF2
finish
