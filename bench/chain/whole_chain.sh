#!/usr/bin/env bash
# The whole chain against the simulator, as a user would run it: for each scenario a 5 MHz
# crystal is calibrated, measured as a multiscan with a step part-way, and `velmora-cli stats
# --json` compares an interval before the step with one after it, once from the fit and once
# from the threshold chain's columns. whole_chain.py sets the intervals from the simulator's
# truth log and prints the shifts beside the truth.
#   bench/chain/whole_chain.sh [WORKDIR] [SCENARIO...]   (scenarios: damping liquid mass asym)
# Exits 1 when a scenario misses its limits.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${VELMORA_BUILD_DIR:-$root/build}/bin
work=${1:-/tmp/velmora-whole-chain}
shift || true
scenarios=("$@")
[ ${#scenarios[@]} -eq 0 ] && scenarios=(damping liquid mass asym)
# The step's scenario second (one second per sweep) and the measurement sweeps to answer:
# by default about 45 cycles of five overtones before the step and 50 after it.
step_at=${WHOLE_CHAIN_STEP_AT:-250}
sweeps=${WHOLE_CHAIN_SWEEPS:-520}

options_of() {
    case "$1" in
    damping) echo "--diss-step 1428@$step_at" ;;
    liquid) echo "--liquid-step -714@$step_at" ;;
    mass) echo "--mass-step -20@$step_at --diss-step 40@$step_at" ;;
    asym) echo "--diss-step 1428@$step_at --branch-phase 30" ;;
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
    # shellcheck disable=SC2046
    start_sim "$link" sim.log --sweep-clock 1 --truth "$dir/truth.csv" $(options_of "$scenario")
    export VELMORA_PORT_GLOB="$dir/sim/ttyACM*"
    "$bin/velmora-cli" acquire --source calibration --port "$link" --speed @5MHz_QCM > /dev/null
    # Stop once the simulator has answered enough sweeps; a run that ends by itself failed.
    multiscan_until "$link" "$sweeps" "$scenario"
    stop_sim "$link"
    python3 "$root/bench/chain/whole_chain.py" "$bin/velmora-cli" "$dir" "$scenario" "$step_at" ||
        failed=1
done
exit $failed
