#!/usr/bin/env bash
# Installs what is missing, builds, and runs the library's main job on the sample configuration.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DOMBRIX_BUILD_TESTS=OFF -DOMBRIX_BUILD_BENCH=OFF
if [ -x "$root/build/examples/demo/ombrix-demo" ]; then
  exec "$root/build/examples/demo/ombrix-demo"
fi
exec "$root/build/examples/configdump/ombrix-configdump" "$root/examples/config/plugins.xml" "$root/examples/config/uirules.xml"
