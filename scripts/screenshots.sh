#!/usr/bin/env bash
# Renders every window and box of the programs to PNG files under Xvfb, so that layouts and colours
# can be looked at. Usage: scripts/screenshots.sh [output folder] [skin name]
# It fails when a shot or the sample data behind it fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/build/screenshots}")"
skin="${2:-skyblue}"
cd "$root"
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target vantora_screenshots
mkdir -p "$out"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" \
    bash "$root/scripts/screenshots-private.sh" "$root/build/default/tools/screenshots/vantora_screenshots" "$out" "$skin"
