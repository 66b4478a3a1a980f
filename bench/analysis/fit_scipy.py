#!/usr/bin/python3
"""SciPy's least_squares(method='lm') on the sweeps that BM_fit_resonance (bench_fit.cpp) times:
the same doubles (fitSweep.h), the same model in dB, the same analytic Jacobian, the same start
and the same solver units. Prints the time per fit and what it found.
Run: /usr/bin/python3 bench/analysis/fit_scipy.py"""
import math
import os
import sys
import time
import timeit

import numpy as np
from scipy.optimize import least_squares

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "fixtures", "analysis"))
import synthetic as syn  # noqa: E402

CENTRE = 3 * 4999500.0 * (1 + 2e-4)
WIDTH = math.sqrt(3.0) * 4999500.0 / 8000.0
HEIGHT_DB = 5.0 * 3.0 ** -0.3
NOISE_DB = 0.02
SEED = 5
DB_PER_LN_POWER = 10.0 / math.log(10.0)


def ratio(height_db, d_db):
    g, r = 10.0 ** (height_db / 10.0), 10.0 ** (-d_db / 10.0)
    return math.sqrt(g * (1.0 - r) / (r * g - 1.0))


def make(points):
    strength = 10.0 ** (HEIGHT_DB / 20.0) - 1.0
    a = strength * strength + 2.0 * strength
    first = math.trunc(CENTRE) - 12000.0
    step = 18000.0 / (points - 1)
    rng = syn.Rng(SEED)
    f, y = [], []
    for i in range(points):
        fi = first + i * step
        x = 2.0 * (fi - CENTRE) / WIDTH
        f.append(fi)
        y.append(10.0 * math.log10(1.0 + a / (1.0 + x * x)) + NOISE_DB * rng.gauss())
    return np.array(f), np.array(y), CENTRE + 0.1 * WIDTH, ratio(HEIGHT_DB, 0.3) * WIDTH


def parts(p, u):
    u0, wu, a, b, c0, c1 = p
    x = 2.0 * (u - u0) / wu
    lorentz = 1.0 / (1.0 + x * x)
    power = np.maximum(c0 + c1 * u + (a + b * x) * lorentz, 1e-30)
    return x, lorentz, power


def residuals(p, u, y):
    return 10.0 * np.log10(parts(p, u)[2]) - y


def jacobian(p, u, y):
    _, wu, a, b, _, _ = p
    x, lorentz, power = parts(p, u)
    scale = DB_PER_LN_POWER / power
    dp_dx = lorentz * lorentz * (b * (1.0 - x * x) - 2.0 * a * x)
    return np.column_stack((scale * dp_dx * (-2.0 / wu), scale * dp_dx * (-x / wu),
                            scale * lorentz, scale * x * lorentz, scale, scale * u))


def fit(f, y, start_f, threshold_width):
    """The C++ fit's steps: solver units, start from the sweep's outer tenths and its highest
    five-point mean, then Levenberg-Marquardt."""
    f_mid, scale = 0.5 * (f[0] + f[-1]), 0.5 * (f[-1] - f[0])
    u = (f - f_mid) / scale
    power = 10.0 ** (y / 10.0)
    edge = max(1, len(f) // 10)
    ul, ur, pl, pr = u[:edge].mean(), u[-edge:].mean(), power[:edge].mean(), power[-edge:].mean()
    c1 = (pr - pl) / (ur - ul)
    c0 = pl - c1 * ul
    smooth = np.convolve(power, np.ones(5), "same") / np.convolve(np.ones_like(power), np.ones(5),
                                                                 "same")
    k = int(np.argmax(smooth))
    feed = c0 + c1 * u[k]
    width = threshold_width / ratio(10.0 * math.log10(smooth[k] / feed), 0.3)
    p0 = [(start_f - f_mid) / scale, width / scale, smooth[k] - feed, 0.0, c0, c1]
    r = least_squares(residuals, p0, jac=jacobian, method="lm", args=(u, y), xtol=1e-10,
                      ftol=1e-10, gtol=1e-10)
    return f_mid + r.x[0] * scale, 0.5 * r.x[1] * scale, r.nfev


def main():
    for points in (501, 18001):
        f, y, start_f, threshold_width = make(points)
        centre, gamma, nfev = fit(f, y, start_f, threshold_width)
        timer = timeit.Timer(lambda: fit(f, y, start_f, threshold_width), timer=time.process_time)
        number, _ = timer.autorange()
        times = [t / number * 1e6 for t in timer.repeat(repeat=5, number=number)]
        print(f"scipy least_squares(lm)/points:{points:<6d} median {np.median(times):9.0f} us"
              f"   min {min(times):9.0f} us   f0-truth {centre - CENTRE:+.4f} Hz"
              f"   gamma {gamma:.4f} Hz   evaluations {nfev}")


if __name__ == "__main__":
    main()
