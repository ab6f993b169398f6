#!/usr/bin/env bash
# Pictures the demonstration's scripted moments under Xvfb, which runs no compositing
# manager, so popups show their opaque form: the right-click menu, the more-clouds
# popover, the transfer list empty and with a finished download, the folder grid
# at device pixel ratios 1 and 2, a search's hits from every cloud as tiles and as
# rows, the sidebar during a search, and the History page with the New menu open.
#   scripts/screenshot-scenes.sh [out-dir]   (default build-gallery/scenes)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-gallery/scenes}")
mkdir -p "$out"
# A sanitizer build reports the system libraries' leaks at exit; pictures are the point here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

shoot() {
  local name=$1 scene=$2 scale=${3:-1}
  # Each run gets its own settings, so every scene starts as a first run.
  local home
  home=$(mktemp -d)
  local screen=1600x1000x24
  [[ $scale == 2 ]] && screen=2600x1600x24
  if XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data QT_SCALE_FACTOR=$scale XVFB_SCREEN=$screen \
     NUBELINK_DEMO_SCENE=$scene bash scripts/screenshot.sh "$out/$name.png" >"$out/$name.log" 2>&1; then
    echo "$name: $out/$name.png"
  else
    echo "$name: failed (see $out/$name.log)" >&2
  fi
  rm -rf "$home"
}

shoot folder-grid-1x folder-grid 1
shoot folder-grid-2x folder-grid 2
shoot folder-menu folder-menu 1
shoot folder-detail folder-detail 1
shoot more-clouds more-clouds 1
shoot transfers-empty transfers-empty 1
shoot transfers-completed transfers 1
shoot search-grid search 1
shoot search-list search-list 1
shoot search-sidebar search-sidebar 1
shoot history-new history-new 1
