#!/usr/bin/env bash
# A film grown on the simulated crystal and modelled back, as a user would run it: a 5 MHz
# crystal is calibrated in air, measured as a multiscan while the simulator grows a viscoelastic film
# (--film), and `velmora-cli model --json` solves the plateau after the growth against the
# interval before it; film_run.py compares the solution and the Voigt thickness with what the
# simulator put in.
#   bench/films/film_run.sh [WORKDIR] [SCENARIO...]   (scenarios: air water)
# Exits 1 when a scenario misses its limits.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${VELMORA_BUILD_DIR:-$root/build}/bin
work=${1:-/tmp/velmora-film-run}
shift || true
scenarios=("$@")
[ ${#scenarios[@]} -eq 0 ] && scenarios=(air water)
# The film starts growing at this scenario second (one second per sweep) and grows for a minute;
# the run answers this many measurement sweeps (five overtones a cycle).
start_at=${FILM_RUN_START_AT:-150}
grow_s=${FILM_RUN_GROW_S:-60}
sweeps=${FILM_RUN_SWEEPS:-420}
film="50,2e7,30"

options_of() {
    case "$1" in
    air) echo "--film $film@$start_at:$grow_s" ;;
    water) echo "--film $film@$start_at:$grow_s --medium 1.0002" ;;
    *) echo "unknown scenario $1" >&2; exit 2 ;;
    esac
}

sim=""
acquire=""
stop_all() { kill $acquire $sim 2>/dev/null || true; }
trap stop_all EXIT

failed=0
for scenario in "${scenarios[@]}"; do
    dir="$work/$scenario"
    rm -rf "$dir"
    mkdir -p "$dir/sim"
    cd "$dir"
    link="$dir/sim/ttyACM0"
    export VELMORA_PORT_GLOB="$dir/sim/ttyACM*"
    # Calibrated in air, as users do before the liquid goes in; then the same crystal under the
    # scenario's load.
    "$bin/velmora-sim" --crystal 5 --link "$link" > sim-calibration.log 2>&1 &
    sim=$!
    for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
    "$bin/velmora-cli" acquire --source calibration --port "$link" --speed @5MHz_QCM > /dev/null
    kill $sim
    wait $sim 2>/dev/null || true
    for _ in $(seq 50); do [ -e "$link" ] || break; sleep 0.1; done
    # shellcheck disable=SC2046
    "$bin/velmora-sim" --crystal 5 --sweep-clock 1 --truth "$dir/truth.csv" --link "$link" \
        $(options_of "$scenario") > sim.log 2>&1 &
    sim=$!
    for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
    "$bin/velmora-cli" acquire --source multiscan --port "$link" --speed x < /dev/null > acquire.log &
    acquire=$!
    while [ "$(($(wc -l < truth.csv) - 1))" -lt "$sweeps" ]; do
        kill -0 $acquire 2>/dev/null || { echo "$scenario: the acquisition ended early" >&2; exit 1; }
        sleep 1
    done
    kill -INT $acquire
    wait $acquire || true
    kill $sim 2>/dev/null || true
    wait $sim 2>/dev/null || true
    python3 "$root/bench/films/film_run.py" "$bin/velmora-cli" "$dir" "$scenario" "$start_at" \
        "$grow_s" || failed=1
done
exit $failed
