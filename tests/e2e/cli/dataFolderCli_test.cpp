#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>

#include "cliHarness.h"

namespace {

int multiscan_rows(const QString& folder) {
    const QStringList names = QDir(folder + "/logged_data").entryList({"*_multi_.csv"});
    if (names.size() != 1)
        return 0;
    QFile f(folder + "/logged_data/" + names.front());
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) - 1 : 0;
}

bool wait_for(const std::function<bool()>& done, int ms = 180000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QThread::msleep(200);
    return done();
}

// Two instruments on one PC, each with a data folder of its own: each calibration and each
// measurement lands in its own folder (none in the working directory), both measurements
// write their rows side by side, and a run started on a folder in use is refused at once,
// naming the run that holds it, while that run goes on.
TEST(CliDataFolder, TwoInstrumentsInTwoFoldersAndASecondRunOnAFolderInUseIsRefused) {
    Cli five({"--crystal", "5"});
    Cli ten({"--crystal", "10"});
    ASSERT_TRUE(five.started) << five.started.error();
    ASSERT_TRUE(ten.started) << ten.started.error();
    QTemporaryDir root;
    struct Instrument {
        Cli& cli;
        QString crystal, folder;
        int peaks; // the overtones its crystal has
        std::unique_ptr<QProcess> run = {};
    } instruments[] = {{five, "@5MHz_QCM", root.path() + "/five", 5},
                       {ten, "@10MHz_QCM", root.path() + "/ten MHz/B", 3}};
    QByteArray first_peaks;
    for (Instrument& i : instruments) {
        SCOPED_TRACE(i.crystal.toStdString());
        QByteArray out;
        ASSERT_EQ(i.cli.run({"acquire", "--source", "calibration", "--port", i.cli.port(),
                             "--speed", i.crystal, "--data-folder", i.folder},
                            &out),
                  0)
            << out.constData();
        EXPECT_FALSE(QDir(i.cli.path("Velmora")).exists()) << "nothing in the working directory";
        ASSERT_EQ(i.cli.run({"peaks", "--data-folder", i.folder}, &out), 0) << out.constData();
        EXPECT_EQ(out.count('\n'), i.peaks) << out.constData();
        EXPECT_NE(out, first_peaks) << "each folder keeps its own crystal's peaks";
        first_peaks = out;
    }
    for (Instrument& i : instruments)
        i.run.reset(i.cli.start({"acquire", "--source", "multiscan", "--port", i.cli.port(),
                                 "--speed", "x", "--data-folder", i.folder}));
    for (Instrument& i : instruments)
        ASSERT_TRUE(wait_for([&] { return multiscan_rows(i.folder) >= 2; }))
            << i.run->readAll().constData();

    // The ten's simulator is in use, so the refusal comes before any port is opened.
    const Instrument& held = instruments[0];
    QByteArray out;
    EXPECT_EQ(five.run({"acquire", "--source", "multiscan", "--port", five.port(), "--speed", "x",
                        "--data-folder", held.folder},
                       &out),
              2);
    const std::string canonical = std::filesystem::canonical(held.folder.toStdString()).string();
    // The program's banner comes first on standard output; the reason is the last line.
    const std::string said = "\nvelmora-cli acquire: The data folder " + canonical +
                             " is in use by velmora-cli (process " +
                             std::to_string(held.run->processId()) + " on host " +
                             QSysInfo::machineHostName().toStdString() +
                             "); start this run in another folder (--data-folder)\n";
    EXPECT_TRUE(out.endsWith(QByteArray::fromStdString(said))) << out.constData();

    for (Instrument& i : instruments) {
        const int before = multiscan_rows(i.folder);
        EXPECT_TRUE(wait_for([&] { return multiscan_rows(i.folder) > before; }))
            << "both runs go on";
    }
    for (Instrument& i : instruments) {
        ::kill(pid_t(i.run->processId()), SIGINT);
        ASSERT_TRUE(i.run->waitForFinished(60000));
        EXPECT_EQ(i.run->exitCode(), 0) << i.run->readAll().constData();
        EXPECT_FALSE(QDir(i.cli.path("logged_data")).exists())
            << "nothing in the working directory";
        EXPECT_FALSE(QFile::exists(i.folder + "/Velmora/run.lock")) << "the folder is free again";
    }
}

} // namespace
