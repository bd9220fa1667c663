# A recorded build becomes qel's standard input through
# scripts/compile_commands.py: the compile databases that bear and CMake write
# give the same facts as the build's own commands, quoting included, and an
# entry that cannot stand on one line is named and left out.
source "$(dirname "$0")/lib/common.bash"
convert="python3 $QEL_SOURCE_DIR/scripts/compile_commands.py"

mkdir src
printf 'const char *greeting(void) { return GREETING; }\n' > src/a.c
printf 'const char *greeting(void);\nint main(void) { return *greeting(); }\n' > src/b.c

# The facts of the two sources, as qel reads a database's lines.
check() {  # name database
  $convert "$2" > commands 2> err
  expect_eq "$1: converter status" "$?" 0
  QEL_SILENT=no "$QEL" < commands > out 2> err
  expect_eq "$1: qel status" "$?" 0
  expect_lacks "$1: compiles" err "Failed to compile"
  expect_has "$1: define with a blank and quotes" err '-DGREETING="a \"b\"" '
  expect_has "$1: a.c" out '{label="greeting" file="." lineno=1}'
  expect_has "$1: b.c" out '{label="main" file="." lineno=2}'
}

(cd src && bear --output ../bear.json -- gcc -c '-DGREETING="a \"b\""' a.c b.c > /dev/null 2>&1) ||
  fail "bear did not record the build"
check bear bear.json

printf 'cmake_minimum_required(VERSION 3.13)\nproject(p C)\nadd_executable(p a.c b.c)\n' > src/CMakeLists.txt
printf 'target_compile_definitions(p PRIVATE "GREETING=\\"a \\\\\\"b\\\\\\"\\"")\n' >> src/CMakeLists.txt
cmake -S src -B build -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > /dev/null || fail "cmake did not configure"
check cmake build/compile_commands.json

# A bare compiler name is found in PATH; a line end cannot be passed on.
cat > hand.json <<EOF2
[{"directory": "$T/src", "command": "gcc -c a.c -DGREETING='\"x\"'", "file": "a.c"},
 {"directory": "$T/src", "arguments": ["gcc", "-c", "-DX=\\n", "b.c"], "file": "b.c"}]
EOF2
$convert hand.json > commands 2> err
expect_eq "left out status" "$?" 1
expect_eq "left out message" "$(cat err)" "compile_commands.py: left out the entry of 'b.c': a line end in its words"
gcc=$(command -v gcc)
expect_eq "compiler found in PATH" "$(cat commands)" "\"$T/src\" \"$gcc\" \"-c\" \"a.c\" \"-DGREETING=\\\"x\\\"\""

finish
