#!/usr/bin/env bash
# Draws Discord's profile card for the activity the demonstration shows last (main.cpp with
# the C++ picture and the repository button) and stores it as docs/profile-card.png. Needs
# a finished build (scripts/setup.sh) and Node.js; installs librsvg2-bin, pngquant and
# fonts-dejavu-core when missing. Given an activity JSON file, it draws that one instead.
#
#   scripts/render-card-picture.sh [ACTIVITY.json]
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
for p in librsvg2-bin pngquant fonts-dejavu-core; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "$p"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
activity=${1:-}
if [ -z "$activity" ]; then
  build=build/mingw
  demo=$build/tests/demo/quillcast_demo.exe
  [ -f "$demo" ] || { echo "no $demo: build first (scripts/setup.sh)" >&2; exit 1; }
  prefix_tool=cmake/wine/wine-prefix.sh
  wine=/usr/lib/wine/wine64
  wineserver=/usr/lib/wine/wineserver
  sh "$prefix_tool" "$PWD/$build/wineprefix" "$wine" "$wineserver" start
  trap 'sh "$prefix_tool" "$PWD/$build/wineprefix" "$wine" "$wineserver" stop; rm -rf "$scratch"' EXIT
  activity=$scratch/activity.json
  # Wine's drive Z: is the Unix root.
  "$build/wine-run.sh" "$demo" --activity-file "Z:$activity" </dev/null >"$scratch/demo.log" 2>&1 ||
    { cat "$scratch/demo.log" >&2; exit 1; }
fi

node scripts/profile-card-svg.mjs "$activity" >"$scratch/card.svg"
rsvg-convert "$scratch/card.svg" -o "$scratch/card.png"
mkdir -p docs
pngquant --force --strip --quality 80-100 --output docs/profile-card.png "$scratch/card.png"
echo "wrote docs/profile-card.png"
