#!/usr/bin/env bash
# Installs the Debian packages the cross build and the Wine test run need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine64 nlohmann-json3-dev googletest dpkg-dev xz-utils zip)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# yaml-cpp is cross-built from Debian's source package; its deb-src entry is derived
# from the machine's own apt sources so that no mirror is named here.
if ! grep -rqsE '^(Types: .*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quillcast-src.sources >/dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quillcast-src.list >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update
fi
