#!/usr/bin/env bash
# Checks that a built client's folder holds what its first sign-in needs beside the program: the
# schema upgrade's script files and the cipher library. Usage: scripts/check-client-folder.sh <folder>
set -euo pipefail
dir="${1:?usage: check-client-folder.sh <folder of Vantora>}"
missing=0
for f in Vantora libKvAlglibrary.so VantoraConfig.default.ini data/99999.dat; do
    if [[ ! -f "$dir/$f" ]]; then
        echo "missing beside the client: $dir/$f" >&2
        missing=1
    fi
done
exit $missing
