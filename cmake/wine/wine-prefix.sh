#!/bin/sh
# Manages the build tree's Wine prefix.
#   wine-prefix.sh PREFIX WINE WINESERVER init    create it with the null graphics driver (once)
#   wine-prefix.sh PREFIX WINE WINESERVER start   keep one wineserver alive for a test run
#   wine-prefix.sh PREFIX WINE WINESERVER stop    stop that wineserver
set -eu
prefix=$1
wine=$2
wineserver=$3
action=$4
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

case $action in
init)
  [ -f "$prefix/.quillcast-ready" ] && exit 0
  rm -rf "$prefix"
  mkdir -p "$prefix"
  # The first start of a prefix prints set-up noise; keep it out of the build log.
  "$wine" wineboot -i >"$prefix.init.log" 2>&1 </dev/null || true
  "$wineserver" -w
  # Windows can be created without a display only with the null driver, and it takes
  # effect in a new wineserver session.
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$prefix.init.log" 2>&1 </dev/null
  "$wineserver" -k || true
  "$wineserver" -w || true
  touch "$prefix/.quillcast-ready"
  ;;
start)
  # The server and the services that the first program of a session starts inherit
  # that program's output, and ctest would wait for them to end: start them here,
  # detached, before any test runs.
  "$wineserver" -p </dev/null >/dev/null 2>&1 || true
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
  ;;
stop)
  "$wineserver" -k || true
  "$wineserver" -w || true
  ;;
*)
  echo "unknown action: $action" >&2
  exit 2
  ;;
esac
