#!/usr/bin/env bash
# A weekend's multiscan, compressed: a 24 h-equivalent run with --archive against velmora-sim
# while the instrument is unplugged and plugged back every hour-equivalent, the data disk is
# filled and freed twice, and the acquisition child is killed once near the end.
#
# An hour-equivalent is the sweeps a real instrument makes in an hour ($SWEEPS_PER_HOUR, about
# 1.8 s a sweep at 100 us a point); the simulator answers at once, so the run goes as fast as
# this machine fits the sweeps, and the faults come at sweep counts, not wall times.
#
# Reports: the resident memory of velmora-cli, its acquisition child and the simulator over
# time (soak.tsv; max and end below), the rows in the files against the rows the run says it
# made, and every gap in the CSV's time with the markers of the metadata ("rows lost: …",
# "instrument lost", "instrument back").
#
# The run works in a new private folder (mktemp -d), removed at the end; the data lives on a
# tmpfs mounted at its "data" (needs root; without it the disk is not filled). The tables and
# outputs (soak.tsv, faults.log, *.out) are copied to RESULTS_DIR, a new folder.
#
# usage: bench/soak/soak_faults.sh [BUILD_DIR] [RESULTS_DIR]
#   SOAK_HOURS=24       hour-equivalents to run (0.2 for a few minutes)
#   SWEEPS_PER_HOUR=2000
#   RESULTS_DIR defaults to soak-faults-YYYYmmdd-HHMMSS in the working directory; it must not
#   exist.
# Not part of CI.
set -euo pipefail

hours=${SOAK_HOURS:-24}
per_hour=${SWEEPS_PER_HOUR:-2000}
build=$(cd "${1:-build}/bin" && pwd)
results=$(realpath -m "${2:-soak-faults-$(date +%Y%m%d-%H%M%S)}")
total=$(awk -v h="$hours" -v n="$per_hour" 'BEGIN { printf "%d", h * n }')

mkdir "$results"
# A folder of its own, made anew and closed to others: as root, the programs copied there run
# and a tmpfs is mounted there, so no fixed path that another user could make or swap first.
dir=$(mktemp -d "${TMPDIR:-/tmp}/velmora-soak-faults.XXXXXX")
small_disk=no
sim=0
cli=0
cleanup() {
    [ "$cli" -gt 0 ] && kill -INT "$cli" 2>/dev/null || true
    [ "$sim" -gt 0 ] && kill "$sim" 2>/dev/null || true
    [ "$sim" -gt 0 ] && wait "$sim" 2>/dev/null || true
    cp "$dir"/soak.tsv "$dir"/faults.log "$dir"/*.out "$results"/ 2>/dev/null || true
    cd /
    [ "$small_disk" = yes ] && umount -l "$dir/data" 2>/dev/null || true
    # Never into a file system mounted below it, should the tmpfs still be there.
    rm -rf --one-file-system "$dir"
}
trap cleanup EXIT
mkdir "$dir/bin" "$dir/data"
cp "$build/velmora-cli" "$build/velmora-sim" "$dir/bin/"
bin="$dir/bin"
cd "$dir"

# The data disk: the archive takes some 30 kB a sweep, the calibration 8 MB.
disk_mb=$(awk -v s="$total" 'BEGIN { printf "%d", 64 + s * 0.05 }')
if mount -t tmpfs -o "size=${disk_mb}m" velmora-soak "$dir/data" 2>/dev/null; then
    small_disk=yes
else
    echo "soak: cannot mount a tmpfs at $dir/data (not root?); the disk will not be filled"
fi

port="$dir/dev/ttyACM0"
plug() {
    "$bin/velmora-sim" --crystal 5 --verbose --link "$port" >>sim.out 2>&1 &
    sim=$!
    for _ in $(seq 100); do [ -e "$port" ] && return; sleep 0.1; done
    echo "soak: the simulator did not come up" >&2
    exit 1
}
unplug() {
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
}
export VELMORA_PORT_GLOB="$dir/dev/ttyACM*"

plug
(cd data && "$bin/velmora-cli" acquire --source calibration --port "$port" \
    --speed @5MHz_QCM >"$dir/calibration.out" 2>&1)

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
children() { cat "/proc/$1/task/$1/children" 2>/dev/null || true; }
sweeps() { grep -c 'sweep #' sim.out || true; }
free_kb() { df -k --output=avail data | tail -1 | tr -d ' '; }

before=$(sweeps)
(cd data && exec "$bin/velmora-cli" acquire --source multiscan --port "$port" --speed x \
    --archive >"$dir/acquire.out" 2>&1) &
cli=$!
start=$(date +%s)

# The faults, as sweep counts: an unplug at every hour-equivalent (at least one), the disk
# full at a third and at two thirds of the run for 3 % of it each, the child killed at 90 %.
unplugs=()
n=$(awk -v h="$hours" 'BEGIN { n = int(h); print (n < 1 ? 1 : n) }')
for i in $(seq "$n"); do unplugs+=($((total * i / (n + 1)))); done
fills=($((total / 3)) $((total * 2 / 3)))
fill_for=$((total * 3 / 100 > 20 ? total * 3 / 100 : 20))
kill_at=$((total * 9 / 10))
filled_until=-1
child_killed=no

say() { printf '[%5ds, sweep %6d] %s\n' $(($(date +%s) - start)) "$1" "$2" | tee -a faults.log; }

printf 'seconds\tsweeps\tcli_rss_kb\tchild_rss_kb\tsim_rss_kb\tcsv_rows\tdisk_free_kb\n' >soak.tsv
last_sample=0
while kill -0 "$cli" 2>/dev/null; do
    done_sweeps=$(($(sweeps) - before))
    now=$(date +%s)
    if [ $((now - last_sample)) -ge 2 ]; then
        last_sample=$now
        child=0
        for kid in $(children "$cli"); do child=$((child + $(rss_kb "$kid"))); done
        csv=$(ls data/logged_data/*_multi_.csv 2>/dev/null | head -1 || true)
        rows=0
        [ -n "$csv" ] && rows=$(($(wc -l <"$csv") - 1))
        printf '%d\t%d\t%s\t%s\t%s\t%d\t%s\n' $((now - start)) "$done_sweeps" "$(rss_kb "$cli")" \
            "$child" "$(rss_kb "$sim")" "$rows" "$(free_kb)" >>soak.tsv
    fi
    if [ ${#unplugs[@]} -gt 0 ] && [ "$done_sweeps" -ge "${unplugs[0]}" ]; then
        say "$done_sweeps" "instrument unplugged"
        unplug
        sleep 5
        plug
        say "$done_sweeps" "instrument plugged back"
        unplugs=("${unplugs[@]:1}")
    fi
    if [ "$small_disk" = yes ] && [ ${#fills[@]} -gt 0 ] && [ "$done_sweeps" -ge "${fills[0]}" ]; then
        # What the run writes meanwhile may leave a little room: a second filler takes it.
        fallocate -l "$(($(free_kb) * 1024))" data/filler 2>/dev/null || true
        dd if=/dev/zero of=data/filler2 bs=4k 2>/dev/null || true
        say "$done_sweeps" "disk filled ($(free_kb) kB free)"
        filled_until=$((done_sweeps + fill_for))
        fills=("${fills[@]:1}")
    fi
    if [ "$filled_until" -ge 0 ] && [ "$done_sweeps" -ge "$filled_until" ]; then
        rm -f data/filler data/filler2
        say "$done_sweeps" "disk freed ($(free_kb) kB free)"
        filled_until=-1
    fi
    if [ "$child_killed" = no ] && [ "$done_sweeps" -ge "$kill_at" ]; then
        kids=$(children "$cli")
        say "$done_sweeps" "acquisition child killed (${kids:-none})"
        for kid in $kids; do kill -KILL "$kid" 2>/dev/null || true; done
        child_killed=yes
        for _ in $(seq 100); do
            grep -q 'acquisition stopped' acquire.out && break
            sleep 0.1
        done
        if grep -q 'acquisition stopped' acquire.out; then
            say "$done_sweeps" "velmora-cli says: [acquisition stopped]; Ctrl-C"
        else
            say "$done_sweeps" "velmora-cli did not tell within 10 s; Ctrl-C"
        fi
        kill -INT "$cli"
    fi
    sleep 0.5
done
set +e
wait "$cli"
status=$?
set -e
cli=0
rm -f data/filler data/filler2

echo
echo "=== soak: $hours hour-equivalents ($total sweeps), $(($(date +%s) - start)) s"
echo "simulator: $(($(sweeps) - before)) multiscan sweeps answered"
echo "velmora-cli acquire exit status $status; its last line:"
tail -n 1 acquire.out
run=$(ls data/logged_data/*_multi_.json | head -1)
run=${run%.json}
echo "rows in the files: $(($(wc -l <"$run.csv") - 1)) in the CSV," \
    "$(($(wc -l <"$run.sweeps.csv") - 1)) in the per-sweep file"
awk -F'\t' 'NR > 1 {
        for (i = 3; i <= 5; i++) { if ($i > max[i]) max[i] = $i; end[i] = $i }
    } END {
        printf "resident memory, max / end (kB): velmora-cli %d / %d, child %d / %d, simulator %d / %d\n",
            max[3], end[3], max[4], end[4], max[5], end[5]
    }' soak.tsv
python3 - "$run" <<'EOF'
import json, sys
run = sys.argv[1]
meta = json.load(open(run + ".json"))
print("metadata: results_received", meta.get("results_received"), "rows_written",
      meta.get("rows_written"), "stop_time", meta.get("stop_time"))
events = meta.get("events", [])
print(f"markers ({len(events)}):")
for e in events:
    print(f"  {e.get('time_s', float('nan')):9.1f} s  {e.get('label')}")
times = []
with open(run + ".csv", newline="") as f:
    next(f)
    for line in f:
        times.append(float(line.split(",")[2]))
steps = sorted(b - a for a, b in zip(times, times[1:]))
usual = steps[len(steps) // 2] if steps else 0
print(f"gaps in the CSV's time (over 3 x the usual {usual:.2f} s between rows):")
for a, b in zip(times, times[1:]):
    if b - a > max(3 * usual, 3):
        near = [e["label"] for e in events if a - 5 <= e.get("time_s", -1e9) <= b + 5]
        print(f"  {a:9.1f} s to {b:9.1f} s ({b - a:6.1f} s): {'; '.join(near) or 'NO MARKER'}")
EOF
echo "most rows waiting for the disk at once:" \
    "$(grep -o '[0-9]* rows\? waits\? to be written' acquire.out | sort -n | tail -1 || true)"
echo "archive: $(ls -l "$run.h5" | awk '{print $5}') bytes"
grep -h 'archive' acquire.out | sort | uniq -c | head -5 || true
echo "results: $results"
