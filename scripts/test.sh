#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test with CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"
build=${VELMORA_BUILD_DIR:-$root/build}
cd "$build"
# Most tests wait on the simulator, the acquisition children and their timers rather than
# compute, so twice as many as there are cores run side by side.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$((2 * $(nproc)))" --timeout 600
