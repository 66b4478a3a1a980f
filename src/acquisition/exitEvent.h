#pragma once

#include <functional>

// The one-shot flag that tells an acquisition loop to end. In the window's process it
// sends the event to the child; in the child it reads what arrived and can be raised by
// the loop itself (a finished calibration).
class ExitEvent {
public:
    using Sender = std::function<void()>;
    using Poller = std::function<bool()>;

    ExitEvent() = default;
    ExitEvent(Sender send, Poller poll) : _send(std::move(send)), _poll(std::move(poll)) {}

    void set() {
        _set = true;
        if (_send)
            _send();
    }
    bool is_set() {
        if (!_set && _poll && _poll())
            _set = true;
        return _set;
    }

private:
    Sender _send;
    Poller _poll;
    bool _set = false;
};
