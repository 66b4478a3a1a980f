#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

// Small measurement files written by hand, with round values whose results are worked out
// on paper beside each test.
namespace hand_csv {

inline const double nan = std::nan("");

inline void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string number(double v) {
    if (std::isnan(v))
        return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// A multiscan row with the pairs of f and legacy D given; a NaN pair is left empty.
inline std::string multi_row(const std::string& clock, double t, double temperature,
                             const std::array<double, 5>& f, const std::array<double, 5>& d,
                             int pairs = 5) {
    std::string row = "2026-12-15," + clock + "," + number(t) + "," + number(temperature);
    for (int i = 0; i < pairs; ++i)
        row += "," + number(f[std::size_t(i)]) + "," + number(d[std::size_t(i)]);
    return row + "\r\n";
}

inline const char* multi_header() {
    return "Date,Time,Relative_time,Temperature,Frequency_0,Dissipation_0,Frequency_1,"
           "Dissipation_1,Frequency_2,Dissipation_2,Frequency_3,Dissipation_3,Frequency_4,"
           "Dissipation_4\r\n";
}

// A 5 MHz multiscan run of three rows. Initial interval (0 to 2 s): at 0.5 s and 1.5 s
// overtone n sits at n * 5 MHz with a legacy D of n * 1e-5 (w_n = 10 n Hz, D_n = 2 ppm),
// except that the fundamental reads 4999999 then 5000001 Hz (mean 5 MHz, sd 1 Hz, drift
// 7200 Hz/h) and the 3rd overtone has no value at 1.5 s. Final interval (99 to 101 s): at
// 100 s f_n drops by n * shift_over_n(n) and the legacy D rises by a fifth (ΔΓ_n = n Hz).
inline std::string shifted_5MHz(const std::string& path,
                                const std::function<double(int n)>& shift_over_n) {
    std::array<double, 5> f0{}, f1{}, f2{}, d0{}, d2{};
    for (int i = 0; i < 5; ++i) {
        const int n = 2 * i + 1;
        f0[i] = f1[i] = n * 5e6;
        d0[i] = n * 1e-5;
        f2[i] = n * 5e6 + n * shift_over_n(n);
        d2[i] = n * 1.2e-5;
    }
    f0[0] = 4999999;
    f1[0] = 5000001;
    std::array<double, 5> d1 = d0;
    f1[1] = d1[1] = nan;
    write(path, multi_header() + multi_row("10:00:00", 0.5, 25.1, f0, d0) +
                    multi_row("10:00:01", 1.5, 25.2, f1, d1) +
                    multi_row("10:01:40", 100, 25.3, f2, d2));
    return path;
}

// Δf_n / n = -20 Hz on every overtone: a rigid film of 353.6 ng/cm² on a 5 MHz crystal.
inline std::string rigid_5MHz(const std::string& path = "rigid_multi_.csv") {
    return shifted_5MHz(path, [](int) { return -20.0; });
}

// A 10 MHz run, whose rows end after three pairs: at 0 s f_n = n * 10 MHz with legacy D
// 1e-5, 2e-5, 3e-5 (bandwidths 10, 20, 30 Hz); at 1.25 s the fundamental is 10 Hz lower
// with a 1 Hz wider band, the 5th overtone 50 Hz lower with a 3 Hz wider band, and the 3rd
// overtone has no value.
inline std::string short_10MHz(const std::string& path = "short_multi_.csv") {
    write(path, multi_header() +
                    multi_row("10:00:00", 0, 25, {10e6, 30e6, 50e6}, {1e-5, 2e-5, 3e-5}, 3) +
                    multi_row("10:00:01", 1.25, 25.5, {9999990, nan, 49999950},
                              {1.1e-5, nan, 3.3e-5}, 3));
    return path;
}

// A single measurement's file: `rows` rows of frequency f and legacy D 1e-5, 1 s apart.
inline std::string single(const std::string& path, double f, int rows = 3) {
    std::string text = "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation\r\n";
    for (int r = 0; r < rows; ++r)
        text += "2026-12-15,10:00:0" + std::to_string(r) + "," + number(r) + ",25," + number(f) +
                ",1e-05\r\n";
    write(path, text);
    return path;
}

} // namespace hand_csv
