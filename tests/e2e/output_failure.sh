# A fact base that cannot be written ends with a message and a failing status.
source "$(dirname "$0")/lib/common.bash"

"$QEL" < /dev/null > /dev/full 2> err
status=$?
[ "$status" -ne 0 ] || fail "full disk gave status 0"
expect_has "full disk message" err "** Can't write the fact base: No space left on device"

python3 - "$QEL" > result <<'EOF2'
import os, subprocess, sys
r, w = os.pipe()
os.close(r)
p = subprocess.run([sys.argv[1]], stdin=subprocess.DEVNULL, stdout=w, stderr=subprocess.PIPE)
print(p.returncode)
print(p.stderr.decode())
EOF2
[ "$(head -1 result)" != 0 ] || fail "closed pipe gave status 0"
expect_has "closed pipe message" result "** Can't write the fact base: Broken pipe"

finish
