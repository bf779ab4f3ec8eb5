#!/usr/bin/env bash
# Configures and builds into a build folder: scripts/build.sh <folder> [cmake options...]
# Parallel jobs: OMBRIX_JOBS, else CMAKE_BUILD_PARALLEL_LEVEL, else one per processor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
jobs=${OMBRIX_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "build.sh: the number of jobs must be a positive number, not '$jobs' (OMBRIX_JOBS / CMAKE_BUILD_PARALLEL_LEVEL)" >&2
  exit 2
fi
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j"$jobs"
