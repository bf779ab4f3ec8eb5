#!/usr/bin/env bash
# headers.sh <prefix> <C++ compiler>: compiles every installed header on its
# own (-fsyntax-only, C++20, the project's warnings as errors) with nothing
# but the installed include folders, so that each names what it uses and
# none reaches for a header that is not installed.
set -euo pipefail
prefix=$1 cxx=$2
include=$prefix/include
mapfile -t headers < <(cd "$include" && find . -name '*.h' -printf '%P\n' | sort)
[ ${#headers[@]} -gt 0 ] || { echo "FAIL: no header is installed under $include" >&2; exit 1; }

# One compiler per header, as many at once as there are processors; each
# failure prints the header's name and the compiler's complaint.
check() {
  local out
  if ! out=$(echo "#include \"$1\"" | "$cxx" -x c++ -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror \
               -I"$include" -I"$include/ombrix-platform" - 2>&1); then
    printf 'FAIL: %s does not compile on its own:\n%s\n' "$1" "$out"
    return 1
  fi
}
export -f check
export cxx include
if ! printf '%s\n' "${headers[@]}" | xargs -P "$(nproc)" -I{} bash -c 'check "$1"' _ {}; then
  exit 1
fi
echo "ok: ${#headers[@]} installed headers compile on their own"
