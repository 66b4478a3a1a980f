/*
 * Turns the text of a fault option into a rule and finds the rule that applies to a given sweep or
 * query. Parsing cuts off the range, then the value, looks the name up in a table, and fills in
 * value, text and range by kind. A plan keeps its rules in the order they were added, and its
 * lookups return the first that fits.
 */
#include "faults.h"

#include <cstdlib>

namespace sim {
namespace {

// Ties a spelling to its kind. needs_value marks the kinds that have no default and are refused
// without "=".
struct FaultName {
    const char* name;
    FaultKind kind;
    bool needs_value;
};

// The usage text in fault_names is written by hand, so a new entry here must be added there too.
constexpr FaultName kNames[] = {
    {"no-end-mark", FaultKind::no_end_mark, false},
    {"too-long", FaultKind::too_long, false},
    {"garbage", FaultKind::garbage, false},
    {"fewer-lines", FaultKind::fewer_lines, false},
    {"status-minus-one", FaultKind::status_minus_one, false},
    {"error-bits", FaultKind::error_bits, true},
    {"decimal-status", FaultKind::decimal_status, false},
    {"crlf", FaultKind::crlf, false},
    {"extra-fields", FaultKind::extra_fields, false},
    {"silent", FaultKind::silent, false},
    {"after-end-mark", FaultKind::after_end_mark, false},
    {"wrong-firmware", FaultKind::wrong_firmware, false},
    {"silent-firmware", FaultKind::silent_firmware, false},
    {"disconnect-after", FaultKind::disconnect_after, true},
    {"flood", FaultKind::flood, false},
    {"reading", FaultKind::reading, false},
    {"temperature", FaultKind::temperature, true},
};

// Succeeds only if the whole text is a decimal number: "12x" stops at the x and is refused. A sign
// is accepted, so callers check the range themselves, and out may be changed even on failure.
bool parse_long(const std::string& text, long& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0';
}

// "N" → [N, N], "N+" → [N, ∞), "N-M" → [N, M]
bool parse_when(const std::string& when, FaultRule& rule) {
    if (!when.empty() && when.back() == '+') {
        // Zero stands for an open end. A written range cannot produce it, since "3-0" fails the
        // test that the end is not before the start.
        rule.last = 0;
        return parse_long(when.substr(0, when.size() - 1), rule.first) && rule.first >= 1;
    }
    // "2-5" gives first 2 and last 5. In "-3" the part before the dash is empty, which parse_long
    // refuses.
    const auto dash = when.find('-');
    if (dash != std::string::npos)
        return parse_long(when.substr(0, dash), rule.first) &&
               parse_long(when.substr(dash + 1), rule.last) && rule.first >= 1 &&
               rule.last >= rule.first;
    if (!parse_long(when, rule.first) || rule.first < 1)
        return false;
    rule.last = rule.first;
    return true;
}

} // namespace

const char* fault_names() {
    return "no-end-mark, too-long[=K], garbage, fewer-lines[=K], status-minus-one,\n"
           "    error-bits=N, decimal-status, crlf, extra-fields, silent, after-end-mark,\n"
           "    wrong-firmware[=TEXT], silent-firmware, disconnect-after=N, flood,\n"
           "    reading[=COUNT], temperature=TEXT";
}

Result<FaultRule> parse_fault(const std::string& spec) {
    std::string body = spec;
    std::string when;
    // The range is cut off first, then the value. "error-bits=4@2-3" splits into the name
    // "error-bits", the value "4" and the range "2-3".
    const auto at = spec.find('@');
    if (at != std::string::npos) {
        body = spec.substr(0, at);
        when = spec.substr(at + 1);
    }
    std::string name = body;
    std::string value;
    bool has_value = false;
    // Only the first "=" separates, so a text value may itself contain one.
    const auto eq = body.find('=');
    if (eq != std::string::npos) {
        name = body.substr(0, eq);
        value = body.substr(eq + 1);
        has_value = true;
    }
    const FaultName* found = nullptr;
    for (const auto& n : kNames)
        if (name == n.name)
            found = &n;
    if (!found)
        return Result<FaultRule>::failure("unknown fault '" + name + "'");
    // Starts with first 1 and last 0, so a rule without a range applies from the first sweep on
    // without end.
    FaultRule rule;
    rule.kind = found->kind;
    if (found->needs_value && !has_value)
        return Result<FaultRule>::failure("fault '" + name + "' needs a value");
    // The two kinds that carry text come before the numeric branch, which would refuse a version
    // such as "0.1.4".
    if (rule.kind == FaultKind::wrong_firmware) {
        rule.text = has_value ? value : "0.1.4";
    } else if (rule.kind == FaultKind::temperature) {
        // Sent as it is: the point is a field the host must refuse.
        if (value.empty() || value.find_first_of(";s\n") != std::string::npos)
            return Result<FaultRule>::failure(
                "fault 'temperature' needs a text without ';', 's' or a line end");
        rule.text = value;
    } else if (has_value) {
        if (!parse_long(value, rule.value) || rule.value < 0)
            return Result<FaultRule>::failure(
                "fault '" + name + "' needs a non-negative integer, got '" + value + "'");
    } else if (rule.kind == FaultKind::too_long) {
        rule.value = 2;
    } else if (rule.kind == FaultKind::fewer_lines) {
        rule.value = 3;
    } else if (rule.kind == FaultKind::reading) {
        rule.value = 99999;
    }
    // Its value already says when it strikes, and disconnect_after looks at that value alone,
    // never at first or last.
    if (rule.kind == FaultKind::disconnect_after && !when.empty())
        return Result<FaultRule>::failure("fault disconnect-after takes no @ range");
    if (!when.empty() && !parse_when(when, rule))
        return Result<FaultRule>::failure("bad range '@" + when + "' in fault '" + spec + "'");
    return rule;
}

// With error-bits=1@2 added before error-bits=8, index 2 gets the value 1 and index 3 the value 8.
// The pointer leads into the plan's own vector, so adding a rule may invalidate it.
const FaultRule* FaultPlan::active(FaultKind kind, long index) const {
    for (const auto& rule : _rules)
        if (rule.kind == kind && index >= rule.first && (rule.last == 0 || index <= rule.last))
            return &rule;
    return nullptr;
}

// The first such rule decides; zero means the device never disconnects.
long FaultPlan::disconnect_after() const {
    for (const auto& rule : _rules)
        if (rule.kind == FaultKind::disconnect_after)
            return rule.value;
    return 0;
}

} // namespace sim
