/*
 * Tests the window's software and firmware version checks by their console text, message boxes and
 * side effects. For the software check, a small web server on loopback serves pages that each test
 * changes between checks, and the end of a check is awaited through the checker's signal. The page
 * parser is also called directly with fragments of HTML. For the firmware check, a simulator
 * answers the version query, key presses answer the blocking boxes, and a script in place of the
 * platform's opener logs what would have been opened. The web server shares the test's thread, so
 * it answers only while the event loop runs.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <set>

#include "../unit/tempDir.h"
#include "boxDriver.h"
#include "common/fileManager.h"
#include "ui/firmwareUpdater.h"
#include "ui/mainWindow.h"
#include "ui/versionChecker.h"
#include "ui/versionPage.h"

namespace {

// A web site on loopback that answers GET requests with fixed pages (404 for the rest).
class LocalSite {
public:
    // No port is given, so the system picks a free one, which url() then reports. One
    // newConnection signal may stand for several waiting sockets, hence the loop until none is
    // left.
    LocalSite() {
        _server.listen(QHostAddress::LocalHost);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket] { answer(socket); });
                // The signal comes from the socket itself, so its deletion is left to the event
                // loop.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QByteArray url(const QByteArray& path) const {
        return "http://127.0.0.1:" + QByteArray::number(_server.serverPort()) + path;
    }
    // Looked up on each request by the exact path, query included, so a change between two checks
    // takes effect at once.
    std::map<QByteArray, QByteArray> pages;
    // A status line of the server's own for a path, instead of "200 OK" or "404 Not Found".
    std::map<QByteArray, QByteArray> statuses;
    // Paths whose pages come as a stream without a length, ended only by the close.
    std::set<QByteArray> streamed;

private:
    // A request head may arrive in pieces, so the bytes are gathered per socket until the blank
    // line that ends it. Splitting "GET /versions.html HTTP/1.1" at the spaces then gives the path
    // as item 1.
    void answer(QTcpSocket* socket) {
        QByteArray& request = _requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QByteArray path = request.split(' ').value(1);
        // `request` refers into this map entry and is invalid from here on; the path was copied
        // out before.
        _requests.erase(socket);
        const auto page = pages.find(path);
        const QByteArray body = page == pages.end() ? "not here" : page->second;
        QByteArray status = page == pages.end() ? "404 Not Found" : "200 OK";
        // Replaces only the status line; the body is still the page, or "not here" when there is
        // none.
        if (const auto own = statuses.find(path); own != statuses.end())
            status = own->second;
        // Without this header the client learns the size only as bytes arrive and takes the close
        // as the end of the page.
        const QByteArray length =
            streamed.count(path) ? QByteArray()
                                 : "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n" +
                      length + "Connection: close\r\n\r\n" + body);
        // Closes only after the pending bytes have been written, so the answer is not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    // Heads that are still incomplete, by socket.
    std::map<QTcpSocket*, QByteArray> _requests;
};

// The version that counts is in the second data row; the 0.1.4 row above it must be passed over.
// `software` goes in as raw HTML, so a caller that wants a literal "<" has to write "&lt;". The
// spaces around it must be trimmed by the reader.
QByteArray version_page_html(const QByteArray& software) {
    return "<html><body><h1>Versions</h1><table>"
           "<thead><tr><th>Software</th><th>Firmware</th></tr></thead><tbody>"
           "<tr><td>0.1.4</td><td>0.1.4</td></tr>"
           "<tr><td> " +
           software + " </td><td>0.1.5</td></tr></tbody></table></body></html>";
}

// Longer than both time-outs of a check together.
constexpr int CHECK_WAIT_MS = 15000;

// A window whose three endpoints lead to the local site. There is no /versions.html until a test
// adds one, so the start-up check meets a 404 there.
class VersionCheckTest : public ::testing::Test {
protected:
    // The spy can only be attached once the window exists, so this relies on the check ending
    // later, in the event loop; an end inside the constructor would be missed and the wait would
    // run out.
    void SetUp() override {
        site.pages["/"] = "<html>Velmora</html>";
        FileManager::create_dir("Velmora");
        window = std::make_unique<MainWindow>();
        // The start-up check is let finish, so its outcome is not taken for a test's.
        QSignalSpy startup(window->version_checker, &VersionChecker::software_checked);
        ASSERT_TRUE(startup.wait(CHECK_WAIT_MS));
        close_open_boxes();
    }
    void TearDown() override {
        close_open_boxes();
        window.reset();
    }
    // Runs the check to its end, returning its console and the boxes left open.
    std::string check(bool autoMode, std::vector<SeenBox>& boxes) {
        // wait() counts only signals that arrive while it waits, so the check must not end inside
        // get_web_info().
        QSignalSpy done(window->version_checker, &VersionChecker::software_checked);
        testing::internal::CaptureStdout();
        window->get_web_info(autoMode);
        const bool ended = done.wait(CHECK_WAIT_MS);
        // The capture is ended before anything is asserted, so a failure is not printed into the
        // captured text.
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ended) << console;
        // Boxes are appended; a caller that reuses its vector must clear it first.
        for (QMessageBox* box : open_boxes())
            boxes.push_back(describe(box));
        close_open_boxes();
        return console;
    }

    // The order matters: the site must be listening before the guards below ask for its URLs, and
    // the guards must be set before SetUp builds the window. On the way out the window goes first.
    TempWorkingDir dir;
    LocalSite site;
    ScopedEnv site_url{VersionEndpoints::SITE_ENV, site.url("/")};
    ScopedEnv version_url{VersionEndpoints::VERSION_ENV, site.url("/versions.html")};
    // The "&" in the query is there to test how the address is escaped in a box.
    ScopedEnv info_url{VersionEndpoints::INFO_ENV, site.url("/software?a=1&b=2")};
    std::unique_ptr<MainWindow> window;
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(VersionCheckTest, PublishedVersionEqualOrNewer) {
    site.pages["/versions.html"] = version_page_html("0.1.5");
    std::vector<SeenBox> boxes;
    std::string console = check(true, boxes);
    EXPECT_TRUE(has(console, " Checking your internet connection ONLINE ")) << console;
    EXPECT_TRUE(has(console, "Velmora SW version 0.1.5")) << console;
    EXPECT_TRUE(boxes.empty()) << "an equal version shows no box at start-up";

    // The same page again, now as the menu asks for it: an equal version is reported in a box
    // instead of on the console alone.
    check(false, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Software Information");
    EXPECT_TRUE(boxes[0].readable.contains("Software Version 0.1.5"));
    // The box holds rich text, so the "&" of the address must appear as "&amp;" within the link.
    EXPECT_TRUE(boxes[0].text.contains("href=\"" + site.url("/software?a=1&amp;b=2") + "\""))
        << boxes[0].text.toStdString();

    // The page's text is shown as text: markup in it must not reach the rich-text box.
    site.pages["/versions.html"] = version_page_html("0.2.0&lt;b&gt;");
    // The page's "0.2.0&lt;b&gt;" reads as 0.2.0<b>, still newer than 0.1.5, so both modes must
    // offer the update.
    for (bool autoMode : {true, false}) {
        boxes.clear();
        console = check(autoMode, boxes);
        EXPECT_TRUE(has(console, "SOFTWARE UPDATE")) << console;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "UPDATE SOFTWARE");
        // `readable` shows the tag as plain characters while the raw text below holds no "<b>",
        // which proves the version was escaped again for the box.
        EXPECT_TRUE(boxes[0].readable.startsWith("Update Software new version 0.2.0<b>"))
            << boxes[0].readable.toStdString();
        EXPECT_FALSE(boxes[0].text.contains("<b>"));
    }
}

TEST_F(VersionCheckTest, NoSiteOrNoVersionTableShowsNothing) {
    struct Case {
        const char* name;
        QByteArray site_url;
        QByteArray page; // empty: no version page at all (404)
        const char* console;
    };
    // Listening and closing again yields a port that nothing answers on. The number is read before
    // close(), after which the server no longer reports it.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray unreachable = "http://127.0.0.1:" + QByteArray::number(closed.serverPort());
    closed.close();
    // The unreachable case offers a newer version on purpose: with the site down, no update box
    // may come of it. In the last case the header row does not count, which leaves one data row
    // where two are needed.
    const Case cases[] = {
        {"unreachable site", unreachable, version_page_html("0.2.0"),
         "Checking your internet connection OFFLINE "},
        {"no version page", site.url("/"), "", "unable to read the published software version"},
        {"no table", site.url("/"), "<html><p>0.2.0</p></html>", "the page holds no table"},
        {"one data row", site.url("/"),
         "<table><tr><th>a</th></tr><tr><td>0.2.0</td><td>0.1.5</td></tr></table>",
         "fewer than two data rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv(VersionEndpoints::SITE_ENV, c.site_url); // put back by the fixture's guard
        // Removes the page of the previous case, which would otherwise be served to a case that
        // has none.
        site.pages.erase("/versions.html");
        if (!c.page.isEmpty())
            site.pages["/versions.html"] = c.page;
        // Even the check from the menu, which shows a box for an equal version, must stay quiet
        // here and leave only the console line.
        for (bool autoMode : {true, false}) {
            std::vector<SeenBox> boxes;
            const std::string console = check(autoMode, boxes);
            EXPECT_TRUE(has(console, c.console)) << console;
            EXPECT_TRUE(boxes.empty());
        }
    }
}

// The page is a small table: a server that sends more, streamed or announced, is refused at
// the limit with the reason, and what it sent is not read as the page. Its own words in the
// status line reach the console without their control bytes.
TEST_F(VersionCheckTest, OversizedPagesAndServerWordsAreHeldOff) {
    // The published version first, then padding: read whole, it would be taken as current.
    QByteArray padded = version_page_html("0.1.5");
    // The limit is 4194304 bytes, so the comment alone adds 8388608. The table stands complete
    // before it, so a reader that merely cut the page at the limit would still find a version.
    padded += "<!--" + QByteArray(2 * VersionChecker::MAX_PAGE_BYTES, 'x') + "-->";
    struct Case {
        const char* name;
        bool streamed;
        QByteArray status; // empty: 200 OK
        const char* console;
    };
    // The first two cases differ only in whether the size is announced. In the third, the two
    // escape bytes and the bell each become "?", while the printable characters around them stay.
    const Case cases[] = {
        {"streamed past the limit", true, "", "the answer is larger than 4194304 bytes, refused"},
        {"announced past the limit", false, "", "the answer is larger than 4194304 bytes, refused"},
        {"control bytes in the reason", false, "404 Not\x1b]0;owned\x07\x1b[2JFound",
         "server replied: Not?]0;owned??[2JFound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.pages.erase("/versions.html");
        if (c.status.isEmpty())
            site.pages["/versions.html"] = padded;
        // Both settings outlast a case, so they are cleared before the next one sets its own.
        site.streamed.clear();
        if (c.streamed)
            site.streamed.insert("/versions.html");
        site.statuses.clear();
        if (!c.status.isEmpty())
            site.statuses["/versions.html"] = c.status;
        std::vector<SeenBox> boxes;
        const std::string console = check(false, boxes);
        EXPECT_TRUE(has(console, c.console)) << console;
        // This line would mean that the oversized page had been read and its 0.1.5 taken as
        // current.
        EXPECT_FALSE(has(console, "most recent software")) << console;
        EXPECT_FALSE(has(console, "\x1b")) << console;
        EXPECT_TRUE(boxes.empty());
    }
}

// A site that takes the connection and never answers: the window is built without waiting
// for it, and the check ends offline at its time-out. A window that goes while its check
// waits ends the check silently.
TEST(VersionCheckStartTest, WindowIsBuiltWithoutWaitingForTheSite) {
    TempWorkingDir dir;
    // The system completes connections to a listening port by itself, so the client connects and
    // then waits for an answer that does not come.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    ScopedEnv site_url{VersionEndpoints::SITE_ENV,
                       "http://127.0.0.1:" + QByteArray::number(silent.serverPort()) + "/"};

    testing::internal::CaptureStdout();
    // This window goes while its check is still waiting, and must not report afterwards.
    auto gone = std::make_unique<MainWindow>();
    gone.reset();
    MainWindow window;
    const std::string built = testing::internal::GetCapturedStdout();
    // No outcome may be printed yet: a constructor that waited for the site would have its OFFLINE
    // line in this capture.
    EXPECT_FALSE(has(built, "internet connection")) << built;

    QSignalSpy done(window.version_checker, &VersionChecker::software_checked);
    testing::internal::CaptureStdout();
    const bool ended = done.wait(CHECK_WAIT_MS);
    const std::string later = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    // First argument of the first signal: the result the checker hands over.
    EXPECT_EQ(done[0][0].value<SoftwareCheck>().outcome, SoftwareCheck::CheckOutcome::offline);
    const std::string line = "Checking your internet connection OFFLINE ";
    const auto offline = later.find(line);
    ASSERT_NE(offline, std::string::npos) << later;
    // Searches on from the end of the first match; a second line could only come from the window
    // that is gone.
    EXPECT_EQ(later.find(line, offline + line.size()), std::string::npos)
        << "only the remaining window's check reports: " << later;
    EXPECT_TRUE(open_boxes().empty());
}

TEST(VersionPageTest, SecondDataRowOfTheFirstTable) {
    struct Case {
        const char* html;
        const char* software; // nullptr: no versions
    };
    // In the first case the line breaks around 0.3.0 are trimmed and the second table is ignored.
    // In the nested case, counting the inner row "n" would shift the result away from 0.4.0. The
    // third has two data rows but no second cell for the firmware, so it gives no versions.
    const Case cases[] = {
        {"<table><tr><td>1</td><td>2</td></tr><tr><td>\n 0.3.0\n</td><td>0.1.6</td></tr>"
         "</table><table><tr><td>x</td></tr><tr><td>y</td><td>z</td></tr></table>",
         "0.3.0"},
        // Header rows do not count; rows of a table nested in a cell are not the outer table's.
        {"<table><tr><th>S</th><th>F</th></tr><tr><td><table><tr><td>n</td></tr></table>a</td>"
         "<td>b</td></tr><tr><td>0.4.0</td><td>0.1.7</td></tr></table>",
         "0.4.0"},
        {"<table><tr><td>0.1.5</td></tr><tr><td>0.2.0</td></tr></table>", nullptr},
        {"not html at all", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const auto versions = version_page::read_versions(c.html);
        if (!c.software) {
            EXPECT_FALSE(versions);
            continue;
        }
        ASSERT_TRUE(versions) << versions.error();
        EXPECT_EQ(versions->software.toStdString(), c.software);
    }
}

namespace {

// The firmware check against the simulator. The uploader is reached through the platform's
// opener, so a stand-in "xdg-open" first on the PATH records what it was asked to open.
class FirmwareCheckTest : public ::testing::Test {
protected:
    // The script appends each argument as a line to a log named after its own path, so the log
    // lies beside it in the temporary folder. The file is closed before use because Linux refuses
    // to run a program that is still open for writing.
    void SetUp() override {
        _path = qgetenv("PATH");
        QFile opener(_bin.filePath("xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.log\"\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Placed ahead of the old PATH, so the script is found before a real opener while the
        // shell tools stay reachable.
        qputenv("PATH", _bin.path().toUtf8() + ":" + _path);
    }
    void TearDown() override {
        close_open_boxes();
        qputenv("PATH", _path);
    }
    // No log means the opener was never run; that gives an empty string.
    QString opened_by_uploader() const {
        QFile log(_bin.filePath("xdg-open.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    TempWorkingDir dir;
    QTemporaryDir _bin;
    QByteArray _path;
};

} // namespace

TEST_F(FirmwareCheckTest, AnswersBoxesAndTheUploader) {
    const QString offer = "Please update firmware version 0.1.5. Press Yes button to continue "
                          "the firmware update procedure";
    const QString unable = "Unable to check the firmware version. Please press info in menu bar "
                           "to get firmware information";
    // The second warning repeats the whole offer after the risk, so both boxes ask the same
    // question.
    const QString risk = "Failure to update the firmware may result in a software crash or "
                         "malfunction.\n\r" +
                         offer;
    using Icon = QMessageBox::Icon;
    struct Case {
        const char* name;
        std::vector<std::string> sim_args;
        bool autoMode;
        std::deque<Qt::Key> keys;
        std::vector<std::pair<Icon, QString>> boxes; // blocking ones, in order
        bool uploader;
        const char* console;
    };
    // Escape answers No and Return answers Yes, or dismisses the notice that the version is
    // unknown. A No to the offer brings the critical box, where a Yes still opens the uploader. At
    // start-up a silent instrument raises the notice before the offer; from the menu the offer
    // comes at once.
    const Case cases[] = {
        {"matching, start-up", {}, true, {}, {}, false, " Firmware Version 0.1.5"},
        {"older, start-up, No then Yes",
         {"--fault", "wrong-firmware"},
         true,
         {Qt::Key_Escape, Qt::Key_Return},
         {{Icon::Warning, offer}, {Icon::Critical, risk}},
         true,
         ""},
        {"older, menu, Yes",
         {"--fault", "wrong-firmware"},
         false,
         {Qt::Key_Return},
         {{Icon::Warning, offer}},
         true,
         ""},
        {"silent, start-up, No and No",
         {"--fault", "silent-firmware"},
         true,
         {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Escape},
         {{Icon::Warning, unable}, {Icon::Warning, offer}, {Icon::Critical, risk}},
         false,
         "Warning: Unable to check the firmware version."},
        {"silent, menu, No then Yes",
         {"--fault", "silent-firmware"},
         false,
         {Qt::Key_Escape, Qt::Key_Return},
         {{Icon::Warning, offer}, {Icon::Critical, risk}},
         true,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new simulator for each case keeps the command record to that case's single query.
        sim_harness::SimProcess sim;
        const Status started = sim.start(c.sim_args, sim_harness::with_link());
        ASSERT_TRUE(started) << started.error();
        // The script appends, so a log left by the previous case would be taken for this one's.
        QFile::remove(_bin.filePath("xdg-open.log"));
        MainWindow window;
        close_open_boxes();
        window.ui.cBox_Port->setCurrentText(QString::fromStdString(sim.link_path()));

        // Must exist before the check starts: the boxes block inside get_firmware_version(), and
        // only the driver's keys let it return.
        BoxDriver driver(c.keys);
        testing::internal::CaptureStdout();
        window.get_firmware_version(c.autoMode);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_NE(console.find(c.console), std::string::npos) << console;
        // Fatal on a mismatch, because the loop below indexes both lists by the same position.
        ASSERT_EQ(driver.seen.size(), c.boxes.size());
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(driver.seen[i].title, "FIRMWARE UPDATE");
            EXPECT_EQ(driver.seen[i].icon, c.boxes[i].first) << i;
            EXPECT_EQ(driver.seen[i].text, c.boxes[i].second) << i;
        }
        EXPECT_TRUE(open_boxes().empty());
        EXPECT_EQ(opened_by_uploader(),
                  c.uploader ? firmware_updater::folder() + "Teensy.app\n" : "");
        // One query per check, whatever the answers to the boxes were.
        EXPECT_EQ(received_commands(sim), std::vector<std::string>{"F"});
    }

    // The menu's check of a matching instrument also opens the information box.
    sim_harness::SimProcess sim;
    const Status started = sim.start({}, sim_harness::with_link());
    ASSERT_TRUE(started) << started.error();
    MainWindow window;
    close_open_boxes();
    window.ui.cBox_Port->setCurrentText(QString::fromStdString(sim.link_path()));
    // No key driver is needed here: the information box does not block and is still open when the
    // call returns.
    window.get_firmware_version(false);
    const auto boxes = open_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->windowTitle(), "Firmware Information");
    EXPECT_TRUE(describe(boxes[0]).readable.startsWith("Firmware Version 0.1.5\n"));

    // A port that cannot be opened: the console line and nothing else.
    close_open_boxes();
    window.ui.cBox_Port->setCurrentText("/nonexistent/ttyACM9");
    // Has no keys to press; it only records whether a blocking box appeared.
    BoxDriver driver;
    testing::internal::CaptureStdout();
    window.get_firmware_version(true);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Warning: Unable to open serial port. Please check device connection."),
              std::string::npos);
    EXPECT_TRUE(driver.seen.empty());
}
