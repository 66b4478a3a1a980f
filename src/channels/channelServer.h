#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>

#include "base/result.h"
#include "run/channelFrames.h"

class QLocalServer;
class QLocalSocket;

// The parent's end of the channels: a local socket server for one acquisition child that
// sorts the frames it receives into ten first-in first-out queues.
class ChannelServer : public QObject {
    Q_OBJECT
public:
    explicit ChannelServer(QObject* parent = nullptr);
    ~ChannelServer() override;

    // Fails with the system's reason when no server could be opened.
    Status listen();
    // The name the child connects to.
    QString name() const;

    // Reads whatever has arrived, without waiting, and sorts complete frames.
    void pump();
    // Takes the oldest element of a channel; false when the channel is empty.
    bool take(ChannelId channel, Element& element);
    // Takes the element that arrived first of all channels and names its channel; false when
    // every channel is empty. So the child's order holds across channels.
    bool take_oldest(ChannelId& channel, Element& element);
    std::size_t pending(ChannelId channel) const;

    // Asks the child to leave its loop; false when no child is connected.
    bool send_exit();
    bool child_connected() const;
    // True once the child sent bytes that are no frame; later bytes are ignored.
    bool stream_corrupt() const { return _decoder.corrupt(); }

private:
    void on_new_connection();
    void read_available();

    QLocalServer* _server = nullptr;
    QLocalSocket* _socket = nullptr;
    FrameDecoder _decoder;
    struct Queued {
        std::uint64_t arrival; // the frame's place among all the child sent
        Element element;
    };
    std::array<std::deque<Queued>, kChannelCount> _queues;
    std::uint64_t _arrivals = 0;
};
