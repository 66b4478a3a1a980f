#pragma once

#include <QTimer>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// A few actions run one after another with pauses between them, each pause spent in the
// event loop instead of a sleep, so the window repaints and answers while a sequence such
// as Stop waits for the instrument. Each action returns the milliseconds to wait before
// the next one.
class TimedSteps {
public:
    using Step = std::function<int()>;

    TimedSteps() {
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, [this] { run_next(); });
    }
    TimedSteps(const TimedSteps&) = delete;
    TimedSteps& operator=(const TimedSteps&) = delete;

    // Runs the first step at once, the others after their pauses, then `done`. Ignored while
    // a sequence runs.
    void run(std::vector<Step> steps, std::function<void()> done) {
        if (_running)
            return;
        _running = true;
        _steps = std::move(steps);
        _done = std::move(done);
        _next = 0;
        run_next();
    }
    bool running() const { return _running; }

private:
    void run_next() {
        if (_next >= _steps.size()) {
            _running = false;
            _steps.clear();
            if (auto done = std::exchange(_done, {}))
                done();
            return;
        }
        const int pause = _steps[_next++]();
        _timer.start(pause > 0 ? pause : 0);
    }

    QTimer _timer;
    std::vector<Step> _steps;
    std::function<void()> _done;
    std::size_t _next = 0;
    bool _running = false;
};
