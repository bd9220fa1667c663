# Shared by the end-to-end scripts: a temporary directory removed on exit,
# checks that name what failed, and the parts of qel's output.
set -uo pipefail
: "${QEL:?QEL must name the built qel}"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$T"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_eq() {  # name got want
  if [ "$2" != "$3" ]; then
    fail "$1"
    diff <(printf '%s\n' "$3") <(printf '%s\n' "$2") >&2 || true
  fi
}

expect_has() {  # name file fixed-text
  grep -qF -- "$3" "$2" || fail "$1: no line with: ${3:0:200}"
}

expect_lacks() {  # name file fixed-text
  if grep -qF -- "$3" "$2"; then fail "$1: unexpected: ${3:0:200}"; fi
}

# The "//" lines of the start: everything before the schema.
start_lines() { sed -n '/^SCHEME TUPLE :$/q;p' "$1" | sed '$d'; }

banner_ok() {  # name file
  head -1 "$2" | grep -Eq '^// QEL 3\.0\.8 Compiled [A-Z][a-z]{2} [ 123][0-9] [0-9]{4}:[0-9]{2}:[0-9]{2}:[0-9]{2} Start: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}$' ||
    fail "$1: banner: $(head -1 "$2")"
}

# The record of the one source in the output.
source_record() { grep -E '^S0x[0-9a-f]+ \{' "$1"; }

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo ok
}
