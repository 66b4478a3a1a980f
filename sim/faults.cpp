#include "faults.h"

#include <cstdlib>

namespace Sim {
namespace {

struct FaultName {
    const char* name;
    FaultKind kind;
    bool needsValue;
};

constexpr FaultName kNames[] = {
    {"no-end-mark", FaultKind::NoEndMark, false},
    {"too-long", FaultKind::TooLong, false},
    {"garbage", FaultKind::Garbage, false},
    {"fewer-lines", FaultKind::FewerLines, false},
    {"status-minus-one", FaultKind::StatusMinusOne, false},
    {"error-bits", FaultKind::ErrorBits, true},
    {"decimal-status", FaultKind::DecimalStatus, false},
    {"crlf", FaultKind::CrLf, false},
    {"extra-fields", FaultKind::ExtraFields, false},
    {"silent", FaultKind::Silent, false},
    {"after-end-mark", FaultKind::AfterEndMark, false},
    {"wrong-firmware", FaultKind::WrongFirmware, false},
    {"silent-firmware", FaultKind::SilentFirmware, false},
    {"disconnect-after", FaultKind::DisconnectAfter, true},
};

bool parseLong(const std::string& text, long& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0';
}

// "N" → [N, N], "N+" → [N, ∞), "N-M" → [N, M]
bool parseWhen(const std::string& when, FaultRule& rule) {
    if (!when.empty() && when.back() == '+') {
        rule.last = 0;
        return parseLong(when.substr(0, when.size() - 1), rule.first) && rule.first >= 1;
    }
    const auto dash = when.find('-');
    if (dash != std::string::npos)
        return parseLong(when.substr(0, dash), rule.first) &&
               parseLong(when.substr(dash + 1), rule.last) && rule.first >= 1 &&
               rule.last >= rule.first;
    if (!parseLong(when, rule.first) || rule.first < 1)
        return false;
    rule.last = rule.first;
    return true;
}

} // namespace

const char* faultNames() {
    return "no-end-mark, too-long[=K], garbage, fewer-lines[=K], status-minus-one,\n"
           "    error-bits=N, decimal-status, crlf, extra-fields, silent, after-end-mark,\n"
           "    wrong-firmware[=TEXT], silent-firmware, disconnect-after=N";
}

bool isFirmwareFault(FaultKind kind) {
    return kind == FaultKind::WrongFirmware || kind == FaultKind::SilentFirmware;
}

Result<FaultRule> parse_fault(const std::string& spec) {
    std::string body = spec;
    std::string when;
    const auto at = spec.find('@');
    if (at != std::string::npos) {
        body = spec.substr(0, at);
        when = spec.substr(at + 1);
    }
    std::string name = body;
    std::string value;
    bool hasValue = false;
    const auto eq = body.find('=');
    if (eq != std::string::npos) {
        name = body.substr(0, eq);
        value = body.substr(eq + 1);
        hasValue = true;
    }
    const FaultName* found = nullptr;
    for (const auto& n : kNames)
        if (name == n.name)
            found = &n;
    if (!found)
        return Result<FaultRule>::failure("unknown fault '" + name + "'");
    FaultRule rule;
    rule.kind = found->kind;
    if (found->needsValue && !hasValue)
        return Result<FaultRule>::failure("fault '" + name + "' needs a value");
    if (rule.kind == FaultKind::WrongFirmware) {
        rule.text = hasValue ? value : "0.1.4";
    } else if (hasValue) {
        if (!parseLong(value, rule.value) || rule.value < 0)
            return Result<FaultRule>::failure(
                "fault '" + name + "' needs a non-negative integer, got '" + value + "'");
    } else if (rule.kind == FaultKind::TooLong) {
        rule.value = 2;
    } else if (rule.kind == FaultKind::FewerLines) {
        rule.value = 3;
    }
    if (rule.kind == FaultKind::DisconnectAfter && !when.empty())
        return Result<FaultRule>::failure("fault disconnect-after takes no @ range");
    if (!when.empty() && !parseWhen(when, rule))
        return Result<FaultRule>::failure("bad range '@" + when + "' in fault '" + spec + "'");
    return rule;
}

const FaultRule* FaultPlan::active(FaultKind kind, long index) const {
    for (const auto& rule : _rules)
        if (rule.kind == kind && index >= rule.first && (rule.last == 0 || index <= rule.last))
            return &rule;
    return nullptr;
}

long FaultPlan::disconnectAfter() const {
    for (const auto& rule : _rules)
        if (rule.kind == FaultKind::DisconnectAfter)
            return rule.value;
    return 0;
}

} // namespace Sim
