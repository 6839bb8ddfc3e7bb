#!/usr/bin/env bash
# Formats the tracked C++ sources with the project's .clang-format.
#   bash scripts/format.sh          rewrites every file that drifts
#   bash scripts/format.sh --check  lists the files that drift and fails when there is one
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing (bash scripts/setup.sh installs it)" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc')
if [ "${1:-}" = "--check" ]; then
    drift=()
    for f in "${files[@]}"; do
        [ -f "$f" ] || continue
        clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || drift+=("$f")
    done
    if [ ${#drift[@]} -gt 0 ]; then
        echo "these files differ from .clang-format (bash scripts/format.sh mends them):" >&2
        printf '  %s\n' "${drift[@]}" >&2
        exit 1
    fi
    exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -r clang-format -i
