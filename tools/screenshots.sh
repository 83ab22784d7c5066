#!/bin/sh
# Makes the README's screenshots with the program's own drawing, on a virtual display:
#   tools/screenshots.sh [BUILD_FOLDER] [OUTPUT_FOLDER]
# (defaults build and docs/images). main_window.png is the main window a few seconds into the
# gallery's tour (the tour's pixel test saves it: the frame's own picture of itself); the others
# are the render view's last frame of a gallery scene as `orx-run --snapshot` saves it, the
# picture the program's Capture > Snapshot command writes. Each stays under about 150 KB.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs/images}
mkdir -p "$out"
out=$(cd "$out" && pwd)

run_on_display() {
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" dbus-run-session -- "$@"
}

# The main window running the tour.
ORX_TOUR_SCREENSHOT="$out/main_window.png" run_on_display \
  "$build/bin/orx_tour_pixel_tests" --gtest_filter='TourPixelTest.*' > /dev/null

# Render views of three scenes, as the program's snapshot writes them (PNG; the view's size).
snapshot() {
  run_on_display "$build/bin/orx-run" --view 480x360 --shadows --snapshot "$out/$1.png" "$root/examples/$1.orx" > /dev/null
}
snapshot textured_scene
snapshot lorenz
snapshot jelly

for image in "$out"/*.png; do
  size=$(wc -c < "$image")
  echo "$image: $size bytes"
  [ "$size" -le 153600 ] || { echo "$image is larger than 150 KB" >&2; exit 1; }
done
