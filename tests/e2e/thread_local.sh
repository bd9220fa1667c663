#!/usr/bin/env bash
# The wrapper and initialisation functions that g++ writes for thread_local
# variables stand where their variables do: one outside any namespace makes
# no class, one in a namespace is a member of that namespace.
source "$(dirname "$0")/lib/common.bash"

cat > tl.cpp <<'EOF2'
int init();
extern thread_local int etl;
namespace ns { extern thread_local int inner; }
int get() { return etl + ns::inner; }
thread_local int own = init();
int mine() { return own; }
EOF2
"$QEL" -c tl.cpp > out.ta 2> err
expect_eq "status" "$?" 0
expect_has "wrapper" out.ta 'mangle="_ZTW3etl"'
# Each membership line as the class's label and the member's mangled name.
members=$(python3 - out.ta <<'EOF2'
import re
import sys
labels, members = {}, []
for line in open(sys.argv[1]):
    m = re.match(r"M (\S+) (\S+)$", line)
    if m:
        members.append(m.groups())
        continue
    m = re.match(r'([CFV]0x\S+) \{(?:mangle="([^"]*)" )?label="([^"]*)"', line)
    if m:
        labels[m.group(1)] = m.group(2) or m.group(3)
for line in sorted("%s %s" % (labels[c], labels[m]) for c, m in members):
    print(line)
EOF2
)
expect_eq "members" "$members" "ns _ZN2ns5innerE
ns _ZTHN2ns5innerE
ns _ZTWN2ns5innerE"
expect_eq "classes" "$(grep -E '^C0x' out.ta | sed -E 's/.*label="([^"]*)".*/\1/')" "ns"
finish
