# shellcheck shell=bash
# Shared by the scripts that run the simulator and the CLI as a user would (sourced, not run):
# start and stop the simulator on a link, and a multiscan answered until the simulator's truth
# log holds enough sweeps. Expects $bin (the programs' folder); sets $sim and $acquire, which the
# caller's EXIT trap kills.
sim=""
acquire=""
stop_all() { kill $acquire $sim 2>/dev/null || true; }

# start_sim LINK LOG ARGS...: the simulator on LINK with ARGS, its output in LOG; returns once the
# link is there.
start_sim() {
    local link=$1 log=$2
    shift 2
    "$bin/velmora-sim" --crystal 5 --link "$link" "$@" > "$log" 2>&1 &
    sim=$!
    for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
}

# stop_sim LINK: the simulator ended and its link gone.
stop_sim() {
    kill $sim 2>/dev/null || true
    wait $sim 2>/dev/null || true
    for _ in $(seq 50); do [ -e "$1" ] || break; sleep 0.1; done
}

# multiscan_until LINK SWEEPS NAME: a multiscan (its output in acquire.log) stopped once the
# truth log in the working folder counts SWEEPS sweeps; a run that ends by itself before fails
# the script.
multiscan_until() {
    "$bin/velmora-cli" acquire --source multiscan --port "$1" --speed x < /dev/null > acquire.log &
    acquire=$!
    while [ "$(($(wc -l < truth.csv) - 1))" -lt "$2" ]; do
        kill -0 $acquire 2>/dev/null || { echo "$3: the acquisition ended early" >&2; exit 1; }
        sleep 1
    done
    kill -INT $acquire
    wait $acquire || true
}
