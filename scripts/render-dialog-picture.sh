#!/usr/bin/env bash
# Renders the real settings dialog under Xvfb with Wine's ordinary display driver and
# stores the picture as docs/settings-dialog.png. Needs a finished build (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
for p in xvfb x11-apps xdotool imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "$p"
done

build=build/mingw
export WINEPREFIX=$PWD/$build/wineprefix-display WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=:77
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
sleep 1
[ -d "$WINEPREFIX" ] || { /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 </dev/null || true; /usr/lib/wine/wineserver -w; }

/usr/lib/wine/wine64 "$build/tests/demo/quillcast_show_options.exe" </dev/null >/dev/null 2>&1 &
for _ in $(seq 1 60); do
  xwd -display "$DISPLAY" -name Quillcast -out /tmp/quillcast-dialog.xwd 2>/dev/null && break
  sleep 0.5
done
# Once the window exists, keep the pointer off it (a hovered control shows its tooltip)
# and give it time to paint before the real shot.
xdotool mousemove 0 0
sleep 2
xwd -display "$DISPLAY" -name Quillcast -out /tmp/quillcast-dialog.xwd
mkdir -p docs
convert xwd:/tmp/quillcast-dialog.xwd docs/settings-dialog.png
echo "wrote docs/settings-dialog.png"
