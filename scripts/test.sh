#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DOMBRIX_BUILD_TESTS=ON -DOMBRIX_BUILD_EXAMPLES=ON
ctest --test-dir "$root/build" -j"$(nproc)" --output-on-failure --timeout 300
