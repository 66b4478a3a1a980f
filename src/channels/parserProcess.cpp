/*
 * Moves measurements from the acquisition loop to the parent's socket through a queue and a sender
 * thread. Callers encode a frame and append it under the mutex; the thread swaps out the whole
 * queue, writes it, then looks for the exit event or a lost connection. One condition variable
 * serves every wait: for the connection, for new frames, for room and for a flush. connect_to()
 * has to come first, since frames put before the thread exists are dropped.
 */
#include "channels/parserProcess.h"

#include <QLocalSocket>

#include <chrono>

ParserProcess::ParserProcess() = default;

ParserProcess::~ParserProcess() {
    // Without connect_to() there is no thread to end. After a failed connection the thread has
    // returned but must still be joined, or destroying the std::thread would terminate the
    // program.
    if (!_sender.joinable())
        return;
    flush_all();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _closing = true;
    }
    _changed.notify_all();
    _sender.join();
}

Status ParserProcess::connect_to(const QString& server_name) {
    _sender = std::thread(&ParserProcess::send_loop, this, server_name);
    std::unique_lock<std::mutex> lock(_mutex);
    // The predicate covers a sender that finishes connecting before this wait begins; its
    // notification alone would be lost.
    _changed.wait(lock, [this] { return _connect_done; });
    return _connect_status;
}

// The socket lives and dies in this thread: it writes the queued frames and, between
// them, watches for the exit event and for the Worker going away.
void ParserProcess::send_loop(QString server_name) {
    QLocalSocket socket;
    socket.connectToServer(server_name);
    const bool connected = socket.waitForConnected(5000);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _connect_status =
            connected ? Status::success() : Status::failure(socket.errorString().toStdString());
        _connect_done = true;
    }
    _changed.notify_all();
    if (!connected)
        return;

    for (;;) {
        std::deque<std::string> batch;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            // The 20 ms limit lets the loop go round with nothing queued, so an exit event or a
            // lost parent is noticed while the acquisition is idle.
            _changed.wait_for(lock, std::chrono::milliseconds(20),
                              [this] { return _closing || !_queue.empty(); });
            // Closing ends the loop only once the queue is empty, so frames queued earlier are
            // still written.
            if (_closing && _queue.empty())
                break;
            // Taking the whole queue in one swap lets the socket writes run without the mutex, so
            // a put is not held up by them. _in_flight is set under the same lock; otherwise
            // flush_all() could see an empty queue and return while the batch is still unwritten.
            batch.swap(_queue);
            _queued_bytes = 0;
            _in_flight = !batch.empty();
        }
        _changed.notify_all(); // a put waiting for room may go on
        for (const std::string& frame : batch)
            socket.write(frame.data(), qint64(frame.size()));
        // This thread runs no event loop, so the buffered bytes leave only through these waits.
        // The state check ends the loop when the connection drops with bytes left over.
        while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState)
            socket.waitForBytesWritten(100);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _in_flight = false;
        }
        _changed.notify_all();

        socket.waitForReadyRead(0);
        if (socket.bytesAvailable() > 0 && socket.readAll().contains(kExitEvent))
            _exit = true;
        if (socket.state() != QLocalSocket::ConnectedState) {
            // The parent is gone: nobody reads what this process would measure.
            _peer_gone = true;
            std::lock_guard<std::mutex> lock(_mutex);
            // Frames that can no longer be delivered are dropped, and the notification releases
            // waiting puts and flushes. The loop keeps running until closing, so a frame queued by
            // a put that was just released is cleared on the next pass.
            _queue.clear();
            _queued_bytes = 0;
            _changed.notify_all();
            if (_closing)
                break;
        }
    }
}

void ParserProcess::put(ChannelId channel, const Element& element) {
    if (!_sender.joinable() || _peer_gone)
        return;
    std::string frame = encode_frame(channel, element);
    std::unique_lock<std::mutex> lock(_mutex);
    // The limit is tested before the frame is added, so the backlog may pass it by one frame: with
    // 63 MiB queued a 5 MiB frame is accepted, and the next put waits. Even a frame above the
    // limit gets through this way.
    _changed.wait(lock, [this] { return _queued_bytes < kMaxBacklog || _peer_gone; });
    _queued_bytes += frame.size();
    _queue.push_back(std::move(frame));
    lock.unlock();
    _changed.notify_all();
}

// encode() picks the channel from the message, so the add methods built on send() name no channel
// themselves.
void ParserProcess::send(const run::Message& message) {
    const run::Encoded encoded = run::encode(message);
    put(encoded.channel, encoded.element);
}

void ParserProcess::add1(const std::vector<double>& amplitude) {
    send(run::SweepMagnitude{amplitude});
}
void ParserProcess::add2(const std::vector<double>& phase) {
    send(run::SweepPhase{phase});
}
void ParserProcess::add3(double timestamp, double value) {
    send(run::StampedValue{run::Quantity::frequency, timestamp, value});
}
void ParserProcess::add4(double timestamp, double value) {
    send(run::StampedValue{run::Quantity::dissipation, timestamp, value});
}
void ParserProcess::add5(double first, double second) {
    send(run::StampedValue{run::Quantity::temperature, first, second});
}
void ParserProcess::add6(const StatusRecord& record) {
    put(ChannelId::queue6, status_element(record));
}
void ParserProcess::add_F_multi(const std::array<double, 5>& timestamps,
                                const std::array<double, 5>& values) {
    send(run::OvertoneValues{run::Quantity::frequency, timestamps, values});
}
void ParserProcess::add_D_multi(const std::array<double, 5>& timestamps,
                                const std::array<double, 5>& values) {
    send(run::OvertoneValues{run::Quantity::dissipation, timestamps, values});
}
void ParserProcess::add_A_multi(const std::array<std::vector<double>, 5>& axes,
                                const std::array<std::vector<double>, 5>& curves) {
    // This flag, true in add_P_multi, is all that tells the two kinds of curves apart.
    send(run::OvertoneCurves{false, axes, curves});
}
void ParserProcess::add_P_multi(const std::array<std::vector<double>, 5>& axes,
                                const std::array<std::vector<double>, 5>& curves) {
    send(run::OvertoneCurves{true, axes, curves});
}

// An expired timeout is not reported to the caller. Success means that the socket has passed the
// bytes on, not that the parent has read them.
void ParserProcess::flush_all(int timeout_ms) {
    if (!_sender.joinable())
        return;
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                      [this] { return (_queue.empty() && !_in_flight) || _peer_gone; });
}
