#pragma once

#include <QString>

#include <array>
#include <memory>
#include <vector>

#include "processors/channels/channelFrames.h"

class QLocalSocket;

// The producer's handle on the ten channels, used inside the acquisition process. Every
// put copies its values into a frame and never blocks: what the socket cannot take at once
// waits in the handle's buffer and leaves with the next put or poll.
class ParserProcess {
public:
    ParserProcess();
    ~ParserProcess();

    // Connects to the Worker's channel server; false with a reason when that fails.
    bool connect_to(const QString& server_name, QString* error = nullptr);

    void add1(const std::vector<double>& amplitude);
    void add2(const std::vector<double>& phase);
    void add3(double timestamp, double value);
    void add4(double timestamp, double value);
    void add5(double first, double second);
    void add6(const StatusRecord& record);
    void add_F_multi(const std::array<double, 5>& timestamps, const std::array<double, 5>& values);
    void add_D_multi(const std::array<double, 5>& timestamps, const std::array<double, 5>& values);
    void add_A_multi(const std::array<std::vector<double>, 5>& axes,
                     const std::array<std::vector<double>, 5>& curves);
    void add_P_multi(const std::array<std::vector<double>, 5>& axes,
                     const std::array<std::vector<double>, 5>& curves);

    // True once the parent raised the exit event or went away; checked once per pass.
    bool exit_requested();
    // Raises the exit flag on this side.
    void stop() { _exit = true; }
    // Hands every buffered byte to the socket before the process ends.
    void flush_all(int timeout_ms = 5000);

private:
    void put(ChannelId channel, const Element& element);

    std::unique_ptr<QLocalSocket> _socket;
    bool _exit = false;
};
