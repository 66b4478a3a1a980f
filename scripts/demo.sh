#!/usr/bin/env bash
# Installs what is needed, builds, and starts the application in the current folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"
build=${VELMORA_BUILD_DIR:-$root/build}
cd "$root"
exec "$build/bin/velmora" "$@"
