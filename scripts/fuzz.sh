#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/ (or $VELMORA_FUZZ_DIR) and runs each for SECONDS (default 60).
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: sweep_reply number_text number_table
#                                                      control_file channel_frames multiscan_csv
#                                                      archive
#   scripts/fuzz.sh --smoke                   builds all, runs CTest's short pass of each (CI)
# $VELMORA_FUZZ_JOBS targets run side by side (default 2). Each keeps a growing corpus in
# the build folder, seeded from tests/fuzz/corpus/; a crash leaves its input next to the log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_FUZZ_DIR:-$root/build-fuzz}
smoke=0
if [ "${1:-}" = "--smoke" ]; then
    smoke=1
    shift
fi
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(sweep_reply number_text number_table control_file channel_frames multiscan_csv archive)
jobs=${VELMORA_FUZZ_JOBS:-2}

"$root/scripts/setup-deps.sh"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${generator[@]}" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON \
        -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
if [ $smoke -eq 1 ]; then
    cd "$build"
    exec ctest -L fuzz --output-on-failure -j"$(nproc)"
fi

run_one() {
    local name=$1 work="$build/fuzz-runs/$1"
    mkdir -p "$work/corpus"
    # An archive is a whole HDF5 file: its seeds are far longer than a reply or a line.
    local max_len=8192
    [ "$name" = archive ] && max_len=262144
    if "$build/bin/fuzz_$name" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/corpus" "$root/tests/fuzz/corpus/$name" \
        >"$work/log.txt" 2>&1; then
        echo "$name: $(grep -m1 'stat::number_of_executed_units' "$work/log.txt" | awk '{print $2}') executions, no finding"
    else
        echo "$name: FINDING, see $work/log.txt"
        return 1
    fi
}

status=0
pids=()
for name in "${targets[@]}"; do
    run_one "$name" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then
        wait "${pids[0]}" || status=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
