#!/usr/bin/env bash
# consume.sh <prefix> <libdir> <bindir> <README.md> <this folder> <work parent> <C++ compiler> [compiler flags]
#
# Builds a client and two plug-ins against an installed prefix (see
# install.sh), outside the source tree and from installed files only: once
# with find_package(Ombrix) and ombrix_plugin(), once with pkg-config
# (ombrix for the client, ombrix-plugin for the plug-ins). The client is the
# README's embedding snippet, compiled as it stands between its markers. Each
# build then runs: the installed checker passes the configuration, the
# sending plug-in's status-bar call reaches the receiving one, and the client
# ends by itself with status 0 once the library has worked off the shutdown
# and posted quit. A configuration that cannot be read ends the client with
# status 1. The compiler flags are the build's own ABI-relevant ones (the
# sanitizers): a plug-in is built as its host is.
set -euo pipefail
prefix=$1 libdir=$2 bindir=$3 readme=$4 here=$5 parent=$6 cxx=$7
flags=${8:-}
jobs=$(nproc)
mkdir -p "$parent"
work=$(mktemp -d "$parent/consume.XXXXXX")
warnings="-Wall -Wextra -Wpedantic -Werror"
# Optimised as a plug-in author builds, so that a missing -fno-optimize-sibling-calls would show.
optimise="-O2 -g"

fail() {
  echo "FAIL: $*" >&2
  echo "(the scratch folder $work is kept)" >&2
  exit 1
}
started=$(date +%s%N)
step() {
  local tenths=$(( ($(date +%s%N) - started) / 100000000 ))
  echo "-- $1 (after $((tenths / 10)).$((tenths % 10)) s)"
}

# The sources, copied out of the source tree: the client from the README, the
# plug-ins and the CMake project from this folder.
src=$work/src
mkdir -p "$src"
awk '
  /<!-- client-snippet:begin -->/ { inside = 1; next }
  /<!-- client-snippet:end -->/ { inside = 0; next }
  inside && /^```cpp$/ { code = 1; next }
  inside && /^```$/ { code = 0; next }
  inside && code { print }
' "$readme" >"$src/main.cpp"
[ -s "$src/main.cpp" ] || fail "no code between <!-- client-snippet:begin --> and <!-- client-snippet:end --> in $readme"
cp "$here/installplugin.h" "$here/install_sender.cpp" "$here/install_receiver.cpp" "$here/consumer/CMakeLists.txt" "$src/"

# pkg-config, the installed files' only source of paths and flags.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig
pc=$work/pkgconfig
mkdir -p "$pc"
pclibdir=$(pkg-config --variable=libdir ombrix)
[ "$(readlink -f "$pclibdir")" = "$(readlink -f "$prefix/$libdir")" ] || fail "ombrix.pc names the libdir '$pclibdir'"
# The three compilations run side by side, and beside the CMake build below.
# shellcheck disable=SC2046,SC2086
(
  pids=()
  "$cxx" $optimise $warnings $flags $(pkg-config --cflags ombrix) -o "$pc/client" "$src/main.cpp" \
    $(pkg-config --libs ombrix) -Wl,-rpath,"$pclibdir" &
  pids+=($!)
  for plugin in install_sender install_receiver; do
    "$cxx" $optimise $warnings $flags $(pkg-config --cflags ombrix-plugin) -shared -o "$pc/$plugin.so" "$src/$plugin.cpp" \
      $(pkg-config --libs ombrix-plugin) &
    pids+=($!)
  done
  built=0
  for pid in "${pids[@]}"; do wait "$pid" || built=1; done
  exit $built
) >"$pc.log" 2>&1 &
pkgconfig_build=$!

# The CMake package.
cmake -S "$src" -B "$work/cmake" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$warnings $flags" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; fail "configuring with find_package(Ombrix)"; }
found=$(sed -n 's/^Ombrix_DIR:PATH=//p' "$work/cmake/CMakeCache.txt")
[ "$found" = "$prefix/$libdir/cmake/Ombrix" ] || fail "find_package(Ombrix) found '$found', not the installed package"
cmake --build "$work/cmake" -j"$jobs" >>"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; fail "building with the CMake package"; }
step "built with find_package(Ombrix) and ombrix_plugin()"

wait "$pkgconfig_build" || { cat "$pc.log" >&2; fail "building with pkg-config"; }
step "built with pkg-config"

# Runs one build's client on a configuration that names its plug-ins.
run() {
  local kind=$1 bin=$2 plugins=$3
  local dir=$work/run-$kind
  mkdir -p "$dir/private"
  cat >"$dir/plugins.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ombrix-configuration>
  <default>Standard</default>
  <product-mode name="Standard">
    <plugin><path>receiver.xml</path></plugin>
  </product-mode>
  <core-plugins>
    <plugin><path>sender.xml</path></plugin>
  </core-plugins>
</ombrix-configuration>
XML
  cat >"$dir/receiver.xml" <<XML
<plugin-manifest>
  <name>Install test receiver</name>
  <classid>{0D6B2F4A-8C31-4E7D-9A25-61F3B0C8E472}</classid>
  <dll>$plugins/install_receiver.so</dll>
  <implements>
    <iid>{D37013FD-C1BD-4DD0-9F49-101ADC10ED64}</iid>
  </implements>
</plugin-manifest>
XML
  cat >"$dir/sender.xml" <<XML
<plugin-manifest>
  <name>Install test sender</name>
  <classid>{5E91C7A3-2F04-4B8D-B6E1-93A0D47C2B15}</classid>
  <dll>$plugins/install_sender.so</dll>
</plugin-manifest>
XML
  echo '<ui-rules/>' >"$dir/uirules.xml"

  "$prefix/$bindir/ombrix-check" --no-dump "$dir/plugins.xml" "$dir/uirules.xml" >"$dir/check.out" 2>&1 ||
    { cat "$dir/check.out" >&2; fail "$kind: the installed ombrix-check does not pass the configuration"; }

  local status=0
  (cd "$dir" && ORVANE_TEMP_DIR=$dir/private OMBRIX_LOG_LEVELS='*=4' OMBRIX_LOG_FILE=$dir/log \
     INSTALL_TEST_RECORD=$dir/record timeout 120 "$bin" "$dir/plugins.xml" "$dir/uirules.xml") \
    >"$dir/client.out" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$dir/client.out" "$dir/log" >&2 || true
    fail "$kind: the client ended with status $status, not 0"
  fi
  # Plug-in 0 is the receiver, 1 the sender: the pane carries the caller's ID
  # (ff when the runtime could not tell who called: a plug-in built without the
  # package's flags).
  local expected="registerStatusBarPane statusBar=ffffffff pane=01000001 metadata=installed-sdk master=1"
  if [ "$(cat "$dir/record" 2>/dev/null)" != "$expected" ]; then
    echo "expected: $expected" >&2
    echo "recorded: $(cat "$dir/record" 2>/dev/null || echo '(nothing)')" >&2
    fail "$kind: the sender's call did not reach the receiver once, as made"
  fi
  grep -q "Posting to exit" "$dir/log" || { cat "$dir/log" >&2; fail "$kind: the run did not end through the library's exit"; }

  status=0
  (cd "$dir" && ORVANE_TEMP_DIR=$dir/private OMBRIX_LOG_FILE=$dir/missing.log \
     timeout 60 "$bin" "$dir/missing.xml" "$dir/uirules.xml") >"$dir/missing.out" 2>&1 || status=$?
  [ "$status" -eq 1 ] || { cat "$dir/missing.out" >&2; fail "$kind: an unreadable configuration ended the client with status $status, not 1"; }
  step "$kind: the client ran"
}
run cmake "$work/cmake/client" "$work/cmake"
run pkgconfig "$pc/client" "$pc"

rm -rf "$work"
