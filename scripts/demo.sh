#!/usr/bin/env bash
# Builds the program and starts it against the simulated drive.
#   bash scripts/demo.sh [program arguments...]
# The simulated drive serves station 1 on a pseudo-terminal that the connection dialog lists as
# a COM port; it is stopped when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
build=build/release
program=$build/torvexa
simulator=$build/tools/drivesim/drivesim
if [ ! -x "$program" ]; then
  echo "The build did not produce $program." >&2
  exit 1
fi

workdir=$(mktemp -d "${TMPDIR:-/tmp}/torvexa-demo.XXXXXX")
simulator_pid=""
stop_simulator() {
  if [ -n "$simulator_pid" ]; then
    kill "$simulator_pid" 2>/dev/null || true
    wait "$simulator_pid" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap stop_simulator EXIT

if [ -x "$simulator" ]; then
  link=$workdir/drive
  "$simulator" --link "$link" >"$workdir/drivesim.log" 2>&1 &
  simulator_pid=$!
  for _ in $(seq 50); do
    [ -e "$link" ] && break
    kill -0 "$simulator_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -e "$link" ]; then
    export TORVEXA_PORTS="$link${TORVEXA_PORTS:+:$TORVEXA_PORTS}"
    echo "Simulated drive (station 1) on $link: pick its COM port in the connection dialog."
  else
    echo "The simulated drive did not start:" >&2
    cat "$workdir/drivesim.log" >&2
  fi
else
  echo "No simulated drive was built ($simulator); the program starts without one."
fi

# From the repository root: the settings file Torvexa.ini lives in the working directory, the
# panel file beside the program.
"$program" "$@"
