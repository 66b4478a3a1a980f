#pragma once

#include "device/serialTransport.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

// A clock that only moves when the code under test sleeps or waits, and one shared
// journal of what happened at which time, so tests can check the order of the link's steps.
struct Journal {
    std::vector<std::string> events;
    std::vector<std::string> console;
    std::vector<std::string> log;
};

class FakeClock : public LinkClock {
public:
    explicit FakeClock(Journal& journal) : _journal(journal) {}
    double now() override { return _now; }
    void sleep(double seconds) override {
        std::ostringstream text;
        text << "sleep " << seconds;
        _journal.events.push_back(text.str());
        _now += seconds;
    }
    void advance(double seconds) { _now += seconds; }

private:
    Journal& _journal;
    double _now = 100.0;
};

// Bytes that arrive at given times after the first write; a wait returns at the next
// arrival (or sleeps its whole time-out when `deaf` is set, as a coarse poll would).
class MemoryTransport : public SerialTransport {
public:
    MemoryTransport(FakeClock& clock, Journal& journal) : _clock(clock), _journal(journal) {}

    void arrive(double after_write, std::string bytes) {
        _arrivals.push_back({after_write, std::move(bytes)});
    }
    bool fail_write = false;
    bool fail_read = false;
    bool deaf = false;
    double write_takes = 0.0;
    std::vector<std::string> written;
    std::size_t delivered = 0; // bytes handed to the reader so far
    std::string unread() const {
        std::string rest;
        for (const auto& a : _arrivals)
            rest += a.bytes;
        return rest;
    }

    bool open() override {
        _journal.events.push_back("open");
        _open = true;
        return true;
    }
    void close() override {
        _journal.events.push_back("close");
        _open = false;
    }
    bool is_open() const override { return _open; }
    bool write(const std::string& bytes) override {
        _journal.events.push_back("write");
        _clock.advance(write_takes);
        if (fail_write)
            return false;
        written.push_back(bytes);
        _written_at = _clock.now();
        return true;
    }
    std::optional<std::string> read_waiting() override {
        if (fail_read)
            return std::nullopt;
        std::string out;
        while (!_arrivals.empty() && _written_at + _arrivals.front().at <= _clock.now()) {
            out += _arrivals.front().bytes;
            _arrivals.pop_front();
        }
        delivered += out.size();
        return out;
    }
    void wait_for_bytes(int timeout_ms) override {
        const double limit = _clock.now() + timeout_ms / 1000.0;
        double until = limit;
        if (!deaf && !_arrivals.empty())
            until = std::min(limit, std::max(_clock.now(), _written_at + _arrivals.front().at));
        _clock.advance(until - _clock.now());
    }
    bool discard_buffers() override {
        _journal.events.push_back("discard");
        _arrivals.clear();
        return true;
    }

private:
    struct Arrival {
        double at;
        std::string bytes;
    };
    FakeClock& _clock;
    Journal& _journal;
    std::deque<Arrival> _arrivals;
    double _written_at = 0.0;
    bool _open = false;
};

class RecordingReport : public LinkReport {
public:
    explicit RecordingReport(Journal& journal) : _journal(journal) {}
    void console(const std::string& text) override { _journal.console.push_back(text); }
    void log(const std::string& text) override { _journal.log.push_back(text); }

private:
    Journal& _journal;
};

// A reply of `lines` data lines (counts i and 2i) and a status line.
inline std::string make_reply(int lines, const std::string& status = "25.0;1;0;s",
                              const std::string& eol = "\n") {
    std::string reply;
    for (int i = 0; i < lines; ++i)
        reply += std::to_string(1000 + i) + ";" + std::to_string(2000 + i) + eol;
    return reply + status;
}
