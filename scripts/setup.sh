#!/usr/bin/env bash
# Installs the Debian packages the build needs. As root it uses apt-get;
# otherwise it names what is missing and stops.
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libxml2-dev libssl-dev libcurl4-openssl-dev
          libgtest-dev libgmock-dev libbenchmark-dev pkg-config libglib2.0-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
