# Regenerates every fixture directory in a copy with its regen.sh and compares
# the result with the committed files. The compile directory that the DWARF
# strings carry is normalised, and the string sections compared as sets: the
# compiler lays them out by the hash of their strings. Skipped when this
# machine's compiler is not the one that wrote the committed fixtures.
source "$(dirname "$0")/lib/common.bash"

written=$(sed -n 's/^[[:space:]]*\.ident[[:space:]]*"GCC: \(.*\)"$/\1/p' "$QEL_FIXTURES"/*/*.s | sort -u)
for compiler in gcc g++; do
  version=$($compiler --version | head -1)
  if [ "${version#* }" != "$written" ]; then
    echo "skipped: $compiler is '${version#* }', the fixtures were written by '$written'"
    exit 0
  fi
done

# normalise FILE DIR: the file with DIR's compile directory as one word and
# the entries (label and text) of its string sections sorted at the end.
normalise() {
  local entries
  entries=$(mktemp -p "$T")
  sed "s|\"[^\"]*/fixtures/$2\"|\"<compile directory>\"|g" "$1" | awk -v entries="$entries" '
    function flush() { if (entry != "") print entry > entries; entry = "" }
    /^\t\.section\t/ { flush(); strings = $2 ~ /^\.debug(_line)?_str/ }
    /^\t\.ident\t/ { flush(); strings = 0 }
    strings && /^\.L[A-Z]+[0-9]+:$/ { flush(); entry = $0; next }
    entry != "" { entry = entry " " $0; next }
    { print }
    END { flush() }'
  sort "$entries"
  rm "$entries"
}

cp -r "$QEL_FIXTURES" fixtures
for script in fixtures/*/regen.sh; do
  bash "$script" > regen.err 2>&1 || { fail "$script"; cat regen.err >&2; }
done
for copy in fixtures/*/*; do
  dir=${copy#fixtures/}
  dir=${dir%%/*}
  committed=$QEL_FIXTURES/${copy#fixtures/}
  if [ ! -e "$committed" ]; then
    fail "$copy is written by its regen.sh but not committed"
  elif ! diff <(normalise "$committed" "$dir") <(normalise "$copy" "$dir") > diff.out; then
    fail "$copy differs from what its regen.sh writes (<: committed, >: regenerated)"
    head -20 diff.out >&2
  fi
done

finish
