#!/usr/bin/env bash
# A long multiscan run against the fast simulator, to show that nothing grows without bound.
# Once a minute it records the resident memory of velmora-cli and of its acquisition child,
# the sweeps the simulator answered, the CSV rows and the log's size (soak.tsv); at the end
# velmora-cli tells how many results it received and how many rows it wrote.
#
# The run works in a new private folder (mktemp -d), removed at the end; its tables and outputs
# (soak.tsv, *.out) are copied to RESULTS_DIR, a new folder.
#
# usage: scripts/soak.sh [SECONDS] [BUILD_DIR] [RESULTS_DIR]
#   RESULTS_DIR defaults to soak-YYYYmmdd-HHMMSS in the working directory; it must not exist.
set -euo pipefail

duration=${1:-3600}
build=$(cd "${2:-build}/bin" && pwd)
results=$(realpath -m "${3:-soak-$(date +%Y%m%d-%H%M%S)}")
mkdir "$results"
# A folder of its own, made anew and closed to others, so nobody can swap the programs or the
# data under the run; never a fixed path that someone else could have made first.
dir=$(mktemp -d "${TMPDIR:-/tmp}/velmora-soak.XXXXXX")
sim=0
cleanup() {
    [ "$sim" -gt 0 ] && kill "$sim" 2>/dev/null || true
    cp "$dir"/soak.tsv "$dir"/*.out "$results"/ 2>/dev/null || true
    cd /
    rm -rf --one-file-system "$dir"
}
trap cleanup EXIT
mkdir "$dir/bin"
cd "$dir"
# Own copies, so that a rebuild during the run does not change the programs under it.
cp "$build/velmora-cli" "$build/velmora-sim" bin/
bin="$dir/bin"

port="$dir/dev/ttyACM0"
"$bin/velmora-sim" --crystal 5 --verbose --link "$port" >sim.out 2>&1 &
sim=$!
for _ in $(seq 100); do [ -e "$port" ] && break; sleep 0.1; done
export VELMORA_PORT_GLOB="$dir/dev/ttyACM*"

"$bin/velmora-cli" acquire --source calibration --port "$port" --speed @5MHz_QCM >calibration.out 2>&1

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
children() { cat "/proc/$1/task/$1/children" 2>/dev/null || true; }

"$bin/velmora-cli" acquire --source multiscan --port "$port" --speed x --sampling-time -1 \
    --duration "$duration" >acquire.out 2>&1 &
cli=$!
start=$(date +%s)
before=$(grep -c 'sweep #' sim.out || true)
printf 'minutes\tcli_rss_kb\tchild_rss_kb\tsweeps_answered\tcsv_rows\tlog_bytes\n' >soak.tsv
while kill -0 "$cli" 2>/dev/null; do
    child=0
    for kid in $(children "$cli"); do child=$((child + $(rss_kb "$kid"))); done
    csv=$(ls logged_data/*.csv 2>/dev/null | head -1 || true)
    rows=0
    [ -n "$csv" ] && rows=$(($(wc -l <"$csv") - 1))
    log=$(stat -c %s "logged_data/Velmora SW.log" 2>/dev/null || echo 0)
    printf '%d\t%s\t%s\t%s\t%s\t%s\n' $((($(date +%s) - start) / 60)) "$(rss_kb "$cli")" \
        "$child" "$(($(grep -c 'sweep #' sim.out || true) - before))" "$rows" "$log" >>soak.tsv
    sleep 60 &
    wait $! || true
    kill -0 "$cli" 2>/dev/null || break
done
wait "$cli"
echo "simulator: $(($(grep -c 'sweep #' sim.out || true) - before)) multiscan sweeps answered"
tail -n 1 acquire.out
tail -n 3 soak.tsv
echo "results: $results"
