#!/usr/bin/python3
"""The same benchmarks as bench_analysis, for the NumPy/SciPy chain, on the same inputs.
Run: /usr/bin/python3 bench/analysis/chain_numpy.py"""
import os
import sys
import timeit

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "fixtures", "analysis"))
import reference_chain as rc  # noqa: E402
import synthetic as syn  # noqa: E402
from scipy.interpolate import splrep  # noqa: E402


def report(name, fn, repeat=7, number=None):
    timer = timeit.Timer(fn)
    if number is None:
        number, _ = timer.autorange()
    times = [t / number * 1e3 for t in timer.repeat(repeat=repeat, number=number)]
    print(f"{name:<40s} median {np.median(times):9.3f} ms   min {min(times):9.3f} ms")


def main():
    cal = [np.array(v) for v in syn.calibration_sweep(5, 501)]
    coeffs = np.polyfit(cal[0], cal[1], 8)
    sweeps = {"few": syn.measurement_sweep(7, 0.5), "many": syn.measurement_sweep(11, 4.0)}
    for label, (grid, mag, _) in sweeps.items():
        grid, mag = np.array(grid), np.array(mag)
        _, tck, _, _ = rc.analyse_sweep(coeffs, grid, mag)
        report(f"numpy SweepChain/{label} ({len(tck[0])} knots)",
               lambda: rc.analyse_sweep(coeffs, grid, mag))
        filtered = rc.savitzky_golay(mag - np.polyval(coeffs, grid), 51, 3)
        x = np.arange(len(grid), dtype=float)
        report(f"scipy SplineAlone/{label}", lambda: splrep(x, filtered, k=3, s=1))
    grid, mag, ph = cal

    def post():
        cm = np.polyfit(grid, mag, 8)
        cp = np.polyfit(grid, ph, 8)
        _ = mag - np.polyval(cm, grid), ph - np.polyval(cp, grid)
        rc.find_peaks(mag, 16000), rc.find_peaks(ph, 16000)

    report("numpy CalibrationPostProcessing", post, repeat=5, number=1)
    report("scipy FindPeak (argrelextrema)",
           lambda: (rc.find_peaks(mag, 16000), rc.find_peaks(ph, 16000)), repeat=3, number=1)


if __name__ == "__main__":
    main()
