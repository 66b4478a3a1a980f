#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

// Misbehaviour the simulated instrument shows on demand, so the host's failure paths can be
// exercised without breaking real hardware.
namespace sim {

enum class FaultKind {
    no_end_mark,      // status line sent without the closing "s": the host times out
    too_long,         // extra data lines after the planned ones (value: how many, default 2)
    garbage,          // one data line replaced by bytes that are neither numbers nor UTF-8
    fewer_lines,      // the last data lines are left out (value: how many, default 3)
    status_minus_one, // control status -1 (controller must be reset)
    error_bits,       // error register set to the value (decimal)
    decimal_status,   // control status written with a decimal point ("2.0")
    crlf,             // data lines closed by CR LF instead of LF
    extra_fields,     // a third ";"-separated field on every data line
    silent,           // no answer at all to the sweep
    after_end_mark,   // an LF sent after the end mark
    wrong_firmware,   // F answers another version (text, default "0.1.4")
    silent_firmware,  // F gets no answer
    disconnect_after, // the device vanishes after the value-th sweep reply
    flood,            // data lines without end and no end mark, until the host sends again
    reading,          // one data line's magnitude reads the value (default 99999)
    temperature       // the status line's temperature field is the text (e.g. nan, 1e308)
};

// One --fault option: a kind and the range of sweeps (or F queries) it applies to, 1-based
// and inclusive; last = 0 means "no upper end".
struct FaultRule {
    FaultKind kind = FaultKind::no_end_mark;
    long value = 0;
    std::string text;
    long first = 1;
    long last = 0;
};

// Parses "name[=value][@N|@N+|@N-M]".
Result<FaultRule> parse_fault(const std::string& spec);

// The names accepted by parse_fault, for the usage text.
const char* fault_names();

class FaultPlan {
public:
    void add(const FaultRule& rule) { _rules.push_back(rule); }
    // The rule of this kind that applies to the index-th sweep or query, if any.
    const FaultRule* active(FaultKind kind, long index) const;
    // Number of sweeps after which the device disconnects, 0 for never.
    long disconnect_after() const;
    bool empty() const { return _rules.empty(); }

private:
    std::vector<FaultRule> _rules;
};

} // namespace sim
