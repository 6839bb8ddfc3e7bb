#!/usr/bin/env bash
# Installs what is missing, checks the format, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/format.sh --check
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default "$@"
