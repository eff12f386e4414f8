#!/usr/bin/env bash
# Cross-builds yaml-cpp as a static mingw library from Debian's source package.
# The result is cached per machine; a second run only prints the install prefix.
# Usage: build-yaml-cpp.sh [cache-dir]   (prints the install prefix on stdout)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cache=${1:-${QUILLCAST_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillcast-deps}}
prefix=$cache/yaml-cpp-mingw64
stamp=$prefix/.built

if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache/yaml-cpp-src
rm -rf "$work" "$prefix"
mkdir -p "$work"
(
  cd "$work"
  apt-get source --download-only yaml-cpp >&2
  tarball=$(ls yaml-cpp_*.orig.tar.* | head -n 1)
  mkdir src
  tar -xf "$tarball" -C src --strip-components=1
  cmake -S src -B build -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF \
    -DYAML_BUILD_SHARED_LIBS=OFF >&2
  cmake --build build >&2
  cmake --install build >&2
)
touch "$stamp"
echo "$prefix"
