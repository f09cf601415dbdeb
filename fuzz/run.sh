#!/usr/bin/env bash
# Builds the fuzz targets in build/fuzz and runs each for a bounded time.
#   bash fuzz/run.sh [seconds per target, default 10] [target names...]
# Each target's corpus grows in build/fuzz/fuzz/corpus/<name>, from its seeds; an input that
# breaks a target is kept as build/fuzz/fuzz/crash-<name>-* and the script ends with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}; shift || true
scripts/setup.sh
scripts/build.sh fuzz
dir=build/fuzz/fuzz
export TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/torvexa-fuzz.XXXXXX")
trap 'rm -rf "$TMPDIR"' EXIT
status=0
while read -r name seeds; do
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
  corpus=$dir/corpus/$name
  mkdir -p "$corpus"
  for seed in $seeds; do
    if [ -d "$seed" ]; then cp -r "$seed"/. "$corpus/"; else cp "$seed" "$corpus/"; fi
  done
  started=$SECONDS
  # -timeout: one input taking longer is a hang; -rss_limit_mb: memory without bound is a fault.
  if "$dir/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$dir/crash-$name-" "$corpus" >"$dir/$name.log" 2>&1; then
    echo "fuzz $name: $(grep -o 'Done [0-9]* runs' "$dir/$name.log" | tail -n1 || true) in $((SECONDS - started)) s"
  else
    echo "fuzz $name: FAULT (log $dir/$name.log)"
    tail -n 40 "$dir/$name.log"
    status=1
  fi
done <"$dir/targets.txt"
exit $status
