#!/usr/bin/python3
"""Times the NumPy/SciPy analysis chain on a sample of an archive's sweeps and tells how long it
would take for all of them, for comparison with `velmora-cli refit ARCHIVE --jobs 1`.
Run: /usr/bin/python3 bench/archive/refit_scipy.py ARCHIVE [SAMPLE]   (SAMPLE: 200 sweeps)"""
import os
import sys
import time

import h5py
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "fixtures", "analysis"))
import reference_chain as rc  # noqa: E402


def main():
    path = sys.argv[1]
    sample = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    with h5py.File(path, "r") as f:
        sweeps = f["sweeps"]
        total = len(sweeps["record"])
        coeffs = np.array(f.attrs["baseline_coefficients"])
        plans = {int(name): f["overtones"][name].attrs for name in f["overtones"]}
        rows = np.linspace(0, total - 1, min(sample, total)).astype(int)
        inputs = []
        for row in rows:
            plan = plans[int(sweeps["overtone"][row])]
            start, step, stop = (float(sweeps[k][row]) for k in ("start_hz", "step_hz", "stop_hz"))
            counts = sweeps["magnitude"][row].astype(float)
            grid = np.arange(len(counts)) * step + start
            db = (counts * 3.3 / 4096 / 2 - 0.9) / 0.03
            inputs.append((grid, db, int(plan["savitzky_golay_window"]),
                           int(np.trunc(stop - start)) + 1, float(plan["spline_factor"])))
    began = time.perf_counter()
    for grid, db, window, points, factor in inputs:
        rc.analyse_sweep(coeffs, grid, db, window, points, factor)
    seconds = (time.perf_counter() - began) / len(inputs)
    print(f"scipy chain: {seconds * 1e3:.2f} ms a sweep over {len(inputs)} of {total} sweeps; "
          f"{1 / seconds:.1f} sweeps/s; all {total} sweeps in {seconds * total:.0f} s")


if __name__ == "__main__":
    main()
