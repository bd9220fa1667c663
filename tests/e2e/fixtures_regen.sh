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
# the label and string pairs of each string section sorted at the end.
normalise() {
  local pairs
  pairs=$(mktemp -p "$T")
  sed "s|\"[^\"]*/fixtures/$2\"|\"<compile directory>\"|g" "$1" | awk -v pairs="$pairs" '
    /^\t\.section\t/ { strings = $2 ~ /^\.debug(_line)?_str/ }
    /^\t\.ident\t/ { strings = 0 }
    strings && /^\.LASF[0-9]+:$/ { label = $0; next }
    strings && label != "" { print label " " $0 > pairs; label = ""; next }
    { print }'
  sort "$pairs"
  rm "$pairs"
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
    fail "$copy differs from what its regen.sh writes"
    head -20 diff.out >&2
  fi
done

finish
