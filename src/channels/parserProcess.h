#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "run/channelFrames.h"
#include "run/runMessages.h"

// The producer's handle on the ten channels, used inside the acquisition process. Every
// put copies its values into a frame and returns at once; a sender thread hands the frames
// to the Worker's socket while the acquisition loop sleeps, sweeps and analyses. A put waits
// only when the Worker has stopped reading and more than kMaxBacklog bytes are queued.
class ParserProcess : public run::Sink {
public:
    static constexpr std::size_t kMaxBacklog = 64u * 1024u * 1024u;

    ParserProcess();
    ~ParserProcess() override;
    ParserProcess(const ParserProcess&) = delete;
    ParserProcess& operator=(const ParserProcess&) = delete;

    // Connects to the Worker's channel server; fails with the socket's reason.
    Status connect_to(const QString& server_name);

    // Queues the record's frame.
    void send(const run::Message& message) override;
    // Waits (a second at most) until the queued frames reached the socket.
    void flush() override { flush_all(1000); }

    // The channels by name, for the tests and tools that speak them directly.
    void add1(const std::vector<double>& amplitude);
    void add2(const std::vector<double>& phase);
    void add3(double timestamp, double value);
    void add4(double timestamp, double value);
    void add5(double first, double second);
    void add6(const StatusRecord& record); // a status record as it is, slot by slot
    void add_F_multi(const std::array<double, 5>& timestamps, const std::array<double, 5>& values);
    void add_D_multi(const std::array<double, 5>& timestamps, const std::array<double, 5>& values);
    void add_A_multi(const std::array<std::vector<double>, 5>& axes,
                     const std::array<std::vector<double>, 5>& curves);
    void add_P_multi(const std::array<std::vector<double>, 5>& axes,
                     const std::array<std::vector<double>, 5>& curves);

    // True once the parent raised the exit event or went away; checked once per pass.
    bool exit_requested() const { return _exit || _peer_gone; }
    // Raises the exit flag on this side.
    void stop() { _exit = true; }
    // Waits until every queued frame reached the socket, or the time is up.
    void flush_all(int timeout_ms = 5000);

private:
    void put(ChannelId channel, const Element& element);
    void send_loop(QString server_name);

    std::thread _sender;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::string> _queue; // encoded frames waiting for the sender
    std::size_t _queued_bytes = 0;
    bool _in_flight = false; // the sender holds frames the socket has not taken yet
    bool _closing = false;
    bool _connect_done = false;
    Status _connect_status = Status::success();
    std::atomic<bool> _exit{false};
    std::atomic<bool> _peer_gone{false};
};
