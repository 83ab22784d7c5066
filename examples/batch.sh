#!/bin/sh
# Runs examples/batch.orx without a window and writes what it makes into a folder:
#   examples/batch.sh [OUTPUT_FOLDER] [ORX_RUN]
# OUTPUT_FOLDER (default: the working directory) receives bounce.avi (the capture the script
# records), bounce.wrl (the VRML world of the run) and bounce.png (the last frame). ORX_RUN is the
# headless host (default: build/bin/orx-run beside this folder). The render view needs a display;
# on a machine without one, run it under Xvfb: xvfb-run -a examples/batch.sh out
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-.}
orx_run=${2:-$here/../build/bin/orx-run}
mkdir -p "$out"
cd "$out"
exec "$orx_run" --view 320x240 --vrml bounce.wrl --snapshot bounce.png "$here/batch.orx"
