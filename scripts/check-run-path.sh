#!/usr/bin/env bash
# Checks that each program given loads its libraries only from its own folder and the system's: no
# run path (RPATH or RUNPATH) but "$ORIGIN", so no build folder travels with it.
# Usage: scripts/check-run-path.sh <program>...
set -euo pipefail
(($# > 0)) || { echo "usage: check-run-path.sh <program>..." >&2; exit 2; }
bad=0
for f in "$@"; do
    dynamic="$(readelf -d "$f")" || { echo "$f: not readable as a program" >&2; bad=1; continue; }
    while IFS= read -r paths; do
        IFS=: read -ra parts <<<"$paths"
        for p in "${parts[@]}"; do
            if [[ "$p" != '$ORIGIN' ]]; then
                echo "$f: run path $p" >&2
                bad=1
            fi
        done
    done < <(sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p' <<<"$dynamic")
done
exit $bad
