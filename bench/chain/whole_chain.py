#!/usr/bin/env python3
"""Shifts across a simulated step, from the fit and from the threshold chain, beside the truth.

Usage: whole_chain.py VELMORA_CLI RUN_DIR SCENARIO STEP_SCENARIO_SECONDS
RUN_DIR holds truth.csv (the simulator's truth log) and logged_data/ of one multiscan run.
"""
import csv
import glob
import json
import math
import os
import statistics
import subprocess
import sys
from datetime import datetime

cli, run_dir, scenario, step_at = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])

# What each scenario must meet: (overtones, |Δf − truth| Hz or relative, ΔΓ relative).
LIMITS = {
    "damping": "|Δf| ≤ 0.5 Hz (n = 1, 3, 5), ≤ 1 Hz (n = 7, 9); ΔΓ within 2 %",
    "asym": "|Δf| ≤ 0.5 Hz (n = 1, 3, 5), ≤ 1 Hz (n = 7, 9); ΔΓ within 2 %",
    "liquid": "Δf and ΔΓ within 1 % of ∓714·√n",
    "mass": "Δf/n within 0.3 Hz of −20 Hz",
}


def passes(n, truth_df, truth_dg, df, dg):
    if scenario in ("damping", "asym"):
        return abs(df - truth_df) <= (0.5 if n <= 5 else 1.0) and abs(dg - truth_dg) <= 0.02 * abs(truth_dg)
    if scenario == "liquid":
        return abs(df - truth_df) <= 0.01 * abs(truth_df) and abs(dg - truth_dg) <= 0.01 * abs(truth_dg)
    if scenario == "mass":
        return abs(df / n - truth_df / n) <= 0.3
    return False


def unix_of(clock_time):
    return datetime.fromisoformat(clock_time).timestamp()


def read_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


truth = [r for r in read_rows(os.path.join(run_dir, "truth.csv")) if int(r["overtone"]) > 0]
csv_path = sorted(p for p in glob.glob(os.path.join(run_dir, "logged_data", "*_multi_.csv")))[-1]
sweeps = read_rows(csv_path[:-4] + ".sweeps.csv")

# Relative time = unix time − offset, from the sweeps file's own two clocks.
offset = statistics.median(unix_of(r["clock_time"]) - float(r["time_s"])
                           for r in sweeps if math.isfinite(float(r["time_s"])))
step_unix = min(float(r["unix_time"]) for r in truth if float(r["time_s"]) >= step_at)
step_rel = step_unix - offset
times = [float(r["time_s"]) for r in sweeps if math.isfinite(float(r["time_s"]))]
initial = (max(min(times), 0.0) + 2.0, step_rel - 3.0)
if initial[1] - initial[0] < 5.0:
    sys.exit(f"{scenario}: the run has too little time before the step")
final = (step_rel + 15.0, max(times))


def truth_means(interval):
    by_n = {}
    for r in truth:
        t = float(r["unix_time"]) - offset
        if interval[0] <= t <= interval[1]:
            by_n.setdefault(int(r["overtone"]), []).append((float(r["f0_hz"]), float(r["gamma_hz"])))
    return {n: (statistics.fmean(v[0] for v in vs), statistics.fmean(v[1] for v in vs)) for n, vs in by_n.items()}


def stats(*extra):
    args = [cli, "stats", csv_path, "--initial", f"{initial[0]:.3f}", f"{initial[1]:.3f}",
            "--final", f"{final[0]:.3f}", f"{final[1]:.3f}", "--json", *extra]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return {o["n"]: o for o in json.loads(out)["overtones"]}, json.loads(out)


fit, fit_all = stats()
threshold, _ = stats("--source", "threshold")
before, after = truth_means(initial), truth_means(final)

print(f"\n### {scenario}: {LIMITS[scenario]}")
print(f"source {fit_all.get('source')}; intervals {initial[0]:.1f}–{initial[1]:.1f} s and "
      f"{final[0]:.1f}–{final[1]:.1f} s; step at {step_rel:.1f} s\n")
print("| n | truth Δf | fit Δf | threshold Δf | truth ΔΓ | fit ΔΓ | threshold ΔW/2 | met |")
print("|---|---|---|---|---|---|---|---|")
all_met = True
for n in sorted(fit):
    if n not in before or n not in after:
        continue
    tdf = after[n][0] - before[n][0]
    tdg = after[n][1] - before[n][1]
    df, dg = fit[n]["delta_f_hz"], fit[n]["delta_gamma_hz"]
    thr = threshold.get(n, {})
    met = passes(n, tdf, tdg, df, dg)
    all_met = all_met and met
    print(f"| {n} | {tdf:.2f} | {df:.2f} | {thr.get('delta_f_hz', float('nan')):.2f} | {tdg:.1f} | "
          f"{dg:.1f} ({100 * dg / tdg if tdg else float('nan'):.1f} %) | "
          f"{thr.get('delta_width_hz', float('nan')) / 2:.1f} | {'yes' if met else 'NO'} |")
print(f"\n{scenario}: {'met' if all_met else 'NOT met'}")
sys.exit(0 if all_met else 1)
