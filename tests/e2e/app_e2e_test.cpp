/*
 * Launches the built application as a child process and checks what a caller can observe: exit
 * codes, console text, the log file and the folders it creates. Building an App starts the process
 * at once in a temporary folder of its own, and its destructor kills a process still running, so a
 * failed assertion leaves none behind. Console text read while waiting collects in one buffer,
 * which the signal test completes after the process has ended.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

QString velmora_binary() {
    return QString(VELMORA_BIN_DIR) + "/velmora";
}

// Starts the real application in a fresh working directory, offscreen.
struct App {
    // Declared before the process, so it is destroyed after it: the folder is removed once nothing
    // runs in it.
    QTemporaryDir dir;
    QProcess process;

    explicit App(const QStringList& args) {
        process.setWorkingDirectory(dir.path());
        // Starts from the inherited environment because setProcessEnvironment replaces the child's
        // whole environment.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(velmora_binary(), args);
    }
    ~App() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The limit `ms` applies to each wait for new data, not to the whole call. Pieces are joined
    // before the search, so a text split over two reads is found.
    bool wait_for_output(const QByteArray& text, int ms = 20000) {
        QByteArray seen;
        while (!seen.contains(text)) {
            if (!process.waitForReadyRead(ms))
                return false;
            seen += process.readAllStandardOutput();
        }
        out += seen;
        return true;
    }
    QByteArray out;
};

} // namespace

TEST(Application, HelpAndUsageErrors) {
    App help({"--help"});
    ASSERT_TRUE(help.process.waitForFinished(10000));
    EXPECT_EQ(help.process.exitCode(), 0);
    EXPECT_TRUE(help.process.readAllStandardOutput().contains("Show log messages in console"));

    App bad({"--nonsense"});
    ASSERT_TRUE(bad.process.waitForFinished(10000));
    EXPECT_EQ(bad.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bad.process.exitCode(), 2);
    EXPECT_TRUE(bad.process.readAllStandardError().contains("usage: velmora"));
    EXPECT_FALSE(QDir(bad.dir.path() + "/logged_data").exists()) << "log configured too early";
}

TEST(Application, StartsAndEndsCleanlyOnSignals) {
    for (int sig : {SIGTERM, SIGINT}) {
        App app({"-v", "-s", "300"});
        // A signal sent before this line appears could meet the default action, which ends the
        // process without its closing messages.
        ASSERT_TRUE(app.wait_for_output(" Application started\n")) << app.out.constData();
        ::kill(pid_t(app.process.processId()), sig);
        ASSERT_TRUE(app.process.waitForFinished(10000));
        // Adds what was printed after the start line, so that `out` holds the console text from
        // its first byte to its last.
        app.out += app.process.readAllStandardOutput();
        EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.process.exitCode(), 0);
        EXPECT_TRUE(QDir(app.dir.path() + "/Velmora/sweep_data").exists());

        const QString out = QString::fromUtf8(app.out);
        EXPECT_TRUE(out.startsWith(QString(42, '-') + "\n Velmora SW - 0.1.5\n"))
            << app.out.constData();
        EXPECT_TRUE(out.contains(" Finishing Application...\n Application closed\n"));
        EXPECT_TRUE(out.contains(",INFO,") == false) << "console copy uses blanks";
        EXPECT_TRUE(out.contains(" INFO [] Application started\n"));

        QFile log(app.dir.path() + "/logged_data/Velmora SW.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(text.contains(",INFO,[] Application started\n"));
        EXPECT_TRUE(text.contains(",INFO,[] Finishing Application...\n\n"));
        EXPECT_TRUE(text.endsWith(",INFO,[] Application closed\n\n"));
    }
}
