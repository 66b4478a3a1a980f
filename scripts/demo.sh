#!/usr/bin/env bash
# Installs what is needed, builds, and starts the application in the repository's folder.
# Without an instrument (no /dev/ttyACM* and no VELMORA_PORT_GLOB) it first starts the
# instrument simulator on a pseudo-terminal and points the application at it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"
build=${VELMORA_BUILD_DIR:-$root/build}
cd "$root"

sim_pid=""
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ -z "${VELMORA_PORT_GLOB:-}" ] && ! compgen -G "/dev/ttyACM*" > /dev/null; then
    link_dir=$(mktemp -d /tmp/velmora-sim.XXXXXX)
    # A 5 MHz crystal whose resonances drop by 20 Hz per overtone number two minutes in.
    "$build/bin/velmora-sim" --crystal 5 --link "$link_dir/ttyACM0" --mass-step -20@120:20 \
        > "$link_dir/sim.log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 50); do [ -e "$link_dir/ttyACM0" ] && break; sleep 0.1; done
    export VELMORA_PORT_GLOB="$link_dir/ttyACM*"
    echo "No instrument found: the simulator runs at $link_dir/ttyACM0 (log: $link_dir/sim.log)."
    echo "Start with a Calibration (@5MHz_QCM), then a Single or Multiscan Measurement."
fi

"$build/bin/velmora" "$@"
