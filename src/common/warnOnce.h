#pragma once

#include <string>

#include "base/result.h"

// A failure that every next try may meet again is told once: the first failure after a
// success is a console warning and a log record, the first success after failures one
// console line saying it works again. The tries themselves go on; only the telling waits.
class WarnOnce {
public:
    using LogFunction = void (*)(const std::string& tag, const std::string& message);

    // `recovered`: the console line when a try works again; `log`: Logger::w, Logger::e, ...
    WarnOnce(std::string recovered, LogFunction log);

    // Tells the try's result as above. The warning is the reason followed by `consequence`
    // ("; the run goes on without it").
    void report(const Status& status, const std::string& consequence);

private:
    std::string _recovered;
    LogFunction _log;
    bool _failing = false;
};
