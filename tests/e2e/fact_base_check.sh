# The fact base of a build in stdin mode, with a reset between two compiles
# of C and C++ sources, passes the structural check at several detail levels.
source "$(dirname "$0")/lib/common.bash"

printf 'static int count; int bump(void) { return ++count; }\n' > a.c
printf 'struct B { virtual int f() { return 1; } }; template <class T> T id(T x) { return x; }\nint use() { B b; return b.f() + id(2); }\n' > b.cpp
printf 'int bump(void); int main(void) { return bump(); }\n' > main.c
cat > commands <<EOF2
"$T" "/usr/bin/gcc" "-c" "a.c"
"$T" "/usr/bin/g++" "-c" "b.cpp"
reset
"$T" "/usr/bin/gcc" "-c" "main.c"
EOF2
for ignore in "" "VS" "VN" "F"; do
  "$QEL" "--QEL_IGNORE=$ignore" < commands > "out$ignore" 2> "err$ignore"
  expect_eq "status ($ignore)" "$?" 0
  allow=""
  [ "$ignore" = F ] && allow="--allow CGF,CEF,CLF,CVF,CIF,FA"
  python3 "$QEL_TESTS/ta_check.py" "out$ignore" $allow > "faults$ignore" ||
    fail "structure ($ignore): $(head -5 "faults$ignore")"
  expect_has "sources ($ignore)" "out$ignore" '{label="main.c" file="./main.c"'
done
exit $((failures > 0))
