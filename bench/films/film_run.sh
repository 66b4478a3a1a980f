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

# shellcheck source=bench/sim_run.sh
source "$root/bench/sim_run.sh"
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
    start_sim "$link" sim-calibration.log
    "$bin/velmora-cli" acquire --source calibration --port "$link" --speed @5MHz_QCM > /dev/null
    stop_sim "$link"
    # shellcheck disable=SC2046
    start_sim "$link" sim.log --sweep-clock 1 --truth "$dir/truth.csv" $(options_of "$scenario")
    multiscan_until "$link" "$sweeps" "$scenario"
    stop_sim "$link"
    python3 "$root/bench/films/film_run.py" "$bin/velmora-cli" "$dir" "$scenario" "$start_at" \
        "$grow_s" || failed=1
done
exit $failed
