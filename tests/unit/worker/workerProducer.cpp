#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include "channels/acquisitionLauncher.h"
#include "channels/parserProcess.h"
#include "run/runMessages.h"

// A stand-in acquisition child for the Worker's run tests, started by the Worker through
// AcquisitionLauncher. It puts a fixed script of results for its source, touching a file in
// the working folder after each part, so the test knows what is on the way:
//   single:    two sweeps' results, then "part1";
//   multiscan: a fundamental result and a temperature, "part1"; waits for the file "go";
//              two temperatures and a newer fundamental result, "part2".
// Then it waits for the exit event (or the Worker's end) like a real child.
namespace {

void touch(const char* name) {
    QFile f(name);
    f.open(QIODevice::WriteOnly);
}

run::MeasurementStatus status(int overtone) {
    return {false, false, 12, false, overtone, 0.0};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto config = AcquisitionConfig::from_arguments(app.arguments());
    if (!config)
        return 4;
    ParserProcess parser;
    if (!parser.connect_to(config->channel_server))
        return 3;
    if (config->run.source == SourceType::serial) {
        parser.add3(1.8e15, 15000100.0);
        parser.add4(1.8e15, 1e-06);
        parser.add5(1.8e15, 25.0);
        parser.send(status(1));
        parser.add3(1.8e15 + 1e6, 15000200.0);
        parser.add4(1.8e15 + 1e6, 2e-06);
        parser.add5(1.8e15 + 1e6, 25.5);
        parser.send(status(1));
        parser.flush_all();
        touch("part1");
    } else {
        const double s1 = 1.8e15, s2 = 1.8e15 + 5e6;
        parser.add5(s1, 25.0);
        parser.add_F_multi({s1, s1, 0, s1, s1}, {5000001.0, 15000001.0, 0, 35000001.0, 45000001.0});
        parser.add_D_multi({s1, s1, 0, s1, s1}, {1e-06, 2e-06, 0, 4e-06, 5e-06});
        parser.send(status(0));
        parser.flush_all();
        touch("part1");
        while (!QFile::exists("go") && !parser.exit_requested())
            QThread::msleep(10);
        parser.add5(s2, 25.1);
        parser.add5(s2, 25.2);
        parser.add_F_multi({s2, s2, s2, s2, s2},
                           {5000002.0, 15000002.0, 25000002.0, 35000002.0, 45000002.0});
        parser.add_D_multi({s2, s2, s2, s2, s2}, {1e-06, 2e-06, 3e-06, 4e-06, 5e-06});
        parser.send(status(0));
        parser.flush_all();
        touch("part2");
    }
    while (!parser.exit_requested())
        QThread::msleep(10);
    return 0;
}
