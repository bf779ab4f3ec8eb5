#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# The same configuration and targets as scripts/demo.sh, so that whichever runs
# second finds everything built; this command only adds the test run.
"$root/scripts/build.sh" "$root/build" -DOMBRIX_BUILD_TESTS=ON -DOMBRIX_BUILD_EXAMPLES=ON -DOMBRIX_BUILD_BENCH=ON
jobs=${OMBRIX_JOBS:-${CTEST_PARALLEL_LEVEL:-$(nproc)}}
ctest --test-dir "$root/build" -j"$jobs" --output-on-failure --timeout 300
