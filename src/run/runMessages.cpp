/*
 * Translates between typed run records and the bare arrays of doubles that the channels carry.
 * encode visits the record and picks its channel and layout; decode starts from the channel,
 * checks the element's shape and rebuilds the record, or returns nothing. The arrays carry no type
 * tag, so the two directions must agree on every position. Two channels carry different records in
 * a calibration and a measurement, which is why decode also needs the run kind.
 */
#include "run/runMessages.h"

#include <cmath>

namespace run {

namespace {

// Status records: left cut-off, right cut-off, counter, read error, overtone, controller
// status. A calibration's: acquisition failed, peaks failed (twice), section, two absent.
enum StatusSlot : std::size_t { left, right, counter, read_error, overtone, controller };
// These positions overlap the measurement's: section sits at index 3, where a measurement has
// read_error. Only the run kind tells the two apart.
enum CalibrationSlot : std::size_t { acquisition, peaks, peaks_again, section };

double flag(bool value) {
    return value ? 1.0 : 0.0;
}

// An absent slot reads as false, and so does NaN or any number other than 1.
bool is_one(const std::optional<double>& slot) {
    return slot.value_or(0) == 1.0;
}

int whole(const std::optional<double>& slot) {
    const double v = slot.value_or(0);
    // Converting NaN or infinity to int is undefined, so both become 0, as does an absent slot. A
    // fraction is cut off: 2.9 gives 2.
    return std::isfinite(v) ? int(v) : 0;
}

ChannelId stamped_channel(Quantity q) {
    switch (q) {
    case Quantity::frequency:
        return ChannelId::queue3;
    case Quantity::dissipation:
        return ChannelId::queue4;
    case Quantity::temperature:
        break;
    }
    return ChannelId::queue5;
}

template <std::size_t N> std::vector<double> as_vector(const std::array<double, N>& a) {
    return {a.begin(), a.end()};
}

// All axes come first, then all curves: slot 2 has its axis at index 2 and its curve at 2 + 5 = 7.
// overtone_curves reads them back by the same offset.
Element curves_element(const OvertoneCurves& c) {
    Element e;
    e.reserve(2 * kOvertoneSlots);
    e.insert(e.end(), c.axes.begin(), c.axes.end());
    e.insert(e.end(), c.curves.begin(), c.curves.end());
    return e;
}

// One overload for each alternative of Message; std::visit does not compile if a new alternative
// has none.
struct Encoder {
    Encoded operator()(const SweepMagnitude& m) const { return {ChannelId::queue1, {m.values}}; }
    Encoded operator()(const SweepPhase& m) const { return {ChannelId::queue2, {m.values}}; }
    Encoded operator()(const StampedValue& m) const {
        return {stamped_channel(m.quantity), {{m.stamp, m.value}}};
    }
    Encoded operator()(const MeasurementStatus& m) const {
        StatusRecord r;
        r[left] = flag(m.left_cutoff_missing);
        r[right] = flag(m.right_cutoff_missing);
        r[counter] = double(m.counter);
        r[read_error] = flag(m.read_error);
        // Left absent when there is no overtone, so that the reader does not take it for index 0,
        // the fundamental.
        if (m.overtone)
            r[overtone] = double(*m.overtone);
        r[controller] = m.controller_status;
        return {ChannelId::queue6, status_element(r)};
    }
    Encoded operator()(const CalibrationProgress& m) const {
        StatusRecord r;
        r[acquisition] = flag(m.acquisition_failed);
        // Both slots get the same flag; status() reads the first of them.
        r[peaks] = r[peaks_again] = flag(m.peaks_failed);
        r[section] = double(m.section);
        return {ChannelId::queue6, status_element(r)};
    }
    Encoded operator()(const CalibrationOutcome& m) const {
        return {ChannelId::queue5, {{flag(m.acquisition_failed), flag(m.peaks_failed)}}};
    }
    Encoded operator()(const OvertoneValues& m) const {
        // Any quantity other than dissipation goes out on the frequency channel.
        const ChannelId channel = m.quantity == Quantity::dissipation ? ChannelId::queue_D_multi
                                                                      : ChannelId::queue_F_multi;
        return {channel, {as_vector(m.stamps), as_vector(m.values)}};
    }
    Encoded operator()(const OvertoneCurves& m) const {
        return {m.phase ? ChannelId::queue_P_multi : ChannelId::queue_A_multi, curves_element(m)};
    }
    Encoded operator()(const LinkState& m) const {
        return {ChannelId::queue6, {{flag(m.connected)}}};
    }
    // The order of these values is the format: sweep_fit reads them by index, so a new field must
    // be added in both places and counted in kSweepFitSlots.
    Encoded operator()(const SweepFit& m) const {
        return {ChannelId::queue_fit,
                {{double(m.overtone), m.stamp, m.temperature, flag(m.ok), m.frequency,
                  m.frequency_sd, m.gamma, m.gamma_sd, m.chi2_dof, m.threshold_frequency,
                  m.threshold_width, double(m.failure)}}};
    }
};

constexpr std::size_t kSweepFitSlots = 12;

std::optional<Message> sweep_fit(const Element& e) {
    // The length must match exactly, so an element with fewer or more values is dropped rather
    // than read with shifted fields.
    if (e.size() != 1 || e[0].size() != kSweepFitSlots)
        return std::nullopt;
    const std::vector<double>& v = e[0];
    SweepFit f;
    f.overtone = std::isfinite(v[0]) ? int(v[0]) : 0;
    f.stamp = v[1];
    f.temperature = v[2];
    f.ok = v[3] == 1.0;
    f.frequency = v[4];
    f.frequency_sd = v[5];
    f.gamma = v[6];
    f.gamma_sd = v[7];
    f.chi2_dof = v[8];
    f.threshold_frequency = v[9];
    f.threshold_width = v[10];
    f.failure = std::isfinite(v[11]) ? int(v[11]) : 0;
    return f;
}

std::optional<Message> one_curve(ChannelId channel, const Element& e) {
    if (e.size() != 1)
        return std::nullopt;
    if (channel == ChannelId::queue1)
        return SweepMagnitude{e[0]};
    // decode passes in just the two curve channels, so what is not queue1 is the phase.
    return SweepPhase{e[0]};
}

std::optional<std::array<double, 2>> pair_of(const Element& e) {
    // Needs at least two values; further ones are ignored.
    if (e.size() != 1 || e[0].size() < 2)
        return std::nullopt;
    return std::array<double, 2>{e[0][0], e[0][1]};
}

std::optional<Message> stamped(Quantity quantity, const Element& e) {
    const auto p = pair_of(e);
    if (!p)
        return std::nullopt;
    return StampedValue{quantity, (*p)[0], (*p)[1]};
}

std::optional<Message> status(const Element& e, RunKind kind) {
    // Tested before the two-array check, which would reject this shape. In a calibration the same
    // element has no meaning and falls through to that rejection.
    if (kind == RunKind::measurement && e.size() == 1 && e[0].size() == 1)
        return LinkState{e[0][0] == 1.0};
    if (e.size() != 2)
        return std::nullopt;
    const StatusRecord r = status_record(e);
    if (kind == RunKind::calibration)
        return CalibrationProgress{is_one(r[acquisition]), is_one(r[peaks]), whole(r[section])};
    MeasurementStatus s;
    s.left_cutoff_missing = is_one(r[left]);
    s.right_cutoff_missing = is_one(r[right]);
    s.counter = whole(r[counter]);
    s.read_error = is_one(r[read_error]);
    // Tests for presence first, because whole() would turn an absent overtone into 0.
    if (r[overtone])
        s.overtone = whole(r[overtone]);
    s.controller_status = r[controller];
    return s;
}

std::optional<Message> overtone_values(Quantity quantity, const Element& e) {
    // Longer arrays are accepted and their surplus ignored, while shorter ones would be read past
    // their end below.
    if (e.size() != 2 || e[0].size() < kOvertoneSlots || e[1].size() < kOvertoneSlots)
        return std::nullopt;
    OvertoneValues v;
    v.quantity = quantity;
    for (std::size_t i = 0; i < kOvertoneSlots; ++i) {
        v.stamps[i] = e[0][i];
        v.values[i] = e[1][i];
    }
    return v;
}

std::optional<Message> overtone_curves(bool phase, const Element& e) {
    // Ten arrays exactly: five axes and five curves. A slot without data must still be sent as an
    // empty array, or the later ones would shift.
    if (e.size() != 2 * kOvertoneSlots)
        return std::nullopt;
    OvertoneCurves c;
    c.phase = phase;
    for (std::size_t i = 0; i < kOvertoneSlots; ++i) {
        c.axes[i] = e[i];
        c.curves[i] = e[i + kOvertoneSlots];
    }
    return c;
}

} // namespace

Encoded encode(const Message& message) {
    return std::visit(Encoder{}, message);
}

// The channel alone settles the record except on queue5 and queue6, where kind decides. A wrong
// kind can still fit the shape: a calibration outcome read as a measurement becomes a temperature
// with the first flag as its stamp.
std::optional<Message> decode(ChannelId channel, const Element& element, RunKind kind) {
    switch (channel) {
    case ChannelId::queue1:
    case ChannelId::queue2:
        return one_curve(channel, element);
    case ChannelId::queue3:
        return stamped(Quantity::frequency, element);
    case ChannelId::queue4:
        return stamped(Quantity::dissipation, element);
    case ChannelId::queue5:
        if (kind == RunKind::calibration) {
            // Flags that are not numbers are no result: the calibration is still going.
            const auto p = pair_of(element);
            if (!p || std::isnan((*p)[0]) || std::isnan((*p)[1]))
                return std::nullopt;
            // Any nonzero flag counts as a failure here, whereas the progress record accepts
            // exactly 1.
            return CalibrationOutcome{(*p)[0] != 0.0, (*p)[1] != 0.0};
        }
        return stamped(Quantity::temperature, element);
    case ChannelId::queue6:
        return status(element, kind);
    case ChannelId::queue_F_multi:
        return overtone_values(Quantity::frequency, element);
    case ChannelId::queue_D_multi:
        return overtone_values(Quantity::dissipation, element);
    case ChannelId::queue_A_multi:
        return overtone_curves(false, element);
    case ChannelId::queue_P_multi:
        return overtone_curves(true, element);
    case ChannelId::queue_fit:
        return sweep_fit(element);
    }
    // Reached only by a channel value outside the enumerators.
    return std::nullopt;
}

} // namespace run
