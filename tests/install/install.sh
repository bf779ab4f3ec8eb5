#!/usr/bin/env bash
# install.sh <build folder> <prefix> <libdir>: installs the build into a fresh
# prefix with cmake --install and checks what a client's loader relies on:
# each library's SONAME carries the major version, and the link name a
# client's -l finds points at it.
set -euo pipefail
build=$1 prefix=$2 libdir=$3
rm -rf "$prefix"
mkdir -p "$prefix"
cmake --install "$build" --prefix "$prefix" >"$prefix.log" || { cat "$prefix.log" >&2; exit 1; }

status=0
for lib in libombrix libombrix-platform; do
  file=$prefix/$libdir/$lib.so
  if [ ! -e "$file" ]; then
    echo "FAIL: $file (the link name for -l${lib#lib}) is not installed" >&2
    status=1
    continue
  fi
  soname=$(readelf -d "$file" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  if [ "$soname" != "$lib.so.1" ]; then
    echo "FAIL: $file has the SONAME '$soname', not '$lib.so.1'" >&2
    status=1
  elif [ ! -e "$prefix/$libdir/$soname" ]; then
    echo "FAIL: $prefix/$libdir/$soname, the file the loader looks for, is not installed" >&2
    status=1
  else
    echo "ok: $lib.so has the SONAME $soname"
  fi
done
exit $status
