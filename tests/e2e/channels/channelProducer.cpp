#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "channels/acquisitionLauncher.h"
#include "channels/parserProcess.h"

// channel_producer SERVER burst|loop
// or, started by AcquisitionLauncher (marker set), the launcher's arguments: then it acts
// as a child in loop mode and puts the source as slot 4 of every record.
//   burst: puts one element of every kind plus a calibration-sized sweep, then ends.
//   sleepy: puts one 5 MB element, sleeps 2 s without touching the channels and ends at
//          once, skipping every flush: only what was sent while it slept arrives.
//   loop:  puts a status record per pass until the exit event or the parent's end, then
//          puts a last record with slot 2 = -1 and ends.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString server = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::string mode = argc > 2 ? argv[2] : "";
    double source = -1;
    if (qEnvironmentVariableIsSet(kAcquisitionChildMarker)) {
        const auto config = AcquisitionConfig::from_arguments(app.arguments());
        if (!config)
            return 4;
        server = config->channel_server;
        source = double(config->run.source);
        mode = "loop";
    }
    if (server.isEmpty() || mode.empty())
        return 2;
    ParserProcess parser;
    if (const Status connected = parser.connect_to(server); !connected) {
        std::fprintf(stderr, "connect failed: %s\n", connected.error().c_str());
        return 3;
    }
    if (mode == "sleepy") {
        parser.add1(std::vector<double>(640000, 1.5));
        QThread::msleep(2000);
        std::_Exit(0);
    }
    if (mode == "burst") {
        std::vector<double> sweep(100001);
        for (std::size_t i = 0; i < sweep.size(); ++i)
            sweep[i] = double(i) * 0.5;
        parser.add1(sweep);
        parser.add2({1.0, 2.0});
        parser.add3(1734228056123456.0, 9998500.25);
        parser.add4(1734228056123456.0, 3e-05);
        parser.add5(1734228056123456.0, 25.1);
        parser.add6({0.0, 1.0, 7.0, 0.0, std::nullopt, 2.0});
        parser.add_F_multi({1, 2, 3, 0, 0}, {5e6, 15e6, 25e6, 0, 0});
        parser.add_D_multi({1, 2, 3, 0, 0}, {1e-6, 2e-6, 3e-6, 0, 0});
        std::array<std::vector<double>, 5> axes, curves;
        for (int i = 0; i < 5; ++i) {
            axes[i].assign(18001, double(i));
            curves[i].assign(18000, 0.0);
        }
        parser.add_A_multi(axes, curves);
        parser.add1({42.0}); // a second element on the same channel keeps its place
        parser.flush_all();
        return 0;
    }
    double pass = 0;
    while (!parser.exit_requested()) {
        parser.add6({0.0, 0.0, pass++, 0.0, source, 0.0});
        QThread::msleep(20);
    }
    parser.add6({0.0, 0.0, -1.0, 0.0, 0.0, 0.0});
    parser.flush_all();
    return 0;
}
