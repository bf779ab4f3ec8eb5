#!/usr/bin/env bash
# Builds optimised and runs every benchmark; each prints "RATIO ..." lines
# (the measured goal against its baseline in the same run, with the peak
# resident memory).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release
find "$root/build-bench/bench" -mindepth 2 -maxdepth 2 -type f -executable | sort | while read -r b; do
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 | grep -E '^RATIO' || true
done
