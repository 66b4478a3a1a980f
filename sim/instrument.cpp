/*
 * Parses one command line and answers it as a sweep, a firmware query or a setting. Time moves
 * only when a command needs it: a sweep or a setting first brings the temperature controller up to
 * the scenario time. A sweep then takes one snapshot of the crystal's overtones at that load and
 * temperature, writes a noisy data line per point and closes with a status line. Fault rules,
 * looked up by the number of the sweep or firmware query, alter single pieces of the answer on the
 * way.
 */
#include "instrument.h"

#include <algorithm>

#include "sweepWindow.h"

namespace sim {

namespace {
// Stands for a line mangled on the wire: no number, invalid UTF-8, and no letter "s"
// (the host's end mark).
const std::string kGarbageLine = "\xfe\xff#?;!\x80\n";
} // namespace

// The options are kept by reference and must outlive the instrument.
Instrument::Instrument(const Options& options)
    : _options(options), _crystal(options.crystal), _tec(options.scenario.ambient_at(0.0)),
      _rng(options.seed), _started(std::chrono::steady_clock::now()) {}

// With a sweep clock of 2 s the first sweep is at time 0 and the third at 4 s; settings sent
// between sweeps see the time of the last one.
double Instrument::now() const {
    if (_options.sweep_clock > 0.0)
        return std::max(0L, _sweeps - 1) * _options.sweep_clock;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
}

void Instrument::catch_up() {
    const double t = now();
    _tec.advance(t - _last_time, _options.scenario.ambient_at(t));
    _last_time = std::max(_last_time, t);
}

Reply Instrument::handle(const std::string& line) {
    const Command cmd = parse_command(line);
    switch (cmd.type) {
    case Command::Type::sweep:
        return sweep(cmd);
    case Command::Type::firmware:
        return firmware();
    case Command::Type::set:
        // The time already gone by has to run under the old settings before the new one applies.
        catch_up();
        set(cmd);
        return {};
    case Command::Type::unknown:
        return {{}, 0, false, "ignored unknown command", std::nullopt};
    case Command::Type::empty:
        break;
    }
    return {};
}

void Instrument::set(const Command& cmd) {
    switch (cmd.letter) {
    case 'T':
        _tec.set_point(cmd.value);
        break;
    case 'C':
        _tec.cycling_time(cmd.value);
        break;
    case 'P':
        _tec.p_share(cmd.value);
        break;
    case 'I':
        _tec.i_share(cmd.value);
        break;
    case 'D':
        _tec.d_share(cmd.value);
        break;
    case 'X':
        // The parser has cut fractions off, so X0.5 arrives as 0 and passes false.
        _tec.control(cmd.value != 0);
        break;
    default:
        break;
    }
}

Reply Instrument::firmware() {
    ++_firmware_queries;
    const auto& faults = _options.faults;
    if (faults.active(FaultKind::silent_firmware, _firmware_queries))
        return {{}, 0, false, "firmware query left unanswered", std::nullopt};
    std::string version = _options.firmware;
    if (const auto* wrong = faults.active(FaultKind::wrong_firmware, _firmware_queries))
        version = wrong->text;
    return {version + "\r\n", 0, false, "firmware " + version, std::nullopt};
}

Reply Instrument::sweep(const Command& cmd) {
    // Raised before any time is read: otherwise the first two sweeps would both be at time 0 of
    // the sweep clock.
    ++_sweeps;
    catch_up();
    const auto& faults = _options.faults;
    auto on = [&](FaultKind kind) { return faults.active(kind, _sweeps); };
    const long disconnect_after = faults.disconnect_after();
    Reply reply;
    // Set before the silent case returns, so an unanswered sweep can still end the connection.
    reply.disconnect = disconnect_after > 0 && _sweeps >= disconnect_after;
    const std::string label = "sweep #" + std::to_string(_sweeps);
    if (on(FaultKind::silent)) {
        reply.summary = label + " left unanswered";
        return reply;
    }

    const long planned = sweep_points(cmd.start, cmd.stop, cmd.step);
    long lines = planned;
    if (const auto* f = on(FaultKind::fewer_lines))
        lines = std::max(0L, planned - f->value);
    if (const auto* f = on(FaultKind::too_long))
        lines = planned + f->value;
    // -1 matches no line. With 10 lines the garbage replaces index 5 and the impossible reading
    // sits at index 2; in a one-line reply both are 0 and the garbage wins.
    const long garbage_at = on(FaultKind::garbage) && lines > 0 ? lines / 2 : -1;
    // A quarter into the window, away from the resonance a tracked sweep is centred on.
    const auto* impossible = on(FaultKind::reading);
    const long impossible_at = impossible && lines > 0 ? lines / 4 : -1;
    const bool crlf = on(FaultKind::crlf);
    const bool extra = on(FaultKind::extra_fields);

    const double t = now();
    const auto overtones = _crystal.overtones(_options.scenario.load_at(t), _tec.temperature());
    const auto window = covered_overtone(cmd.start, cmd.stop, overtones);
    // Stays 0 when no overtone is covered, which keeps the loop from dereferencing an empty
    // window.
    const double tilt = window ? _options.baseline_tilt_db_per_mhz : 0.0;
    if (window)
        reply.truth = SweepTruth{t, *window};
    std::string& out = reply.bytes;
    out.reserve(size_t(lines) * 12 + 32);
    for (long j = 0; j < lines; ++j) {
        if (j == garbage_at) {
            out += kGarbageLine;
            continue;
        }
        // Computed from the index so that rounding does not add up; lines beyond the planned count
        // run on past the stop frequency.
        const double f = cmd.start + double(j) * cmd.step;
        const Response r = CrystalModel::response(f, overtones);
        double db = r.magnitude_db + _options.noise_db * _gauss(_rng);
        if (tilt != 0.0)
            db += baseline_tilt_db(f, *window, tilt);
        const double deg = r.phase_deg + _options.noise_deg * _gauss(_rng);
        if (j == impossible_at)
            append_data_line(out, impossible->value, phase_count(deg), crlf, extra);
        else
            append_data_line(out, magnitude_count(db), phase_count(deg), crlf, extra);
    }
    reply.data_lines = lines;
    if (on(FaultKind::flood)) {
        // Returns before the status line is built, so the reply carries no end mark.
        reply.flood = true;
        reply.summary = label + ": " + std::to_string(lines) + " lines, then a flood";
        return reply;
    }

    std::string status = std::to_string(_tec.status());
    if (on(FaultKind::status_minus_one))
        status = "-1";
    // Applied after the -1 case, so both faults together give -1.0.
    if (on(FaultKind::decimal_status))
        status += ".0";
    int reg = _tec.error_register();
    if (const auto* f = on(FaultKind::error_bits))
        reg = int(f->value);
    const double temperature = _tec.temperature() + _options.noise_temperature * _gauss(_rng);
    std::string temperature_text = temperature_field(temperature);
    if (const auto* f = on(FaultKind::temperature))
        temperature_text = f->text;
    const std::string tail =
        status_line(temperature_text, status, reg, !on(FaultKind::no_end_mark));
    out += tail;
    if (on(FaultKind::after_end_mark))
        out += '\n';
    reply.summary = label + ": " + std::to_string(lines) + " lines, " + tail;
    return reply;
}

} // namespace sim
