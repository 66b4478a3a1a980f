#!/usr/bin/env python3
"""A simulated film modelled back: velmora-cli model on the plateau after the film grew.

Usage: film_run.py VELMORA_CLI RUN_DIR SCENARIO START_SCENARIO_SECONDS GROW_SECONDS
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

cli, run_dir, scenario = sys.argv[1], sys.argv[2], sys.argv[3]
start_at, grow_s = float(sys.argv[4]), float(sys.argv[5])

# What the simulator put in, and how close each scenario must come back.
DRHO, GRHO3, PHI = 50.0, 2e7, 30.0
THICKNESS_NM = DRHO * 10.0  # µg/cm² over 1.0 g/cm³ is 10 nm per µg/cm²
LIMITS = {  # relative dρ, relative |G*_3|ρ, φ in degrees, relative Voigt thickness
    "air": (0.03, 0.05, 2.0, 0.03),
    "water": (0.05, 0.10, 3.0, 0.05),
}
MEDIUM = {"air": [], "water": ["--medium", "1.0002"]}


def read_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def unix_of(clock_time):
    return datetime.fromisoformat(clock_time).timestamp()


truth = [r for r in read_rows(os.path.join(run_dir, "truth.csv")) if int(r["overtone"]) > 0]
csv_path = sorted(glob.glob(os.path.join(run_dir, "logged_data", "*_multi_.csv")))[-1]
sweeps = read_rows(csv_path[:-4] + ".sweeps.csv")
offset = statistics.median(unix_of(r["clock_time"]) - float(r["time_s"])
                           for r in sweeps if math.isfinite(float(r["time_s"])))


def relative(scenario_s):
    return min(float(r["unix_time"]) for r in truth if float(r["time_s"]) >= scenario_s) - offset


times = [float(r["time_s"]) for r in sweeps if math.isfinite(float(r["time_s"]))]
# The reference ends five sweeps before the film starts; the plateau starts twenty sweeps after
# it has grown.
reference = (max(min(times), 0.0) + 1.0, relative(start_at - 5))
plateau = (relative(start_at + grow_s + 20), max(times))
if reference[1] - reference[0] < 3.0 or plateau[1] - plateau[0] < 10.0:
    sys.exit(f"{scenario}: the run is too short for a reference and a plateau")


def model(*extra):
    out_csv = os.path.join(run_dir, "model_" + "_".join(a.strip("-") for a in extra) + ".csv")
    args = [cli, "model", csv_path, "--reference", f"{reference[0]:.3f}", f"{reference[1]:.3f}",
            "--json", "--interval", f"{plateau[0]:.3f}", f"{plateau[1]:.3f}", "-o", out_csv,
            *MEDIUM[scenario], *extra]
    return json.loads(subprocess.run(args, check=True, capture_output=True, text=True).stdout)


def mean_of(doc, key):
    value = doc.get(key, {}).get("mean")
    return float("nan") if value is None else value


solved = model()
voigt = model("--model", "voigt", "--density", "1.0")
lim = LIMITS[scenario]
rows = [
    ("dρ (µg/cm²)", DRHO, mean_of(solved, "drho_ug_cm2"), solved.get("drho_ug_cm2", {}).get("sd"),
     abs(mean_of(solved, "drho_ug_cm2") / DRHO - 1) <= lim[0], f"{100 * lim[0]:.0f} %"),
    ("\\|G*₃\\|ρ (Pa·g/cm³)", GRHO3, mean_of(solved, "grho3_pa_g_cm3"),
     solved.get("grho3_pa_g_cm3", {}).get("sd"),
     abs(mean_of(solved, "grho3_pa_g_cm3") / GRHO3 - 1) <= lim[1], f"{100 * lim[1]:.0f} %"),
    ("φ (°)", PHI, mean_of(solved, "phi_deg"), solved.get("phi_deg", {}).get("sd"),
     abs(mean_of(solved, "phi_deg") - PHI) <= lim[2], f"{lim[2]:g}°"),
    ("Voigt thickness (nm)", THICKNESS_NM, mean_of(voigt, "thickness_nm"),
     voigt.get("thickness_nm", {}).get("sd"),
     abs(mean_of(voigt, "thickness_nm") / THICKNESS_NM - 1) <= lim[3], f"{100 * lim[3]:.0f} %"),
]
print(f"\n### film {DRHO:g} µg/cm², {GRHO3:g} Pa·g/cm³, {PHI:g}° in {scenario}")
print(f"reference {reference[0]:.1f}–{reference[1]:.1f} s, plateau {plateau[0]:.1f}–{plateau[1]:.1f} s; "
      f"3:5,3 solved {solved.get('solved')} of {solved.get('rows')} rows, thin {solved.get('thin')}\n")
print("| quantity | put in | modelled (mean) | scatter (SD) | limit | met |")
print("|---|---|---|---|---|---|")
all_met = True
for name, truth_value, got, sd, met, limit in rows:
    all_met = all_met and met
    sd_text = "" if sd is None else f"{sd:.4g}"
    print(f"| {name} | {truth_value:g} | {got:.5g} | {sd_text} | {limit} | {'yes' if met else 'NO'} |")
print(f"\n{scenario}: {'met' if all_met else 'NOT met'}")
sys.exit(0 if all_met else 1)
