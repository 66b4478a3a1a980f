/*
 * Follows elements from a producing child process to the server that hands them out, first with
 * the frame coding alone, then over a real connection, then through the launcher. A test listens,
 * starts the producer with the server's name, lets Qt events run while the child works, and calls
 * pump before it takes elements by channel or oldest first. The expected values mirror what the
 * producer puts in each of its modes, so the two must change together.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cmath>
#include <cstring>
#include <optional>

#include "channels/acquisitionLauncher.h"
#include "channels/channelServer.h"

namespace {

QString producer() {
    return QString(VELMORA_BIN_DIR) + "/channel_producer";
}

// Lets events run until the condition holds or the time is up.
template <class Condition> bool wait_until(Condition condition, int ms = 15000) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that became true during the last round of
    // events still counts after the time is up.
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        // QProcess learns of its child's end through events; without this call a wait for
        // NotRunning would run into its time limit.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the producer's burst against `server` to its end and reads what it sent: the producer's
// exit code, or none when it did not end in time.
std::optional<int> burst_into(ChannelServer& server) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(producer(), {server.name(), "burst"});
    if (!wait_until([&] { return child.state() == QProcess::NotRunning; }))
        return std::nullopt;
    // The child's last frames may still lie unread in the socket when its end is noticed, so they
    // are read before anything is taken.
    server.pump();
    return child.exitCode();
}

} // namespace

TEST(FrameDecoder, ReassemblesFramesSplitAnywhereAndStopsAtGarbage) {
    const std::string a = encode_frame(ChannelId::queue3, {{1.5, 2.5}});
    const std::string b =
        encode_frame(ChannelId::queue6, status_element({0.0, 1.0, 3.0, 0.0, std::nullopt, 0.0}));
    const std::string stream = a + b;
    // Both ends are included: cut 0 makes the first feed empty, and cut stream.size() the second.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        FrameDecoder decoder;
        decoder.feed(stream.data(), cut);
        std::vector<Frame> frames;
        // Drained after each feed, so frames completed early come out before the rest arrives.
        // With cut equal to a.size(), this loop yields one frame and the one after the second feed
        // yields the other.
        while (auto f = decoder.next())
            frames.push_back(*f);
        decoder.feed(stream.data() + cut, stream.size() - cut);
        while (auto f = decoder.next())
            frames.push_back(*f);
        ASSERT_EQ(frames.size(), 2u) << cut;
        EXPECT_EQ(frames[0].channel, ChannelId::queue3);
        EXPECT_EQ(frames[0].element, (Element{{1.5, 2.5}}));
        const StatusRecord status = status_record(frames[1].element);
        EXPECT_EQ(status[0], 0.0); // a zero slot stays a present zero
        EXPECT_FALSE(status[4]);   // an absent slot stays absent
        EXPECT_EQ(status[2], 3.0);
    }

    FrameDecoder decoder;
    std::string bad = a;
    bad[4] = char(200); // no such channel
    decoder.feed(bad.data(), bad.size());
    // An intact frame behind the bad one must not be delivered either: the decoder gives nothing
    // and reports the corruption.
    decoder.feed(a.data(), a.size());
    EXPECT_FALSE(decoder.next());
    EXPECT_TRUE(decoder.corrupt());

    FrameDecoder lying;
    std::string short_array = encode_frame(ChannelId::queue1, {{1.0, 2.0}});
    const std::uint32_t claimed = 1000;
    // Overwrites the array's length of 2 with 1000 and leaves the frame's own length alone. All
    // bytes of the frame are there, so the decoder must see the contradiction instead of waiting
    // for more data.
    std::memcpy(&short_array[9], &claimed, 4); // array longer than its frame
    lying.feed(short_array.data(), short_array.size());
    EXPECT_FALSE(lying.next());
    EXPECT_TRUE(lying.corrupt());
}

TEST(Channels, EveryElementArrivesWholeAndInOrder) {
    ChannelServer server;
    ASSERT_TRUE(server.listen());
    const std::optional<int> exit_code = burst_into(server);
    ASSERT_TRUE(exit_code);
    EXPECT_EQ(*exit_code, 0);

    Element e;
    ASSERT_TRUE(server.take(ChannelId::queue1, e));
    ASSERT_EQ(e.size(), 1u);
    ASSERT_EQ(e[0].size(), 100001u);
    // The producer fills reading i with i * 0.5, so the last, at index 100000, is 50000; a lost or
    // shifted value would show here.
    EXPECT_EQ(e[0][100000], 50000.0);
    ASSERT_TRUE(server.take(ChannelId::queue1, e));
    EXPECT_EQ(e, (Element{{42.0}}));
    EXPECT_FALSE(server.take(ChannelId::queue1, e));

    ASSERT_TRUE(server.take(ChannelId::queue3, e));
    // 1734228056123456 is below 2^53 = 9007199254740992, so a double holds the microsecond digits
    // exactly and plain equality is right.
    EXPECT_EQ(e, (Element{{1734228056123456.0, 9998500.25}})); // stamps stay exact
    ASSERT_TRUE(server.take(ChannelId::queue5, e));
    EXPECT_EQ(e, (Element{{1734228056123456.0, 25.1}}));
    ASSERT_TRUE(server.take(ChannelId::queue6, e));
    const StatusRecord status = status_record(e);
    EXPECT_EQ(status[1], 1.0);
    EXPECT_FALSE(status[4]);
    EXPECT_EQ(status[5], 2.0);
    ASSERT_TRUE(server.take(ChannelId::queue_F_multi, e));
    EXPECT_EQ(e[1], (std::vector<double>{5e6, 15e6, 25e6, 0, 0}));
    ASSERT_TRUE(server.take(ChannelId::queue_A_multi, e));
    // Five axes come first, then five curves: index 4 is the last axis with 18001 values, index 9
    // the last curve with 18000.
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e[4].size(), 18001u);
    EXPECT_EQ(e[9].size(), 18000u);
    // The burst puts nothing on this channel, so an element here would have been delivered to the
    // wrong place.
    EXPECT_EQ(server.pending(ChannelId::queue_P_multi), 0u);
    EXPECT_FALSE(server.stream_corrupt());
}

// Taken oldest first, the elements come in the order the child put them, across channels: the
// second element of the first channel, put last, comes last.
TEST(Channels, TheOldestOfAllChannelsKeepsTheChildsOrder) {
    ChannelServer server;
    ASSERT_TRUE(server.listen());
    // Tests that the producer ended in time, not its exit code; a producer that failed to connect
    // would show as an empty order below.
    ASSERT_TRUE(burst_into(server));

    std::vector<ChannelId> order;
    ChannelId channel{};
    Element e;
    while (server.take_oldest(channel, e))
        order.push_back(channel);
    using C = ChannelId;
    EXPECT_EQ(order, (std::vector<ChannelId>{C::queue1, C::queue2, C::queue3, C::queue4, C::queue5,
                                             C::queue6, C::queue_F_multi, C::queue_D_multi,
                                             C::queue_A_multi, C::queue1}));
    // Relies on the final take_oldest, which finds nothing, leaving `e` as the previous call
    // filled it.
    EXPECT_EQ(e, (Element{{42.0}}));
}

TEST(Channels, ElementsLeaveWhileTheProducerIsBusyElsewhere) {
    // An acquisition spends most of its time sleeping, sweeping and analysing; the frames
    // it put must reach the Worker meanwhile, not pile up until its next put.
    ChannelServer server;
    ASSERT_TRUE(server.listen());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(producer(), {server.name(), "sleepy"});
    // The element is 640000 * 8 = 5120000 bytes, more than a socket usually buffers, so the server
    // has to keep reading while the child sleeps. The child then ends without a flush, and
    // whatever was not sent by then is lost.
    ASSERT_TRUE(wait_until([&] {
        server.pump();
        return child.state() == QProcess::NotRunning;
    }));
    server.pump();
    Element e;
    ASSERT_TRUE(server.take(ChannelId::queue1, e));
    EXPECT_EQ(e[0].size(), 640000u);
}

TEST(Channels, ExitEventEndsTheChildLoop) {
    ChannelServer server;
    ASSERT_TRUE(server.listen());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(producer(), {server.name(), "loop"});
    // Three records show that the child is connected and passing through its loop before it is
    // told to stop.
    ASSERT_TRUE(wait_until([&] {
        server.pump();
        return server.pending(ChannelId::queue6) >= 3;
    }));
    ASSERT_TRUE(server.send_exit());
    ASSERT_TRUE(wait_until([&] { return child.state() == QProcess::NotRunning; }));
    server.pump();
    Element e, last;
    double expected_pass = 0;
    while (server.take(ChannelId::queue6, e)) {
        const double pass = *status_record(e)[2];
        // Slot 2 counts the passes from 0, so a lost, repeated or reordered record breaks the
        // match. The closing record carries -1 and stays out of the count.
        if (pass >= 0) {
            EXPECT_EQ(pass, expected_pass++);
        }
        last = e;
    }
    EXPECT_EQ(status_record(last)[2], -1.0) << "the child ended through its exit path";
}

TEST(Channels, ChildEndsWhenItsParentGoesAway) {
    // Held by pointer so that the test can destroy the server while the child still runs.
    auto server = std::make_unique<ChannelServer>();
    ASSERT_TRUE(server->listen());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(producer(), {server->name(), "loop"});
    // One record proves the connection stands. If the server vanished earlier, the child would
    // fail to connect and end with 3 instead of leaving its loop.
    ASSERT_TRUE(wait_until([&] {
        server->pump();
        return server->pending(ChannelId::queue6) >= 1;
    }));
    server.reset(); // the parent's end of the socket closes, as when the parent dies
    ASSERT_TRUE(wait_until([&] { return child.state() == QProcess::NotRunning; }));
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(AcquisitionLauncher, ConfigTravelsAsArgumentsAndTheChildIsEndedAtOnce) {
    AcquisitionConfig config;
    config.run.source = SourceType::multiscan;
    config.run.port = "/tmp/velmora sim/ttyACM0"; // a blank stays inside its argument
    config.run.speed = "10000000.0";
    ChannelServer server;
    ASSERT_TRUE(server.listen());
    config.channel_server = server.name();
    config.run.data_folder = "/tmp/two instruments/B";

    // to_arguments leaves out the program name, which from_arguments expects in first place, as in
    // a real argument list.
    const auto back =
        AcquisitionConfig::from_arguments(QStringList{"velmora"} + config.to_arguments());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->run.source, SourceType::multiscan);
    EXPECT_EQ(back->run.port, config.run.port);
    EXPECT_EQ(back->run.speed, config.run.speed);
    EXPECT_EQ(back->run.data_folder, config.run.data_folder);
    EXPECT_TRUE(back->archive_path.empty());
    EXPECT_FALSE(config.to_arguments().contains("--archive"));
    AcquisitionConfig archiving = config;
    archiving.archive_path = "/tmp/two instruments/B/logged_data/run_multi_.h5";
    archiving.run.sampling_time = 30;
    archiving.run.firmware_version = "0.1.5";
    const auto archived =
        AcquisitionConfig::from_arguments(QStringList{"velmora"} + archiving.to_arguments());
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->archive_path, archiving.archive_path);
    EXPECT_EQ(archived->run.sampling_time, 30);
    EXPECT_EQ(archived->run.firmware_version, "0.1.5");
    // The peak method travels only when it is not the grid; an unknown one is refused.
    EXPECT_EQ(back->run.analysis.peak_method, analysis::PeakMethod::grid);
    EXPECT_FALSE(config.to_arguments().contains("--peak_position"));
    AcquisitionConfig continuous = config;
    continuous.run.analysis.peak_method = analysis::PeakMethod::continuous;
    const auto refined =
        AcquisitionConfig::from_arguments(QStringList{"velmora"} + continuous.to_arguments());
    ASSERT_TRUE(refined);
    EXPECT_EQ(refined->run.analysis.peak_method, analysis::PeakMethod::continuous);
    EXPECT_FALSE(AcquisitionConfig::from_arguments(
        {"velmora", "--source", "1", "--channels", "x", "--peak_position", "spline"}));
    // Source 7 names no known source, and the list after it has neither source nor channels; both
    // must give no config rather than a default one.
    EXPECT_FALSE(
        AcquisitionConfig::from_arguments({"velmora", "--source", "7", "--channels", "x"}));
    EXPECT_FALSE(AcquisitionConfig::from_arguments({"velmora", "--port", "p"}));

    // The producer stands in for the application: the launcher's marker in its environment makes
    // it read this config from its arguments and run in loop mode.
    AcquisitionLauncher launcher(producer());
    ASSERT_TRUE(launcher.start(config));
    ASSERT_TRUE(wait_until([&] {
        server.pump();
        return server.pending(ChannelId::queue6) >= 2;
    }));
    Element e;
    ASSERT_TRUE(server.take(ChannelId::queue6, e));
    // The producer copies the source number into slot 4 of its loop records, and multiscan is 2.
    EXPECT_EQ(status_record(e)[4], 2.0) << "the child received the source";
    EXPECT_TRUE(launcher.is_alive());
    launcher.terminate();
    // No events run between the two calls, so terminate itself must have seen the child's end
    // before it returns.
    EXPECT_FALSE(launcher.is_alive());
}
