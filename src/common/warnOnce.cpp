/*
 * A flag kept between reports lets only a change from working to failing, or back, reach the
 * console; the change to failing is also logged.
 */
#include "common/warnOnce.h"

#include <utility>

#include "base/console.h"

WarnOnce::WarnOnce(std::string recovered, LogFunction log)
    : _recovered(std::move(recovered)), _log(log) {}

void WarnOnce::report(const Status& status, const std::string& consequence) {
    if (status) {
        if (_failing)
            console(_recovered);
        _failing = false;
        return;
    }
    if (_failing)
        return;
    _failing = true;
    const std::string text = status.error() + consequence;
    console("Warning: " + text);
    _log("", text);
}
