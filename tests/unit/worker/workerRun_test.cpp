#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <fstream>
#include <sstream>

#include "common/fileManager.h"
#include "common/instrumentFiles.h"
#include "control/worker.h"
#include "producerFolder.h"

// The Worker with its real channels and a real child (worker_producer) that puts a fixed
// script: what stop's final drain logs and in which order the channels are drained.
namespace {

bool wait_for_file(const char* name, int ms = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(name)) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The CSV rows after the header, without date and time.
std::vector<std::string> logged_values(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::vector<std::string> rows;
    for (std::size_t pos = 0, end; (end = text.find("\r\n", pos)) != std::string::npos;
         pos = end + 2)
        if (pos > 0)
            rows.push_back(text.substr(pos + 20, end - pos - 20));
    return rows;
}

class WorkerRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.ready); }

    std::unique_ptr<Worker> start(SourceType source, const std::string& speed,
                                  std::optional<int> sampling = {}) {
        auto w = std::make_unique<Worker>(
            folder.port(), speed, source, sampling,
            Worker::Clock{[this] { return seconds; }, [this] { return seconds * 1e6; }});
        w->set_acquisition_program(std::string(VELMORA_BIN_DIR) + "/worker_producer");
        testing::internal::CaptureStdout();
        const auto started = w->start();
        console = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(started) << (started ? "" : started.error().reason) << console;
        return w;
    }
    void stop(Worker& w) {
        testing::internal::CaptureStdout();
        w.stop();
        QElapsedTimer timer;
        timer.start();
        while (w.is_running() && timer.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        console = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(w.is_running());
    }

    ProducerFolder folder;
    double seconds = 1'700'000'000.0;
    std::string console;
};

} // namespace

// Nothing is drained before stop: its final drain logs both temperatures, each with the
// frequency and dissipation of its own sweep, sent before it, though both sweeps come in one
// drain.
TEST_F(WorkerRun, StopDrainsAndLogsTheSingleMeasurementsLastResults) {
    auto w = start(SourceType::serial, "14998500.0");
    ASSERT_TRUE(wait_for_file("part1"));
    seconds += 2;
    stop(*w);
    EXPECT_NE(console.find("Processes finished"), std::string::npos) << console;
    EXPECT_EQ(w->rows().results_received(), 2) << console;
    const auto rows = logged_values("logged_data/" + w->rows().stamp() + "_3th Overtone.csv");
    EXPECT_EQ(rows,
              (std::vector<std::string>{"0.0,25.0,15000100.0,1e-06", "0.0,25.5,15000200.0,2e-06"}));
}

// Every-sample multiscan: a tick drains the first part (the temperature comes before the
// fundamental's result, so no row yet); stop's final drain takes the rest in the order the
// child sent it, writes one row for that fundamental result (a second temperature repeats
// nothing), and the missing middle pair stays empty.
TEST_F(WorkerRun, StopDrainsMultiscanInTheChildsOrder) {
    auto w = start(SourceType::multiscan, "x", -1);
    ASSERT_TRUE(wait_for_file("part1"));
    w->consume_all();
    const std::string file = "logged_data/" + w->rows().stamp() + "_multi_.csv";
    EXPECT_FALSE(FileManager::file_exists(file));
    EXPECT_EQ(w->histories().get_F_values_buffer(3)[0], 35000001.0);

    QFile go("go");
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    ASSERT_TRUE(wait_for_file("part2"));
    seconds += 2;
    stop(*w);
    EXPECT_EQ(w->rows().results_received(), 3);
    EXPECT_EQ(logged_values(file),
              (std::vector<std::string>{"2.0,25.1,5000001.0,1e-06,15000001.0,2e-06,,,35000001.0,"
                                        "4e-06,45000001.0,5e-06"}));
    EXPECT_EQ(w->histories().get_F_values_buffer(2)[0], 25000002.0)
        << "the last element was drained too";
}
