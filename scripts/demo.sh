#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo host with the sample plug-ins.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DOMBRIX_BUILD_TESTS=OFF -DOMBRIX_BUILD_BENCH=OFF
exec "$root/build/examples/demo/ombrix-demo"
