#!/usr/bin/env bash
# Builds the Debian package: installs what is needed, configures a Release build without
# tests and benchmarks in build-pkg/ (or $VELMORA_PKG_DIR), builds, and runs CPack.
# The .deb lands in that folder; install it with: sudo apt-get install ./velmora_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_PKG_DIR:-$root/build-pkg}
"$root/scripts/setup-deps.sh"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF -DVELMORA_SANITIZE=OFF -DVELMORA_FUZZ=OFF
cmake --build "$build" -j"${VELMORA_JOBS:-$(nproc)}"
(cd "$build" && cpack -G DEB)
ls "$build"/velmora_*.deb
