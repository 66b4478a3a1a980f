#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

// Misbehaviour the simulated instrument shows on demand, so the host's failure paths can be
// exercised without breaking real hardware.
namespace Sim {

enum class FaultKind {
    NoEndMark,      // status line sent without the closing "s": the host times out
    TooLong,        // extra data lines after the planned ones (value: how many, default 2)
    Garbage,        // one data line replaced by bytes that are neither numbers nor UTF-8
    FewerLines,     // the last data lines are left out (value: how many, default 3)
    StatusMinusOne, // control status -1 (controller must be reset)
    ErrorBits,      // error register set to the value (decimal)
    DecimalStatus,  // control status written with a decimal point ("2.0")
    CrLf,           // data lines closed by CR LF instead of LF
    ExtraFields,    // a third ";"-separated field on every data line
    Silent,         // no answer at all to the sweep
    AfterEndMark,   // an LF sent after the end mark
    WrongFirmware,  // F answers another version (text, default "0.1.4")
    SilentFirmware, // F gets no answer
    DisconnectAfter // the device vanishes after the value-th sweep reply
};

// One --fault option: a kind and the range of sweeps (or F queries) it applies to, 1-based
// and inclusive; last = 0 means "no upper end".
struct FaultRule {
    FaultKind kind = FaultKind::NoEndMark;
    long value = 0;
    std::string text;
    long first = 1;
    long last = 0;
};

// Parses "name[=value][@N|@N+|@N-M]".
Result<FaultRule> parse_fault(const std::string& spec);

// The names accepted by parse_fault, for the usage text.
const char* faultNames();

bool isFirmwareFault(FaultKind kind);

class FaultPlan {
public:
    void add(const FaultRule& rule) { _rules.push_back(rule); }
    // The rule of this kind that applies to the index-th sweep or query, if any.
    const FaultRule* active(FaultKind kind, long index) const;
    // Number of sweeps after which the device disconnects, 0 for never.
    long disconnectAfter() const;
    bool empty() const { return _rules.empty(); }

private:
    std::vector<FaultRule> _rules;
};

} // namespace Sim
