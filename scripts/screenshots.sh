#!/usr/bin/env bash
# Renders every window and box of the programs to PNG files under Xvfb, so that layouts and colours
# can be looked at. Usage: scripts/screenshots.sh [output folder] [skin name]
# The windows run in a home of their own under a temporary folder: nothing lands in the user's home,
# configuration or installer root.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/build/screenshots}")"
skin="${2:-skyblue}"
cd "$root"
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target vantora_screenshots
mkdir -p "$out"
home="$(mktemp -d "${TMPDIR:-/tmp}/vantora-shots-XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run" "$home/tmp"
status=0
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_DESKTOP_DIR="$home/Desktop" \
    XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" MIRNEL_ROOT="$home/mirnel" \
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" \
    "$root/build/default/tools/screenshots/vantora_screenshots" "$out" "$skin" || status=$?
if [ "$status" -ne 0 ]; then
    echo "screenshots failed (exit $status)" >&2
fi
exit "$status"
