#!/usr/bin/env bash
# Runs the screenshot tool in a home of its own under a temporary folder, so that nothing lands in
# the user's home, configuration or installer root; the temporary folder goes at the end.
# Usage: scripts/screenshots-private.sh <tool> <output folder> [skin name]
set -euo pipefail
tool="${1:?usage: screenshots-private.sh <tool> <output folder> [skin]}"
out="${2:?usage: screenshots-private.sh <tool> <output folder> [skin]}"
shift 2
home="$(mktemp -d "${TMPDIR:-/tmp}/vantora-shots-XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run" "$home/tmp"
status=0
env -u VANTORA_RUNTIME_DIR -u VANTORA_CONFIG_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_DESKTOP_DIR="$home/Desktop" \
    XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" MIRNEL_ROOT="$home/mirnel" \
    "$tool" "$out" "$@" || status=$?
[ "$status" -eq 0 ] || echo "screenshots failed (exit $status)" >&2
exit "$status"
