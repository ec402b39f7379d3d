#!/usr/bin/env bash
# Starts the drive simulator on a pseudo-terminal, then the program with
# COM1 mapped to it and the configuration that logs in automatically there;
# the simulator ends with the program.
# Usage: tools/run-with-simulator.sh BUILD_DIR [program options...]
# DRAVONETH and DRIVESIM name other program and simulator commands (an
# installed copy) in place of those of BUILD_DIR.
set -euo pipefail
build=${1:?build directory}
shift
program=${DRAVONETH:-$build/bin/dravoneth}
simulator=${DRIVESIM:-$build/bin/drivesim}
dir=$(mktemp -d /tmp/dravoneth-run.XXXXXX)
link="$dir/COM1"
"$simulator" --link "$link" --control "$dir/drivesim.ctl" --log "$dir/frames.log" > "$dir/drivesim.out" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 1 100); do
  grep -q '^ready$' "$dir/drivesim.out" 2>/dev/null && break
  sleep 0.05
done
grep -q '^ready$' "$dir/drivesim.out" || { echo "drivesim did not start" >&2; exit 1; }
echo "Drive simulator on $(head -n 1 "$dir/drivesim.out"), reachable as COM1; frame log: $dir/frames.log"
DRAVONETH_PORTMAP="COM1=$link" "$program" -INIFile:Simulator.ini "$@"
