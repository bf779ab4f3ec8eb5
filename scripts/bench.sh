#!/usr/bin/env bash
# Builds optimised and runs every benchmark; each prints "RATIO ..." lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DOMBRIX_BUILD_TESTS=ON
for b in "$root"/build-bench/bench/*/ombrix-bench-*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 | grep -E '^RATIO|ABOVE' || true
done
