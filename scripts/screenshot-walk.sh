#!/usr/bin/env bash
# Walks the demonstration under Xvfb with a real pointer and keys (xdotool) and
# pictures every step: clicks on the Dropbox folder grid by their coordinates (each
# tile, then the empty place after the last), Ctrl+C on a file, Ctrl+V in another
# folder, and a search over every cloud that ends by itself.
#   scripts/screenshot-walk.sh [folder]   (default build-gallery/walk)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(realpath -m "${1:-build-gallery/walk}")
mkdir -p "$folder"
rm -f "$folder"/*.png
if [[ -x ${BUILD_DIR:-build}/nubelink && -x ${BUILD_DIR:-build}/emulator/fakecloud ]]; then
  export NUBELINK_NO_BUILD=${NUBELINK_NO_BUILD:-1}
fi
command -v xdotool >/dev/null || bash scripts/install-deps.sh
# A sanitizer build reports the system libraries' leaks at exit; pictures are the point here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

# Settings of its own (a first run), and the screen's frame buffer in a file to picture.
home=$(mktemp -d)
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
mkdir -p "$home/fb"
display=$((300 + RANDOM % 500))
Xvfb ":$display" -screen 0 1600x1000x24 -fbdir "$home/fb" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
launcher=""
cleanup() {
  if [[ -n $launcher ]]; then
    for child in $(pgrep -P "$launcher" || true); do kill "$child" 2>/dev/null || true; done
    wait "$launcher" 2>/dev/null || true
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do [[ -e $home/fb/Xvfb_screen0 ]] && break; sleep 0.1; done

shot() {
  python3 scripts/xwd-to-png.py "$home/fb/Xvfb_screen0" "$folder/$1.png"
  echo "$1: $folder/$1.png"
}
pause() { sleep "${1:-1.5}"; }

# The demonstration signs in and opens the first cloud's folder grid (Dropbox).
NUBELINK_DEMO_SCENE=folder-grid bash scripts/run.sh >"$folder/walk.log" 2>&1 &
launcher=$!
id=$(xdotool search --sync --onlyvisible --name '^Nubelink$' | head -1)
for _ in $(seq 300); do grep -q 'entering\|demo scene' "$folder/walk.log" && break; sleep 0.1; done
pause 12
eval "$(xdotool getwindowgeometry --shell "$id")"
shot 01-grid

# The grid's origin in the window and its tile size (see the pictures).
grid_x=${WALK_GRID_X:-70}
grid_y=${WALK_GRID_Y:-128}
tile_w=200
tile_h=168
columns=${WALK_COLUMNS:-4}
tile() {  # the centre of tile i, in the window
  local i=$1
  echo $((grid_x + (i % columns) * tile_w + tile_w / 2)) $((grid_y + (i / columns) * tile_h + tile_h / 2))
}
n=0
for i in 0 4 5; do
  read -r x y < <(tile "$i")
  xdotool mousemove --window "$id" "$x" "$y" click 1
  pause
  n=$((n + 1))
  shot "0$((n + 1))-click-tile-$i"
done
# The empty place after the last tile of the first row.
xdotool mousemove --window "$id" $((grid_x + columns * tile_w + 40)) $((grid_y + tile_h / 2)) click 1
pause
shot 05-click-empty

# Copy the file of tile 3, open the folder of tile 0, paste.
read -r x y < <(tile 3)
xdotool mousemove --window "$id" "$x" "$y" click 1
pause 0.5
xdotool key ctrl+c
pause 0.5
read -r x y < <(tile 0)
xdotool mousemove --window "$id" "$x" "$y" click --repeat 2 --delay 80 1
pause 4
xdotool key ctrl+v
pause 6
shot 06-pasted

# A search for "Plan" over every cloud (the demonstration's search scene starts it from
# the home page): pictured while the bar grows and after, when it has ended by itself.
# The launcher waits for its program: the program goes first, by its id.
for child in $(pgrep -P "$launcher" || true); do kill "$child" 2>/dev/null || true; done
wait "$launcher" 2>/dev/null || true
rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
NUBELINK_DEMO_SCENE=search bash scripts/run.sh >"$folder/walk-search.log" 2>&1 &
launcher=$!
for _ in $(seq 300); do grep -q 'switch cloud' "$folder/walk-search.log" && break; sleep 0.1; done
pause 9
shot 07-search-ended
pause 5
shot 08-search-still-ended
