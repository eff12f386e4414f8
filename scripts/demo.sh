#!/usr/bin/env bash
# Sets up and builds everything, then runs the demonstration: the real Quillcast.dll
# inside a stand-in Notepad++ under Wine, against a stand-in Discord client.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=build/mingw
prefix_tool=cmake/wine/wine-prefix.sh
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
sh "$prefix_tool" "$PWD/$build/wineprefix" "$wine" "$wineserver" start
trap 'sh "$prefix_tool" "$PWD/$build/wineprefix" "$wine" "$wineserver" stop' EXIT

echo
echo "Built $build/src/Quillcast.dll and $build/package/Quillcast-*-x64.zip"
echo
"$build/wine-run.sh" "$build/tests/demo/quillcast_demo.exe" </dev/null
