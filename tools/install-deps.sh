#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Orrikan need, and only those
# that are missing (checked with dpkg -s), so a machine that has them all is left untouched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libbenchmark-dev
  antlr libantlr-dev
  xvfb xauth dbus dbus-x11
  qt6-base-dev libqt6opengl6-dev libgl-dev libegl-dev libgl1-mesa-dri mesa-utils
  libqscintilla2-qt6-dev fonts-liberation2
  qt6-svg-dev  # graph windows copy their picture to the clipboard as SVG
  libpng-dev libjpeg-dev zlib1g-dev libgif-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  ffmpeg  # the AVI writer's tests read its files back with ffprobe
  poppler-utils  # the printing tests read the PDF files back with pdfinfo and pdftotext
  lua5.4  # bench/run.sh times the same programs in Lua beside Orrikan
  libode-dev  # the simulation benchmark runs the same scenes in ODE beside Orrikan
  clang libclang-rt-dev  # make test-fuzz: the fuzz targets are built with Clang and its libFuzzer
  libtet1.5-dev  # TetGen (AGPL-3+): the tetrahedral meshes of finite-element bodies
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
