/*
 * Sends acquisition data as framed messages over one local socket and watches the same socket for
 * the parent's exit event. The add methods shape their values into an element and pass it to one
 * common put, which encodes and queues it. A connection has to be made first, since without one a
 * put drops its data silently. Bytes left in the socket's buffer move on with later puts, exit
 * polls or the final flush.
 */
#include "processors/channels/parserProcess.h"

#include <QElapsedTimer>
#include <QLocalSocket>

namespace {

Element pair_element(const std::array<double, 5>& a, const std::array<double, 5>& b) {
    return {std::vector<double>(a.begin(), a.end()), std::vector<double>(b.begin(), b.end())};
}

// Flattens both arrays into ten rows, axes first: the axis of curve i is row i and its values are
// row 5 + i, so curve 2 uses rows 2 and 7.
Element curves_element(const std::array<std::vector<double>, 5>& axes,
                       const std::array<std::vector<double>, 5>& curves) {
    Element e;
    e.reserve(10);
    for (const auto& axis : axes)
        e.push_back(axis);
    for (const auto& curve : curves)
        e.push_back(curve);
    return e;
}

} // namespace

// Defined here, where QLocalSocket is a complete type, because the header only forward-declares
// what the unique_ptr owns.
ParserProcess::ParserProcess() = default;

ParserProcess::~ParserProcess() {
    if (_socket)
        flush_all();
}

bool ParserProcess::connect_to(const QString& server_name, QString* error) {
    _socket = std::make_unique<QLocalSocket>();
    _socket->connectToServer(server_name);
    if (_socket->waitForConnected(5000))
        return true;
    // The reason has to be copied out before the reset destroys the socket; after the reset, puts
    // and polls see that there is no connection.
    if (error)
        *error = _socket->errorString();
    _socket.reset();
    return false;
}

void ParserProcess::put(ChannelId channel, const Element& element) {
    if (!_socket || _socket->state() != QLocalSocket::ConnectedState)
        return;
    const std::string frame = encode_frame(channel, element);
    _socket->write(frame.data(), qint64(frame.size()));
    _socket->flush();
}

void ParserProcess::add1(const std::vector<double>& amplitude) {
    put(ChannelId::queue1, {amplitude});
}
void ParserProcess::add2(const std::vector<double>& phase) {
    put(ChannelId::queue2, {phase});
}
// A single row of two numbers, unlike the multi channels, which send two rows of five.
void ParserProcess::add3(double timestamp, double value) {
    put(ChannelId::queue3, {{timestamp, value}});
}
void ParserProcess::add4(double timestamp, double value) {
    put(ChannelId::queue4, {{timestamp, value}});
}
void ParserProcess::add5(double first, double second) {
    put(ChannelId::queue5, {{first, second}});
}
void ParserProcess::add6(const StatusRecord& record) {
    put(ChannelId::queue6, status_element(record));
}
void ParserProcess::add_F_multi(const std::array<double, 5>& timestamps,
                                const std::array<double, 5>& values) {
    put(ChannelId::queue_F_multi, pair_element(timestamps, values));
}
void ParserProcess::add_D_multi(const std::array<double, 5>& timestamps,
                                const std::array<double, 5>& values) {
    put(ChannelId::queue_D_multi, pair_element(timestamps, values));
}
void ParserProcess::add_A_multi(const std::array<std::vector<double>, 5>& axes,
                                const std::array<std::vector<double>, 5>& curves) {
    put(ChannelId::queue_A_multi, curves_element(axes, curves));
}
void ParserProcess::add_P_multi(const std::array<std::vector<double>, 5>& axes,
                                const std::array<std::vector<double>, 5>& curves) {
    put(ChannelId::queue_P_multi, curves_element(axes, curves));
}

bool ParserProcess::exit_requested() {
    if (_exit)
        return true;
    if (!_socket)
        return false;
    // Polling also moves the output along, so frames queued by earlier puts can leave even when no
    // new one follows.
    _socket->flush();
    // A zero timeout takes in what has already arrived without holding up the measurement.
    _socket->waitForReadyRead(0);
    // Reading consumes the event, so the flag has to remember it for later calls.
    if (_socket->bytesAvailable() > 0 && _socket->readAll().contains(kExitEvent))
        _exit = true;
    if (_socket->state() != QLocalSocket::ConnectedState)
        _exit = true; // the parent is gone: nobody reads what this process would measure
    return _exit;
}

void ParserProcess::flush_all(int timeout_ms) {
    if (!_socket)
        return;
    QElapsedTimer timer;
    timer.start();
    // One write may take only part of the buffer, hence the loop; each wait is given what remains
    // of the timeout rather than the full time again.
    while (_socket->bytesToWrite() > 0 && _socket->state() == QLocalSocket::ConnectedState &&
           timer.elapsed() < timeout_ms)
        _socket->waitForBytesWritten(int(timeout_ms - timer.elapsed()));
}
