#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo host on the sample configuration
# (arguments go to the demo host).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# The same configuration and targets as scripts/test.sh, so that whichever runs
# second finds everything built.
"$root/scripts/build.sh" "$root/build" -DOMBRIX_BUILD_TESTS=ON -DOMBRIX_BUILD_EXAMPLES=ON -DOMBRIX_BUILD_BENCH=ON
exec "$root/build/examples/demo/ombrix-demo" "$@"
