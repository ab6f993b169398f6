#!/usr/bin/env bash
# Pictures the transfer and task lists under Xvfb against the demonstration: a
# download paused from its row, a download cancelled after pause and resume (the run
# fails when its partial files stay), a sync run cancelled from the running tab and
# listed as completed, then the finished transfers, the New menu and the cancelled run
# again in German.
#   scripts/screenshot-lists.sh [out-dir]   (default build-gallery/scenes)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-gallery/scenes}")
mkdir -p "$out"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

picture() {  # picture <scene> <language> <file>
  local home
  home=$(mktemp -d)
  mkdir -p "$home/config/com.nubelink.desktop"
  printf '{ "AppleLanguages": ["%s"], "notfirst_launch": false }\n' "$2" >"$home/config/com.nubelink.desktop/defaults.json"
  if XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XVFB_SCREEN=1600x1000x24 \
     NUBELINK_DEMO_SCENE=$1 bash scripts/screenshot.sh "$out/$3.png" >"$out/$3.log" 2>&1; then
    echo "$3: $out/$3.png"
  else
    echo "$3: failed (see $out/$3.log)" >&2
  fi
  rm -rf "$home"
}

FAKECLOUD_DOWNLOAD_PACE_MS=${FAKECLOUD_DOWNLOAD_PACE_MS:-1500} picture transfers-paused en transfers-paused
FAKECLOUD_DOWNLOAD_PACE_MS=${FAKECLOUD_DOWNLOAD_PACE_MS:-1500} picture transfers-cancelled en transfers-cancelled
picture tasks-cancelled en tasks-cancelled
picture transfers-done de transfers-done-de
picture new-menu de new-menu-de
picture tasks-cancelled de tasks-cancelled-de
