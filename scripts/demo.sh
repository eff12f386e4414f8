#!/usr/bin/env bash
# Builds Quillcast.dll.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
echo "Built: build/mingw/src/Quillcast.dll"
