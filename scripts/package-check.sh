#!/usr/bin/env bash
# Installs the built package on a fresh minimal Debian (debootstrap into a temporary folder,
# run as root) and checks it as a new user would: velmora --help, the menu entry, the icons,
# the udev rule, and a calibration plus a short multiscan against the installed simulator.
#   scripts/package-check.sh [PACKAGE.deb] [SUITE]     (defaults: build-pkg/velmora_*.deb, bookworm)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls "$root"/build-pkg/velmora_*.deb | head -1)}
suite=${2:-bookworm}
[ "$(id -u)" = 0 ] || { echo "package-check.sh: run as root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || apt-get install -y debootstrap

target=$(mktemp -d /tmp/velmora-fresh.XXXXXX)
chmod 755 "$target" # apt's download user reads the package from it
cleanup() {
    for m in dev/pts dev proc; do umount "$target/$m" 2>/dev/null || true; done
    rm -rf --one-file-system "$target"
}
trap cleanup EXIT

debootstrap --variant=minbase "$suite" "$target" http://deb.debian.org/debian >/dev/null
cp /etc/resolv.conf "$target/etc/" 2>/dev/null || true
mount -t proc proc "$target/proc"
mount --bind /dev "$target/dev"
mount --bind /dev/pts "$target/dev/pts"
cp "$deb" "$target/tmp/velmora.deb"

chroot "$target" bash -euo pipefail -c '
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/velmora.deb >/dev/null
    velmora --help >/dev/null && echo "ok: velmora --help"
    for f in /usr/share/applications/velmora.desktop /usr/lib/udev/rules.d/70-velmora.rules \
             /usr/share/icons/hicolor/48x48/apps/velmora.png; do
        test -s "$f" && echo "ok: $f"
    done
    mkdir -p /root/run && cd /root/run
    velmora-sim --crystal 5 --link /tmp/sim/ttyACM0 >/tmp/sim.log 2>&1 &
    sleep 1
    export VELMORA_PORT_GLOB="/tmp/sim/ttyACM*"
    velmora-cli acquire --source calibration --port /tmp/sim/ttyACM0 --speed @5MHz_QCM >/dev/null
    velmora-cli acquire --source multiscan --port /tmp/sim/ttyACM0 --speed x --duration 15 | tail -n 1
    ls logged_data/*_multi_.csv >/dev/null && echo "ok: a multiscan file"
    velmora-cli acquire --source multiscan --port /tmp/sim/ttyACM0 --speed x --duration 15 \
        --archive | tail -n 1
    velmora-cli refit "$(ls logged_data/*_multi_.h5 | head -1)" | tail -n 1
    kill %1
'
echo "package-check.sh: $(basename "$deb") installs and runs on a fresh $suite"
