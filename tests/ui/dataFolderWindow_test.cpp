/*
 * Runs the main window beside real velmora-cli processes in one data folder, and once against a
 * lock file that the test holds itself. The fixture enters a simulated instrument's folder and
 * calibrates it through the command line; the test then starts a long run there and drives the
 * window's Start, Stop and folder choice against it. The working directory is the data folder and
 * is shared by the whole test process, so a child must be started while the wanted folder is
 * current. Blocking boxes are answered by a BoxDriver, which has to exist before the click that
 * opens them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

#include "boxDriver.h"
#include "simFolder.h"
#include "tempDir.h"
#include "ui/dataFolderChoice.h"
#include "ui/mainWindow.h"

// The window beside a velmora-cli run on one instrument folder, as when both are started
// from the desktop entry's folder.

namespace {

// velmora-cli in the working directory, with the simulator's port listed (the environment).
QProcess* cli(const QStringList& args) {
    // The child inherits the working directory current at this call and keeps it when the window
    // later changes folder. The caller owns the returned process, which has been started but not
    // waited for.
    auto* p = new QProcess;
    // With both channels merged, readAll() in the assertions also holds what the run wrote to its
    // error stream.
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QString(VELMORA_BIN_DIR) + "/velmora-cli", args);
    return p;
}

// Counts finished lines less the header: three newlines give two rows. It is 0 unless exactly one
// file matches, and -1 for a file that is still empty, so callers should compare with >= or >
// rather than test for non-zero.
int rows_of_multiscan(const QString& folder) {
    const QStringList names = QDir(folder + "/logged_data").entryList({"*_multi_.csv"});
    if (names.size() != 1)
        return 0;
    QFile f(folder + "/logged_data/" + names.front());
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) - 1 : 0;
}

class WindowBesideACliRun : public ::testing::Test {
protected:
    void SetUp() override {
        const Status entered = instrument.enter({"--crystal", "5"}, false);
        ASSERT_TRUE(entered) << entered.error();
        port = instrument.port();
        // The calibration must have ended before a test starts: the speed list checked later is
        // filled from it, and a second run could not share the folder with it.
        std::unique_ptr<QProcess> calibration(
            cli({"acquire", "--source", "calibration", "--port", port, "--speed", "@5MHz_QCM"}));
        ASSERT_TRUE(calibration->waitForFinished(120000));
        ASSERT_EQ(calibration->exitCode(), 0) << calibration->readAll().constData();
    }
    void TearDown() override {
        // SIGINT lets the run end by itself; destroying a QProcess that is still running would
        // kill it instead.
        if (run && run->state() != QProcess::NotRunning) {
            ::kill(pid_t(run->processId()), SIGINT);
            run->waitForFinished(60000);
        }
        window.reset();
        // The chosen folder is stored outside the test folder, so it would otherwise carry over
        // into later tests.
        QSettings("Velmora", "Velmora SW").remove(DataFolderChoice::kKey);
    }

    // Declared first and so destroyed last, after the window and the run that depend on it.
    SimFolder instrument;
    QString port;
    std::unique_ptr<QProcess> run;
    std::unique_ptr<MainWindow> window;
};

// While a velmora-cli measurement holds the folder, the window's Start says who holds it and
// leaves that run alone; another data folder is chosen and remembered (one that cannot be
// made is refused with the system's reason); back in the first folder once the command line
// run has ended, the window runs, and its Stop frees the folder for the next run.
TEST_F(WindowBesideACliRun, StartIsRefusedWhileACliRunHoldsTheFolderAndAnotherFolderIsChosen) {
    const QString folder = QDir::currentPath();
    run.reset(cli({"acquire", "--source", "multiscan", "--port", port, "--speed", "x"}));
    // Two rows on disk show that the run is measuring, and so holds the folder, before the window
    // tries to start.
    ASSERT_TRUE(wait_until([&] { return rows_of_multiscan(folder) >= 2; }))
        << run->readAll().constData();

    window = std::make_unique<MainWindow>();
    window->show();
    MainWindowLayout& ui = window->ui;
    auto* choice = window->findChild<DataFolderChoice*>("dataFolderChoice");
    ASSERT_TRUE(choice);
    auto* label = choice->findChild<QLabel*>("label_DataFolder");
    EXPECT_EQ(label->text(), "Data folder: " + folder);

    ui.cBox_Source->setCurrentIndex(int(SourceType::multiscan));
    {
        // The box blocks inside click(), so only the driver's timer, fired by the box's own event
        // loop, can answer it. The scope ends the polling before later steps.
        BoxDriver boxes({Qt::Key_Return});
        ui.pButton_Start->click();
        ASSERT_EQ(boxes.seen.size(), 1u);
        // The message names the folder with symbolic links resolved, which the working directory's
        // path need not be.
        const std::string canonical = std::filesystem::canonical(folder.toStdString()).string();
        EXPECT_EQ(boxes.seen[0].text.toStdString(),
                  "Warning: The data folder " + canonical + " is in use by velmora-cli (process " +
                      std::to_string(run->processId()) + " on host " +
                      QSysInfo::machineHostName().toStdString() +
                      "); start this run in another folder (Data folder…)");
    }
    EXPECT_FALSE(window->acquisition_running());
    EXPECT_TRUE(ui.pButton_Start->isEnabled());
    const int before = rows_of_multiscan(folder);
    // Asks for two more rows, as one may already have been on its way during the refusal: from 5
    // rows it waits for 7.
    ASSERT_TRUE(wait_until([&] { return rows_of_multiscan(folder) > before + 1; }))
        << "the command line run goes on";

    QTemporaryDir elsewhere;
    // A plain file in the path makes creating plain/data beneath it fail, whatever the user's
    // permissions are.
    std::ofstream((elsewhere.path() + "/plain").toStdString()) << "a file\n";
    const struct {
        QString folder;
        bool chosen;
    } cases[] = {{elsewhere.path() + "/plain/data", false}, {elsewhere.path() + "/B", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QString was = QDir::currentPath();
        const Status chosen = choice->choose(c.folder);
        ASSERT_EQ(bool(chosen), c.chosen) << chosen.error();
        const QString now = c.chosen ? c.folder : was;
        EXPECT_EQ(QDir::currentPath(), now);
        EXPECT_EQ(label->text(), "Data folder: " + now);
        if (!c.chosen) {
            // rfind(prefix, 0) == 0 means "starts with"; the system's own reason after the prefix
            // is left open.
            EXPECT_EQ(chosen.error().rfind(
                          "Cannot make the data folder " + c.folder.toStdString() + ": ", 0),
                      0u)
                << chosen.error();
            continue;
        }
        EXPECT_EQ(QSettings("Velmora", "Velmora SW").value(DataFolderChoice::kKey).toString(),
                  c.folder);
        EXPECT_TRUE(QDir(c.folder + "/Velmora/sweep_data").exists());
        ui.cBox_Source->setCurrentIndex(int(SourceType::serial));
        EXPECT_EQ(ui.cBox_Speed->count(), 0) << "no calibration in the new folder";
    }

    ::kill(pid_t(run->processId()), SIGINT);
    ASSERT_TRUE(run->waitForFinished(60000));
    ASSERT_TRUE(choice->choose(folder));
    ui.cBox_Source->setCurrentIndex(int(SourceType::serial));
    EXPECT_EQ(ui.cBox_Speed->count(), 5) << "the first folder's calibration";
    ui.cBox_Source->setCurrentIndex(int(SourceType::multiscan));
    // The key is there so that an unexpected box gets closed and reported instead of blocking the
    // click for good. The message reads seen[0] only when the assertion fails, so it needs no
    // entry on success.
    BoxDriver no_boxes({Qt::Key_Return});
    ui.pButton_Start->click();
    ASSERT_TRUE(no_boxes.seen.empty()) << no_boxes.seen[0].text.toStdString();
    ASSERT_TRUE(window->acquisition_running());
    EXPECT_FALSE(choice->isEnabled()) << "held while the window runs";
    ui.pButton_Stop->click();
    // Stop returns before the steps have wound down, so the folder choice is checked only after
    // they have.
    ASSERT_TRUE(wait_until([&] { return !window->steps_running(); }, 30000));
    EXPECT_TRUE(choice->isEnabled());

    std::unique_ptr<QProcess> next(cli(
        {"acquire", "--source", "multiscan", "--port", port, "--speed", "x", "--duration", "1"}));
    ASSERT_TRUE(next->waitForFinished(120000));
    const QByteArray out = next->readAll();
    // Other exit codes are accepted here; only a refusal because of the lock fails the test.
    EXPECT_NE(next->exitCode(), 2) << out.constData();
    EXPECT_FALSE(out.contains("in use by")) << out.constData();
}

// Whoever writes the lock file chooses the holder's text: the window shows it as the plain
// text it is, without control bytes, and no longer than a name and a host need.
TEST(WindowBesideAForeignLock, TheHoldersTextIsShownAsPlainText) {
    QSettings("Velmora", "Velmora SW").remove(DataFolderChoice::kKey);
    TempWorkingDir dir;
    ASSERT_TRUE(QDir().mkpath("Velmora"));
    const std::string markup = "<h1 style=\"color:red\">Owned</h1><img src=\"/tmp/x.png\">";
    // Three lines: process id, holder's name, host. The name carries markup, an escape sequence
    // and 300 letters.
    const std::string holder = "4242\n" + markup + "\x1b[2J" + std::string(300, 'x') + "\nlab-pc\n";
    const int fd = ::open("Velmora/run.lock", O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, holder.data(), holder.size()), ssize_t(holder.size()));
    // A flock lock belongs to this open descriptor, so a second open of the file conflicts with it
    // even within one process. It has to stay open until the click has returned.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    MainWindow window;
    window.show();
    window.ui.cBox_Source->setCurrentIndex(int(SourceType::multiscan));
    BoxDriver boxes({Qt::Key_Return});
    window.ui.pButton_Start->click();
    ::close(fd);
    ASSERT_EQ(boxes.seen.size(), 1u);
    // The rendered text is what counts: had the box taken the string as rich text, the tags would
    // be missing here and the search for the markup would fail.
    const QString shown = boxes.seen[0].readable;
    EXPECT_TRUE(shown.contains(QString::fromStdString("is in use by " + markup + "?[2J")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("(process 4242 on host lab-pc)")) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QString(100, 'x'))) << "the holder's name is bounded";
    EXPECT_FALSE(window.acquisition_running());
}

} // namespace
