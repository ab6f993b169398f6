#!/usr/bin/env bash
# Pictures the task list's three tabs in the running program under Xvfb, against
# the demonstration's tasks (the running one moving by itself), and a local task made
# in the sync editor (a Dropbox folder to a Google Drive folder) after it has run.
#   scripts/screenshot-tasks.sh [out-dir]   (default build-gallery/scenes)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-gallery/scenes}")
mkdir -p "$out"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

for tab in scheduled running completed local rename; do
  home=$(mktemp -d)
  if XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XVFB_SCREEN=1600x1000x24 \
     NUBELINK_DEMO_SCENE=tasks-$tab bash scripts/screenshot.sh "$out/tasks-$tab.png" >"$out/tasks-$tab.log" 2>&1; then
    echo "tasks-$tab: $out/tasks-$tab.png"
  else
    echo "tasks-$tab: failed (see $out/tasks-$tab.log)" >&2
  fi
  rm -rf "$home"
done
