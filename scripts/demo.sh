#!/usr/bin/env bash
# Builds the program and starts it against the simulated drive.
#   bash scripts/demo.sh [program arguments...]
# The simulated drive serves station 1 on a pseudo-terminal that the connection dialog lists as
# a COM port, the same one every run, and opens on; it is stopped when the program ends. The
# demo's settings (language, serial settings) are kept in ~/.local/state/torvexa/demo.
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

# The simulated drive keeps one link path from run to run, so the port list gives it the same
# COM number each time; the demo keeps its settings file in its own state directory.
state=${XDG_STATE_HOME:-$HOME/.local/state}/torvexa
demo=$state/demo
mkdir -p "$demo"
link=${TMPDIR:-/tmp}/torvexa-demo-$(id -u)/drive
mkdir -p "$(dirname "$link")"
ports=${TORVEXA_PORTS_STATE:-$state/ports}
simulator_pid=""
stop_simulator() {
  if [ -n "$simulator_pid" ]; then
    kill "$simulator_pid" 2>/dev/null || true
    wait "$simulator_pid" 2>/dev/null || true
  fi
}
trap stop_simulator EXIT

# Earlier demos left their temporary link paths in the port-number file: drop those that are gone.
if [ -f "$ports" ]; then
  awk '{ path = substr($0, index($0, " ") + 1) } path !~ /\/torvexa-demo\.[A-Za-z0-9]+\/drive$/' \
    "$ports" >"$ports.tmp" && mv "$ports.tmp" "$ports"
fi

if [ -x "$simulator" ]; then
  rm -f "$link"
  "$simulator" --link "$link" >"$demo/drivesim.log" 2>&1 &
  simulator_pid=$!
  for _ in $(seq 50); do
    [ -e "$link" ] && break
    kill -0 "$simulator_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -e "$link" ]; then
    export TORVEXA_PORTS="$link${TORVEXA_PORTS:+:$TORVEXA_PORTS}"
    # The drive's COM number: the one it had before, else the first free one, kept in the
    # port-number file; the settings file names it, so the connection dialog opens on it.
    mkdir -p "$(dirname "$ports")"
    touch "$ports"
    number=$(awk -v p="$link" 'substr($0, index($0, " ") + 1) == p { print $1; exit }' "$ports")
    if [ -z "$number" ]; then
      number=$(awk '{ used[$1] = 1 } END { n = 1; while (used[n]) n++; print n }' "$ports")
      echo "$number $link" >>"$ports"
    fi
    if [ -f "$demo/Torvexa.ini" ] && grep -q '^ComNum' "$demo/Torvexa.ini"; then
      sed -i "s/^ComNum *=.*/ComNum = $number/" "$demo/Torvexa.ini"
    elif [ -f "$demo/Torvexa.ini" ]; then
      printf '[ComPort]\nComNum = %s\n' "$number" >>"$demo/Torvexa.ini"
    else
      printf '[ComPort]\nComNum = %s\nComBaud = 38400\n' "$number" >"$demo/Torvexa.ini"
    fi
    echo "Simulated drive (station 1) on $link as COM$number: press Connect in the connection dialog."
  else
    echo "The simulated drive did not start:" >&2
    cat "$demo/drivesim.log" >&2
  fi
else
  echo "No simulated drive was built ($simulator); the program starts without one."
fi

# The settings file Torvexa.ini lives in the working directory: the demo's own; the panel file
# lies beside the program.
program=$(pwd)/$program
cd "$demo"
"$program" "$@"
