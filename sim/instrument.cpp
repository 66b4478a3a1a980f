#include "instrument.h"

#include <algorithm>

namespace Sim {

namespace {
// Stands for a line mangled on the wire: no number, invalid UTF-8, and no letter "s"
// (the host's end mark).
const std::string kGarbageLine = "\xfe\xff#?;!\x80\n";
} // namespace

Instrument::Instrument(const Options& options)
    : _options(options), _crystal(options.crystal), _tec(options.scenario.ambientAt(0.0)),
      _rng(options.seed), _started(std::chrono::steady_clock::now()) {}

double Instrument::now() const {
    if (_options.sweepClock > 0.0)
        return std::max(0L, _sweeps - 1) * _options.sweepClock;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
}

void Instrument::catchUp() {
    const double t = now();
    _tec.advance(t - _lastTime, _options.scenario.ambientAt(t));
    _lastTime = std::max(_lastTime, t);
}

Reply Instrument::handle(const std::string& line) {
    const Command cmd = parseCommand(line);
    switch (cmd.type) {
    case Command::Type::Sweep:
        return sweep(cmd);
    case Command::Type::Firmware:
        return firmware();
    case Command::Type::Set:
        catchUp();
        set(cmd);
        return {};
    case Command::Type::Unknown:
        return {{}, 0, false, "ignored unknown command"};
    case Command::Type::Empty:
        break;
    }
    return {};
}

void Instrument::set(const Command& cmd) {
    switch (cmd.letter) {
    case 'T':
        _tec.setPoint(cmd.value);
        break;
    case 'C':
        _tec.cyclingTime(cmd.value);
        break;
    case 'P':
        _tec.pShare(cmd.value);
        break;
    case 'I':
        _tec.iShare(cmd.value);
        break;
    case 'D':
        _tec.dShare(cmd.value);
        break;
    case 'X':
        _tec.control(cmd.value != 0);
        break;
    default:
        break;
    }
}

Reply Instrument::firmware() {
    ++_firmwareQueries;
    const auto& faults = _options.faults;
    if (faults.active(FaultKind::SilentFirmware, _firmwareQueries))
        return {{}, 0, false, "firmware query left unanswered"};
    std::string version = _options.firmware;
    if (const auto* wrong = faults.active(FaultKind::WrongFirmware, _firmwareQueries))
        version = wrong->text;
    return {version + "\r\n", 0, false, "firmware " + version};
}

Reply Instrument::sweep(const Command& cmd) {
    ++_sweeps;
    catchUp();
    const auto& faults = _options.faults;
    auto on = [&](FaultKind kind) { return faults.active(kind, _sweeps); };
    const long disconnectAfter = faults.disconnectAfter();
    Reply reply;
    reply.disconnect = disconnectAfter > 0 && _sweeps >= disconnectAfter;
    const std::string label = "sweep #" + std::to_string(_sweeps);
    if (on(FaultKind::Silent)) {
        reply.summary = label + " left unanswered";
        return reply;
    }

    const long planned = sweepPoints(cmd.start, cmd.stop, cmd.step);
    long lines = planned;
    if (const auto* f = on(FaultKind::FewerLines))
        lines = std::max(0L, planned - f->value);
    if (const auto* f = on(FaultKind::TooLong))
        lines = planned + f->value;
    const long garbageAt = on(FaultKind::Garbage) && lines > 0 ? lines / 2 : -1;
    const bool crlf = on(FaultKind::CrLf);
    const bool extra = on(FaultKind::ExtraFields);

    const double t = now();
    const auto overtones = _crystal.overtones(_options.scenario.frequencyShift(t),
                                              _options.scenario.widthShift(t), _tec.temperature());
    std::string& out = reply.bytes;
    out.reserve(size_t(lines) * 12 + 32);
    for (long j = 0; j < lines; ++j) {
        if (j == garbageAt) {
            out += kGarbageLine;
            continue;
        }
        const double f = cmd.start + double(j) * cmd.step;
        const Response r = CrystalModel::response(f, overtones);
        const double db = r.magnitudeDb + _options.noiseDb * _gauss(_rng);
        const double deg = r.phaseDeg + _options.noiseDeg * _gauss(_rng);
        appendDataLine(out, magnitudeCount(db), phaseCount(deg), crlf, extra);
    }
    reply.dataLines = lines;

    std::string status = std::to_string(_tec.status());
    if (on(FaultKind::StatusMinusOne))
        status = "-1";
    if (on(FaultKind::DecimalStatus))
        status += ".0";
    int reg = _tec.errorRegister();
    if (const auto* f = on(FaultKind::ErrorBits))
        reg = int(f->value);
    const double temperature = _tec.temperature() + _options.noiseTemperature * _gauss(_rng);
    const std::string tail = statusLine(temperature, status, reg, !on(FaultKind::NoEndMark));
    out += tail;
    if (on(FaultKind::AfterEndMark))
        out += '\n';
    reply.summary = label + ": " + std::to_string(lines) + " lines, " + tail;
    return reply;
}

} // namespace Sim
