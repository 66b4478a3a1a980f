/*
 * Receives the acquisition child's byte stream over a local socket and hands its elements out in
 * order. Bytes go from the socket into the decoder, and each decoded frame gets a running arrival
 * number and joins the queue of its channel. Reading happens on the socket's signal or through
 * pump(), and callers then drain the queues by channel or by overall arrival. listen() has to
 * succeed before name() is of use to a child.
 */
#include "channels/channelServer.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUuid>

ChannelServer::ChannelServer(QObject* parent) : QObject(parent), _server(new QLocalServer(this)) {
    // Limits the socket to the user who runs this process; it takes effect only when set before
    // listen().
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, &ChannelServer::on_new_connection);
}

ChannelServer::~ChannelServer() = default;

Status ChannelServer::listen() {
    const QString name = QStringLiteral("velmora-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    if (_server->listen(name))
        return Status::success();
    return Status::failure(_server->errorString().toStdString());
}

QString ChannelServer::name() const {
    return _server->fullServerName();
}

void ChannelServer::on_new_connection() {
    QLocalSocket* socket = _server->nextPendingConnection();
    if (!socket)
        return;
    // _socket is never reset, so the first connection keeps the place even after it closes, and
    // another child needs a new ChannelServer.
    if (_socket) {
        // One run has one child; a second peer is no child of ours.
        socket->abort();
        socket->deleteLater();
        return;
    }
    _socket = socket;
    _socket->setReadBufferSize(0);
    connect(_socket, &QLocalSocket::readyRead, this, &ChannelServer::read_available);
}

void ChannelServer::read_available() {
    if (!_socket)
        return;
    while (_socket->bytesAvailable() > 0) {
        const QByteArray bytes = _socket->readAll();
        _decoder.feed(bytes.constData(), std::size_t(bytes.size()));
    }
    while (auto frame = _decoder.next())
        _queues[std::size_t(frame->channel)].push_back({_arrivals++, std::move(frame->element)});
}

void ChannelServer::pump() {
    // A child that connected since the last event-loop pass is taken here too, so a drain
    // right after the child's start (stop's final one) still reads what it sent.
    if (!_socket && (_server->hasPendingConnections() || _server->waitForNewConnection(0)))
        on_new_connection();
    // Fetches bytes the system already holds without needing an event loop pass; the zero timeout
    // keeps it from blocking.
    if (_socket)
        _socket->waitForReadyRead(0);
    read_available();
}

bool ChannelServer::take(ChannelId channel, Element& element) {
    auto& queue = _queues[std::size_t(channel)];
    if (queue.empty())
        return false;
    element = std::move(queue.front().element);
    queue.pop_front();
    return true;
}

bool ChannelServer::take_oldest(ChannelId& channel, Element& element) {
    // Arrival numbers rise within each queue, so comparing the fronts is enough. With fronts 7 and
    // 4 on two channels, the element numbered 4 is taken. When all are empty, `channel` keeps the
    // caller's value.
    std::deque<Queued>* oldest = nullptr;
    for (std::size_t c = 0; c < kChannelCount; ++c)
        if (!_queues[c].empty() &&
            (!oldest || _queues[c].front().arrival < oldest->front().arrival)) {
            oldest = &_queues[c];
            channel = ChannelId(c);
        }
    if (!oldest)
        return false;
    element = std::move(oldest->front().element);
    oldest->pop_front();
    return true;
}

std::size_t ChannelServer::pending(ChannelId channel) const {
    return _queues[std::size_t(channel)].size();
}

bool ChannelServer::send_exit() {
    if (!child_connected())
        return false;
    _socket->write(&kExitEvent, 1);
    // Pushes the byte out now instead of leaving it for the event loop.
    _socket->flush();
    return true;
}

bool ChannelServer::child_connected() const {
    return _socket && _socket->state() == QLocalSocket::ConnectedState;
}
