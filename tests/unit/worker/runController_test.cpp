/*
 * Runs a RunController through complete starts and stops and checks what it reports in three
 * places: its snapshot, its updated signal and the JSON metadata file in logged_data. The child
 * touches "part1" after flushing its results, so a test waits for that file, stops the drain timer
 * and then calls tick() itself to decide when results are taken in. Stop works through timers and
 * callbacks, so a test has to keep the Qt event loop turning until stop_finished arrives. Console
 * output is captured from before each start.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "control/runController.h"
#include "producerFolder.h"

// The run controller over a real Worker, real channels and a stand-in child (worker_producer,
// which puts two single-measurement results and then waits for the exit event).
namespace {

// A file that cannot be opened or parsed gives an empty object, so a missing metadata file shows
// up as failed comparisons in the caller.
QJsonObject read_json(const std::string& path) {
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Waits by running the event loop, because the controller's timers and signals are served on this
// thread and a plain sleep would hold them up. The condition is tested first, so one that already
// holds returns at once; after ms milliseconds the result is false.
template <class Condition> bool wait_until(Condition done, int ms = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class RunControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no run is started in a
        // folder that lacks its peak list or port file.
        ASSERT_TRUE(folder.ready);
        run.set_acquisition_program(std::string(VELMORA_BIN_DIR) + "/worker_producer");
        // Counts the updates and keeps a copy of the latest view, since the signal hands it over
        // by reference.
        QObject::connect(&run, &RunController::updated,
                         [this](const RunSnapshot&, const RunStatusView& view) {
                             ++updates;
                             last_view = view;
                         });
    }

    // Declared before the controller, so it is built first and destroyed last: the controller's
    // relative paths have their folder for its whole life.
    ProducerFolder folder;
    RunController run;
    int updates = 0;
    RunStatusView last_view;
};

} // namespace

TEST_F(RunControllerTest, StartTicksAPublishedSnapshotAndStopRunsItsStepsInOrder) {
    testing::internal::CaptureStdout();
    // The chosen frequency, 14998500, is the second entry of the folder's peak list and three
    // times the first, 4999500. That is why the run is expected to call itself "3th Overtone" and
    // to list overtone 3 in its metadata.
    const auto started =
        run.start({SourceType::serial, folder.port(), "14998500.0", std::nullopt, {}});
    ASSERT_TRUE(started) << started.error().reason;
    EXPECT_TRUE(run.drain_timer().isActive());
    ASSERT_TRUE(wait_until([] { return QFile::exists("part1"); }));
    // With the timer stopped, nothing but the explicit tick below can raise the update count, so
    // it can be compared exactly.
    run.drain_timer().stop();

    const int before = updates;
    run.tick();
    EXPECT_EQ(updates, before + 1);
    const RunSnapshot& s = run.snapshot();
    EXPECT_TRUE(s.child_running);
    EXPECT_EQ(s.overtone_name, "3th Overtone");
    ASSERT_FALSE(s.single.frequency.empty());
    // The series are newest first: the child sends 15000100.0 at 25.0 degrees, then 15000200.0 at
    // 25.5, so the second sweep is at the front.
    EXPECT_EQ(s.single.frequency.front(), 15000200.0);
    EXPECT_EQ(s.temperature.front(), 25.5);
    EXPECT_EQ(s.status.counter, 12);
    EXPECT_EQ(last_view.texts->word, "Monitoring");

    // The metadata file beside the CSV holds the start record from Start on, and the user's
    // reference once set.
    const std::string metadata = "logged_data/" + run.worker().rows().name() + ".json";
    QJsonObject m = read_json(metadata);
    EXPECT_EQ(m["source"].toString(), "Single Measurement");
    EXPECT_EQ(m["data_file"].toString().toStdString(), run.worker().rows().name() + ".csv");
    // The nominal frequency is the round 5 MHz, not the measured fundamental of 4999500 Hz in the
    // peak list.
    EXPECT_EQ(m["crystal"].toObject()["nominal_frequency_hz"].toDouble(), 5e6);
    EXPECT_EQ(m["crystal"].toObject()["calibrated_peaks_hz"].toArray().size(), 5);
    EXPECT_EQ(m["overtones"].toArray(), QJsonArray{3});
    EXPECT_EQ(m["program"].toObject()["version"].toString().toStdString(), Constants::app_version);
    EXPECT_TRUE(m["start_time"].toString().contains('T'));
    EXPECT_TRUE(m["stop_time"].isNull());
    EXPECT_TRUE(m["reference"].isNull());
    RunReference reference;
    // Index 1 stands for overtone 3 (n = 2 * index + 1). The legacy dissipation becomes ppm by
    // scaling with 1e6 and dividing by the frequency in MHz: 0.0004 gives 400, and 400 / 15.0002
    // is about 26.6663.
    reference.frequency[1] = 15000200.0;
    reference.legacy_dissipation[1] = 0.0004;
    run.set_reference(reference);
    ASSERT_TRUE(run.snapshot().reference);
    const QJsonArray referenced =
        read_json(metadata)["reference"].toObject()["overtones"].toArray();
    // Overtones without a reference value get no entry, so the one set above stands alone. No tick
    // comes between setting it and reading the file: set_reference writes the metadata itself.
    ASSERT_EQ(referenced.size(), 1);
    EXPECT_EQ(referenced[0].toObject()["n"].toInt(), 3);
    EXPECT_NEAR(referenced[0].toObject()["d_ppm"].toDouble(), 400 / 15.0002, 1e-6);

    // Stop: the child is gone before the temperature steps, which follow the port's second
    // and the controller's half second; a second Stop meanwhile changes nothing.
    QElapsedTimer clock;
    std::vector<std::pair<std::string, qint64>> steps;
    bool child_gone_at_control_off = false;
    bool finished = false;
    QObject::connect(&run, &RunController::stop_finished, [&] { finished = true; });
    clock.start();
    // stop() returns before its steps have run. The callbacks write to locals by reference, so the
    // test must wait for stop_finished before these go out of scope.
    run.stop({[&] {
                  child_gone_at_control_off = !run.running();
                  steps.emplace_back("control off", clock.elapsed());
              },
              [&] { steps.emplace_back("defaults", clock.elapsed()); }});
    EXPECT_TRUE(run.stopping());
    // If this second call were taken up, its callback would add a third entry to steps; the size
    // check below rules that out.
    run.stop({[&] { steps.emplace_back("second stop", 0); }, {}});
    ASSERT_TRUE(wait_until([&] { return finished; }));
    const std::string console = testing::internal::GetCapturedStdout();

    ASSERT_EQ(steps.size(), 2u) << console;
    EXPECT_EQ(steps[0].first, "control off");
    EXPECT_EQ(steps[1].first, "defaults");
    EXPECT_TRUE(child_gone_at_control_off);
    // Timers of this length may fire up to 5 % early.
    EXPECT_GE(steps[0].second, 0.9 * RunController::kPortFreeMs);
    // Measured from the first step rather than from Stop, so a late first step cannot hide a
    // control-off pause that is too short.
    EXPECT_GE(steps[1].second - steps[0].second, 0.9 * RunController::kControlOffMs);
    EXPECT_FALSE(run.stopping());
    EXPECT_FALSE(run.drain_timer().isActive());
    EXPECT_EQ(run.worker().rows().results_received(), 2);
    EXPECT_NE(console.find("Processes finished"), std::string::npos) << console;

    // Stop completes the metadata: its stop time and what the run received and wrote.
    m = read_json(metadata);
    // Compared as text, which follows time order because both stamps have the same year-first
    // layout.
    EXPECT_GT(m["stop_time"].toString(), m["start_time"].toString());
    EXPECT_EQ(m["results_received"].toInt(), 2);
    EXPECT_EQ(m["reference"].toObject()["overtones"].toArray().size(), 1);
}

// A failed start reports its cause through port_not_listed: true for a port the glob does not
// find, false for any other reason, which then comes as text. Neither case may leave a child or a
// drain timer running.
TEST_F(RunControllerTest, AStartThatCannotBeginSaysWhetherThePortWasListed) {
    testing::internal::CaptureStdout();
    const auto unlisted = run.start(
        {SourceType::serial, folder.dir.path() + "/ttyACM7", "14998500.0", std::nullopt, {}});
    ASSERT_FALSE(unlisted);
    EXPECT_TRUE(unlisted.error().port_not_listed);

    // The port is listed this time, so the missing peak list is what makes the start fail.
    QFile::remove(QString::fromStdString(Constants::cvs_peakfrequencies_path));
    const auto no_peaks =
        run.start({SourceType::serial, folder.port(), "14998500.0", std::nullopt, {}});
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(no_peaks);
    EXPECT_FALSE(no_peaks.error().port_not_listed);
    EXPECT_FALSE(no_peaks.error().reason.empty());
    EXPECT_FALSE(run.drain_timer().isActive());
    EXPECT_FALSE(run.running());
}

// Markers land in the snapshot and, at once, in the metadata file: with their clock time, and
// with their relative time as soon as the run clock has started (before it, later). The
// instrument's loss and return, as the child reports them, are markers too and turn the
// status to Reconnecting while it is away. A run that is over takes no marker.
TEST_F(RunControllerTest, MarkersAndTheInstrumentsComingsAndGoingsLandInTheMetadataAtOnce) {
    testing::internal::CaptureStdout();
    const auto started =
        run.start({SourceType::serial, folder.port(), "14998500.0", std::nullopt, ""});
    ASSERT_TRUE(started) << started.error().reason;
    ASSERT_TRUE(wait_until([] { return QFile::exists("part1"); }));
    run.drain_timer().stop();
    const std::string metadata = "logged_data/" + run.worker().rows().name() + ".json";
    // Reads the file again on each call, so a check sees what is on disk at that moment, not an
    // earlier copy.
    const auto events = [&] { return read_json(metadata)["events"].toArray(); };

    ASSERT_TRUE(run.add_marker("before the first row"));
    ASSERT_EQ(events().size(), 1);
    EXPECT_TRUE(events()[0].toObject()["time_s"].isNull()) << "the run clock has not started";
    run.tick();
    // The default of 1 is returned while the time is still null, so the comparison fails unless a
    // number was filled in. That number is zero or negative because the marker came before the
    // clock's origin.
    EXPECT_LE(events()[0].toObject()["time_s"].toDouble(1), 0.0);

    ASSERT_TRUE(run.add_marker("injection, 10 µM"));
    // An empty label is replaced by a numbered one. The number counts all markers so far, named
    // ones included, hence "Mark 3".
    ASSERT_TRUE(run.add_marker(""));
    // Hands the report straight to the Worker, as if the child had sent it; the snapshot and the
    // view are checked after the next tick.
    run.worker().receive(run::LinkState{false});
    run.tick();
    EXPECT_TRUE(run.snapshot().reconnecting);
    ASSERT_TRUE(last_view.texts);
    EXPECT_EQ(last_view.texts->word, "Reconnecting\u2026");
    EXPECT_NE(last_view.cli_words.find("[reconnecting\u2026]"), std::string::npos);
    run.worker().receive(run::LinkState{true});
    run.tick();
    EXPECT_FALSE(run.snapshot().reconnecting);
    EXPECT_EQ(run.snapshot().resumes, 1);

    const std::vector<std::string> labels = {"before the first row", "injection, 10 µM", "Mark 3",
                                             "instrument lost", "instrument back"};
    ASSERT_EQ(run.snapshot().markers.size(), labels.size());
    const QJsonArray written = events();
    ASSERT_EQ(written.size(), int(labels.size()));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const QJsonObject e = written[int(i)].toObject();
        EXPECT_EQ(e["label"].toString().toStdString(), labels[i]);
        EXPECT_EQ(run.snapshot().markers[i].label, labels[i]);
        EXPECT_TRUE(e["clock_time"].toString().contains('T'));
        // The first marker has no predecessor to compare with; from the second on, times may be
        // equal but must not go back.
        if (i > 0) {
            EXPECT_GE(e["time_s"].toDouble(), written[int(i) - 1].toObject()["time_s"].toDouble());
        }
    }

    bool finished = false;
    QObject::connect(&run, &RunController::stop_finished, [&] { finished = true; });
    run.stop({});
    ASSERT_TRUE(wait_until([&] { return finished; }));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(events().size(), int(labels.size())) << "Stop keeps them";
    EXPECT_FALSE(run.add_marker("too late"));
}

// The data folder is the run's from Start until Stop's last step has written there: a start
// on a folder another run holds is refused naming it, before anything is written; a start
// that fails for another reason leaves the folder free.
TEST_F(RunControllerTest, TheDataFolderIsTheRunsFromStartToTheEndOfStop) {
    testing::internal::CaptureStdout();
    run.set_folder_advice("Data folder…");
    // Probes the folder by taking its lock with a temporary object. The lock ends with that
    // object, so a successful probe does not block the start that follows.
    const auto free_now = [] { return DataFolderLock().take(""); };
    {
        // The lock is held by this same process, so the refusal has to name the test's own process
        // id. The enclosing block releases it before the next start.
        DataFolderLock other;
        ASSERT_TRUE(other.take(folder.dir.path()));
        const auto refused =
            run.start({SourceType::serial, folder.port(), "14998500.0", std::nullopt, {}});
        ASSERT_FALSE(refused);
        EXPECT_FALSE(refused.error().port_not_listed);
        const std::string& why = refused.error().reason;
        // Searching backwards from position 0 can match only at the beginning, so a result of 0
        // means that the reason starts with this text.
        EXPECT_EQ(
            why.rfind("The data folder " + QDir::currentPath().toStdString() + " is in use by ", 0),
            0u)
            << why;
        EXPECT_NE(why.find("(process " + std::to_string(QCoreApplication::applicationPid()) +
                           " on host "),
                  std::string::npos)
            << why;
        EXPECT_NE(why.find("); start this run in another folder (Data folder…)"), std::string::npos)
            << why;
        EXPECT_FALSE(run.running());
        EXPECT_TRUE(QDir("logged_data").isEmpty()) << "nothing written in the folder in use";
    }
    const auto unlisted = run.start(
        {SourceType::serial, folder.dir.path() + "/ttyACM7", "14998500.0", std::nullopt, {}});
    ASSERT_FALSE(unlisted);
    EXPECT_TRUE(free_now());

    const auto started =
        run.start({SourceType::serial, folder.port(), "14998500.0", std::nullopt, {}});
    ASSERT_TRUE(started) << started.error().reason;
    EXPECT_FALSE(free_now());
    bool held_at_defaults = false;
    bool finished = false;
    QObject::connect(&run, &RunController::stop_finished, [&] { finished = true; });
    // The control-off step is left empty, which Stop accepts. The probe runs inside the defaults
    // step, the later of the two, to show that the lock is still held there.
    run.stop({{}, [&] { held_at_defaults = !free_now(); }});
    ASSERT_TRUE(wait_until([&] { return finished; }));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(held_at_defaults);
    EXPECT_TRUE(free_now());
}
