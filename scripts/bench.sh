#!/usr/bin/env bash
# Builds optimised and runs every benchmark program; each prints one
# "RATIO <goal>: <ratio> (target <= <n>) ..." line per goal (the system
# against its baseline in the same run, with the peak resident memory) and
# "INFO ..." lines with the figures behind them.
#
# The benchmarks need neither the tests nor the examples, so this build has
# neither. Each program runs pinned to one core, the dispatcher's to two (it
# puts its two threads on one each): the last cores this shell may use, or
# the ones OMBRIX_BENCH_CPUS names ("5" or "5,6"; the first is used alone).
# OMBRIX_JOBS limits the build's parallel jobs, as for scripts/build.sh. Arguments are passed to
# every program (e.g. --benchmark_min_time=0.2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBRIX_BUILD_BENCH=ON \
  -DOMBRIX_BUILD_TESTS=OFF -DOMBRIX_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j"${OMBRIX_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"

# The cores this shell may use, one per line.
allowed_cpus() {
  local list range
  list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
  for range in ${list//,/ }; do
    if [[ $range == *-* ]]; then seq "${range%-*}" "${range#*-}"; else echo "$range"; fi
  done
}
if [ -n "${OMBRIX_BENCH_CPUS:-}" ]; then
  IFS=, read -r -a cpus <<<"$OMBRIX_BENCH_CPUS"
else
  mapfile -t cpus < <(allowed_cpus | tail -n 2 | sort -n -r)
fi
one=${cpus[0]}
two=$one
[ ${#cpus[@]} -ge 2 ] && two="${cpus[0]},${cpus[1]}"

status=0
logs=$build/bench-logs
mkdir -p "$logs"
while read -r cores program; do
  [ -n "$program" ] || continue
  name=$(basename "$program")
  if [ "$cores" -ge 2 ]; then pin=$two; else pin=$one; fi
  echo "== $name (cores $pin)"
  # Colour codes are stripped before the grep, so that none hides a line.
  if ! taskset -c "$pin" "$program" "$@" 2>"$logs/$name.stderr" >"$logs/$name.out"; then
    echo "$name FAILED; the end of its standard error:"
    tail -n 20 "$logs/$name.stderr"
    status=1
  fi
  sed 's/\x1b\[[0-9;]*m//g' "$logs/$name.out" | grep -E '^(RATIO|INFO) ' || true
done <"$build/bench/programs.txt"
exit $status
