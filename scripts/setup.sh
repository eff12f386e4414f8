#!/usr/bin/env bash
# Everything a fresh Debian machine needs, then the cross build of the DLL and tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
yaml_prefix=$(bash scripts/build-yaml-cpp.sh)
cmake --preset mingw -Dyaml-cpp_DIR="$yaml_prefix/share/cmake/yaml-cpp" >/dev/null
cmake --build --preset mingw
