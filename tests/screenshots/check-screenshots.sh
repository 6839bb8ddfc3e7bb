#!/usr/bin/env bash
# Usage: check-screenshots.sh <screenshots-private.sh> <screenshot tool>
set -euo pipefail
wrapper="${1:?}"
tool="${2:?}"
base="$(mktemp -d)"
trap 'rm -rf "$base"' EXIT
mkdir -p "$base/home" "$base/tmp" "$base/out"
status=0
env -i PATH="$PATH" HOME="$base/home" TMPDIR="$base/tmp" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
    bash "$wrapper" "$tool" "$base/out" >"$base/log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 30 "$base/log" >&2
    echo "the screenshot tool failed (exit $status)" >&2
    exit 1
fi
if [ -n "$(ls -A "$base/home")" ]; then
    echo "the screenshot tool wrote into the home it was started from:" >&2
    find "$base/home" >&2
    exit 1
fi
if [ -n "$(ls -A "$base/tmp")" ]; then
    echo "the screenshot tool left files in the temporary folder:" >&2
    find "$base/tmp" -maxdepth 2 >&2
    exit 1
fi
for shot in main items_more_tools config_hosted installer_skyblue_modules installer_skyblue_folder_dialog second_start; do
    [ -s "$base/out/$shot.png" ] || { echo "no $shot.png" >&2; exit 1; }
done
