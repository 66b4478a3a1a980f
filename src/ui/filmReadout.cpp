/*
 * Formats a film result as one line of text. text() checks the cases in order: no shifts, no
 * solution, a thin film with only a mass, and last the full result with uncertainties. Numbers
 * pass through fixed(), which puts a dash for anything not finite, so no "nan" or "inf" reaches
 * the line.
 */
#include "ui/filmReadout.h"

#include <cmath>

namespace film_readout {

namespace {

const QString kDash = QStringLiteral("\u2014");

QString fixed(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : kDash;
}

// " ± SD" at `decimals` places; an SD below the last place is "< 0.01", never a bare 0.00
// that would read as no uncertainty at all. The line has no room for more places.
QString sd_text(double sd, int decimals, const QString& unit = QString()) {
    if (!std::isfinite(sd))
        return QString();
    // With two decimals the last place is 0.01: an SD of 0.004 is under half of it and gives
    // "<0.01", while 0.006 rounds to 0.01.
    const double last = std::pow(10.0, -decimals);
    const QString text =
        sd < last / 2 ? QStringLiteral("<") + fixed(last, decimals) : fixed(sd, decimals);
    return QStringLiteral(" \u00b1 ") + text + unit;
}

// A value shown as a dash gets no SD, even if the SD itself is finite.
QString with_sd(double value, double sd, int decimals) {
    const QString text = fixed(value, decimals);
    return std::isfinite(value) ? text + sd_text(sd, decimals) : text;
}

QString superscript(int exponent) {
    // Listed one by one because the superscripts 1, 2 and 3 lie apart from the others in Unicode,
    // so adding an offset to the digit would not work.
    static const QChar digits[] = {0x2070, 0x00b9, 0x00b2, 0x00b3, 0x2074,
                                   0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
    QString out = exponent < 0 ? QString(QChar(0x207b)) : QString();
    for (const QChar c : QString::number(std::abs(exponent)))
        out += digits[c.digitValue()];
    return out;
}

} // namespace

QString medium_name(const films::Medium& medium) {
    if (medium.rho_eta == 0)
        return QStringLiteral("air");
    // An exact comparison: only the constant itself is named, and a value close to it is shown as
    // a number.
    if (medium.rho_eta == films::kWaterRhoEta)
        return QStringLiteral("water");
    return QStringLiteral("\u03c1\u03b7 %1").arg(medium.rho_eta, 0, 'g', 4);
}

QString scaled(double value, double sd, int decimals) {
    // Zero has no logarithm and a value that is not finite has no usable exponent, so both are
    // written without a power of ten.
    if (!std::isfinite(value) || value == 0)
        return with_sd(value, sd, decimals);
    // 2e7 with an SD of 1e5 gives exponent 7 and "2.00·10⁷ ± 0.01·10⁷"; -3.2e-5 gives exponent -5
    // and "-3.20·10⁻⁵". The SD is divided by the value's unit, so both can be compared directly.
    const int exponent = int(std::floor(std::log10(std::abs(value))));
    const double unit = std::pow(10.0, exponent);
    const QString power = QStringLiteral("\u00b710") + superscript(exponent);
    return fixed(value / unit, decimals) + power + sd_text(sd / unit, decimals, power);
}

QString text(const LiveShifts::Film& film) {
    if (film.shifts.empty())
        return QStringLiteral("Film: \u2014");
    // The arg() overload with several strings fills all places at once, so a "%" inside a name is
    // not taken for a place marker.
    const QString head = QStringLiteral("Film (%1, %2): ")
                             .arg(QString::fromStdString(LiveShifts::film_model_name(film.model)),
                                  medium_name(film.medium));
    const films::FilmResult& r = film.result;
    if (!r.ok)
        return head + QStringLiteral("no solution (%1)")
                          .arg(r.note.empty() ? QStringLiteral("no film gives these shifts")
                                              : QString::fromStdString(r.note));
    // Without a determined modulus only the mass is given; grho3, phi and the SDs are not read.
    if (!r.modulus_determined)
        return head +
               QStringLiteral("thin film, Sauerbrey %1 \u00b5g/cm\u00b2").arg(fixed(r.drho, 1));
    return head +
           QStringLiteral("d\u03c1 %1 \u00b5g/cm\u00b2   |G*\u2083|\u03c1 %2 Pa\u00b7g/cm\u00b3   "
                          "\u03c6 %3\u00b0")
               .arg(with_sd(r.drho, r.drho_sd, 2), scaled(r.grho3, r.grho3_sd, 2),
                    with_sd(r.phi, r.phi_sd, 1));
}

} // namespace film_readout
