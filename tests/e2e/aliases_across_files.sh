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
finish
