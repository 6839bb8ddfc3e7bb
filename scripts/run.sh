#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Vantora
bash scripts/check-client-folder.sh build/default/windows
# The client is a desktop program: without a display Qt would abort.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "Vantora needs a desktop display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it under Xvfb with: xvfb-run -a bash scripts/run.sh" >&2
    exit 1
fi
exec build/default/windows/Vantora "$@"
