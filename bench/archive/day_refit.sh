#!/usr/bin/env bash
# Times `velmora-cli refit` on a day of multiscan sweeps: a short simulator run's archive is
# stretched to 43,200 sweeps (make_day_archive), refit with one and with two jobs (wall time
# and peak memory from /usr/bin/time), and the SciPy chain is timed on a sample of the same
# sweeps (needs python3-h5py). Run after a build:  bench/archive/day_refit.sh [WORKDIR] [SWEEPS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${VELMORA_BUILD_DIR:-$root/build}/bin
work=${1:-/tmp/velmora-day-refit}
sweeps=${2:-43200}
mkdir -p "$work"
cd "$work"

if [ ! -f day.h5 ]; then
    link="$work/sim/ttyACM0"
    mkdir -p "$work/sim"
    "$bin/velmora-sim" --crystal 5 --link "$link" > sim.log 2>&1 &
    sim=$!
    trap 'kill $sim 2>/dev/null || true' EXIT
    for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
    export VELMORA_PORT_GLOB="$work/sim/ttyACM*"
    "$bin/velmora-cli" acquire --source calibration --port "$link" --speed @5MHz_QCM > /dev/null
    "$bin/velmora-cli" acquire --source multiscan --port "$link" --speed x --archive \
        --duration 30 < /dev/null > /dev/null
    short=$(ls -t logged_data/*_multi_.h5 | head -1)
    "$bin/make_day_archive" "$short" day.h5 "$sweeps"
fi

for jobs in 1 2; do
    /usr/bin/time -f "refit --jobs $jobs: %e s wall, %M kB peak memory" \
        "$bin/velmora-cli" refit day.h5 --jobs "$jobs" -o "$work/day-$jobs.csv"
done
# The NumPy side without the machine-wide OpenBLAS tuning, as bench/analysis/chain_numpy.py.
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$root/bench/archive/refit_scipy.py" day.h5 200
