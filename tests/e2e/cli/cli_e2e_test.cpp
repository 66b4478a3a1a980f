#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTime>

#include <cmath>
#include <functional>

#include <csignal>

#include "cliHarness.h"

namespace {

const QRegularExpression kNumber(R"(^(-?\d+\.\d+(e[-+]\d\d+)?|-?\d(\.\d+)?e[-+]\d\d+|nan)$)");

} // namespace

TEST(CliAcquire, CalibrationThenSingleMeasurementFile) {
    Cli cli({"--crystal", "5"});
    ASSERT_TRUE(cli.started) << cli.started.error();
    QByteArray out;
    EXPECT_EQ(cli.run({"peaks"}, &out), 1);
    EXPECT_TRUE(out.contains("no calibration yet: run a Calibration first"));
    ASSERT_EQ(cli.run({"acquire", "--source", "calibration", "--port", cli.port(), "--speed",
                       "@5MHz_QCM"},
                      &out),
              0)
        << out.constData();
    EXPECT_TRUE(out.contains(" Calibration result: [0, 0]")) << out.constData();
    ASSERT_EQ(cli.run({"peaks"}, &out), 0);
    const QList<QByteArray> peaks = out.trimmed().split('\n');
    ASSERT_EQ(peaks.size(), 5);

    ASSERT_EQ(cli.run_until_lines({"acquire", "--source", "single", "--port", cli.port(), "--speed",
                                   QString(peaks[3])},
                                  "_3th Overtone.csv", 4, &out),
              0)
        << out.constData();
    EXPECT_TRUE(out.contains(" Storing in: logged_data/"));
    QList<QByteArray> rows;
    ASSERT_TRUE(crlf_rows(cli.csv("_3th Overtone.csv"), rows));
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[0], "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation");
    double previous = -1;
    for (int i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> f = rows[i].split(',');
        ASSERT_EQ(f.size(), 6) << rows[i].constData();
        for (int j = 2; j < 6; ++j)
            EXPECT_TRUE(kNumber.match(QString(f[j])).hasMatch()) << f[j].constData();
        EXPECT_GE(f[2].toDouble(), previous) << "rows in time order";
        previous = f[2].toDouble();
    }
    EXPECT_TRUE(
        cli.file("logged_data/Velmora SW.log").contains(",INFO,[] Storing in: logged_data/"));
    EXPECT_EQ(cli.file("Velmora/PeakFrequenciesRT.txt"), cli.file("Velmora/PeakFrequencies.txt"));
    EXPECT_TRUE(cli.sim.wait_for_output("X0", 1, 5)) << "the control is switched off at the end";
}

TEST(CliAcquire, MultiscanEverySampleAndAveragingFiles) {
    Cli cli({"--crystal", "10"});
    ASSERT_TRUE(cli.started) << cli.started.error();
    ASSERT_TRUE(cli.calibrate("@10MHz_QCM"));
    // Every sample: the pairs of the missing 7th and 9th are left out with their commas.
    // Averaging: their averages never fill and are written as nan.
    const struct {
        const char* sampling;
        int fields;
    } modes[] = {{"-1", 10}, {"10", 14}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.sampling);
        QDir(cli.path("logged_data")).removeRecursively();
        QByteArray out;
        ASSERT_EQ(cli.run_until_lines({"acquire", "--source", "multiscan", "--port", cli.port(),
                                       "--speed", "x", "--sampling-time", mode.sampling},
                                      "_multi_.csv", 3, &out),
                  0)
            << out.constData();
        QList<QByteArray> rows;
        ASSERT_TRUE(crlf_rows(cli.csv("_multi_.csv"), rows));
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows[0].split(',').size(), 14);
        for (int i = 1; i < rows.size(); ++i) {
            const QList<QByteArray> f = rows[i].split(',');
            ASSERT_EQ(f.size(), mode.fields) << rows[i].constData();
            for (int j = 2; j < f.size(); ++j)
                EXPECT_TRUE(kNumber.match(QString(f[j])).hasMatch()) << f[j].constData();
            if (mode.fields == 14) {
                EXPECT_TRUE(f[2].endsWith(".0")) << "whole seconds in averaging mode";
                EXPECT_EQ(f[13], "nan");
            }
        }
    }
}

TEST(CliAcquire, AnalyzeAStoredSweepAndRefuseUnknownPorts) {
    Cli cli({"--crystal", "10"});
    ASSERT_TRUE(cli.started) << cli.started.error();
    ASSERT_TRUE(cli.calibrate("@10MHz_QCM"));
    // Three seconds leave the run in its warm-up: sweeps stored, no results, so it exits 1.
    ASSERT_EQ(cli.run({"acquire", "--source", "multiscan", "--port", cli.port(), "--speed", "x",
                       "--duration", "3"}),
              1);
    QByteArray out;
    ASSERT_EQ(cli.run({"analyze", cli.path("Velmora/sweep_data/1.txt"), "--json"}, &out), 0)
        << out.constData();
    for (const char* key : {"\"resonance_frequency\": ", "\"bandwidth\": ", "\"dissipation\": ",
                            "\"index_max\": ", "\"max\": ", "\"left_index\": ", "\"right_index\": ",
                            "\"left_flag\": ", "\"right_flag\": ", "\"knots\": "})
        EXPECT_TRUE(out.contains(key)) << key;
    const auto match = QRegularExpression(R"("resonance_frequency": ([0-9.]+))").match(out);
    ASSERT_TRUE(match.hasMatch());
    EXPECT_NEAR(match.captured(1).toDouble(), 9999000.0, 300.0);
    // The fit beside the threshold values.
    const QJsonObject fit = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(fit["fit_ok"], true);
    EXPECT_TRUE(fit["fit_failure"].isNull());
    EXPECT_NEAR(fit["fit_frequency"].toDouble(), 9999000.0, 300.0);
    for (const char* key : {"fit_frequency_sd", "fit_gamma", "fit_gamma_sd", "fit_d_ppm",
                            "fit_d_ppm_sd", "fit_chi2_dof"})
        EXPECT_GT(fit[key].toDouble(), 0.0) << key;

    EXPECT_EQ(
        cli.run({"acquire", "--source", "single", "--port", "/dev/nonexistent", "--speed", "1.0"}),
        2);
    EXPECT_EQ(cli.run({"acquire", "--source", "sideways", "--port", cli.port()}), 2);
}

TEST(CliAcquire, CtrlCEndsTheRunCleanly) {
    Cli cli({"--crystal", "10"});
    ASSERT_TRUE(cli.started) << cli.started.error();
    ASSERT_TRUE(cli.calibrate("@10MHz_QCM"));
    std::unique_ptr<QProcess> p(
        cli.start({"acquire", "--source", "single", "--port", cli.port(), "--speed", "x"}));
    ASSERT_TRUE(cli.sim.wait_for_output("D300", 1, 30)) << "the run is under way";
    ::kill(pid_t(p->processId()), SIGINT);
    ASSERT_TRUE(p->waitForFinished(20000));
    // A clean end; stopped before its first row it says why there is none, and exits 1.
    const QByteArray out = p->readAllStandardOutput();
    EXPECT_TRUE(out.contains(" Processes finished"));
    const bool none = out.contains(" 0 rows written; no row was written: ");
    EXPECT_EQ(p->exitCode(), none ? 1 : 0) << out.constData();
    EXPECT_EQ(cli.file("Velmora/config.txt"), "25000\n50\n500\n50\n300\n0\n0\n");
}

// The archive of a real run, analysed again, gives the live run's rows: the same values, and
// times apart only by the window's drain. The simulator's sweeps take longer than a drain, as
// the instrument's do, so the live run took each sweep's results on its own.
TEST(CliRefit, TheArchiveOfARunGivesItsRowsAgainWithAnyNumberOfJobs) {
    Cli cli({"--crystal", "10", "--point-time-us", "40"});
    ASSERT_TRUE(cli.started) << cli.started.error();
    ASSERT_TRUE(cli.calibrate("@10MHz_QCM"));
    QByteArray out;
    ASSERT_EQ(cli.run({"peaks"}, &out), 0);
    const QString third = QString(out.trimmed().split('\n')[1]);

    const auto seconds_of_day = [](const QByteArray& time) {
        return QTime::fromString(QString(time), "HH:mm:ss").msecsSinceStartOfDay() / 1000.0;
    };
    const struct {
        const char* source;
        QString speed;
        QString suffix;
    } runs[] = {{"multiscan", "x", "_multi_"}, {"single", third, "_3th Overtone"}};
    QString archive, run;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.source);
        ASSERT_EQ(cli.run_until_lines({"acquire", "--source", r.source, "--port", cli.port(),
                                       "--speed", r.speed, "--archive"},
                                      r.suffix + ".csv", 6, &out),
                  0)
            << out.constData();
        const QStringList archives =
            QDir(cli.path("logged_data")).entryList({"*" + r.suffix + ".h5"});
        ASSERT_EQ(archives.size(), 1);
        archive = cli.path("logged_data/" + archives.front());
        run = archives.front().chopped(3);
        EXPECT_TRUE(cli.file("logged_data/" + run + ".json")
                        .contains("\"archive_file\": \"" + archives.front().toUtf8() + "\""));

        ASSERT_EQ(cli.run({"refit", archive, "--jobs", "1"}, &out), 0) << out.constData();
        EXPECT_TRUE(out.contains("refit: ")) << "progress lines on a pipe";
        ASSERT_EQ(cli.run({"refit", archive, "--jobs", "2", "-o", cli.path("two jobs.csv")}, &out),
                  0)
            << out.constData();
        const QByteArray refit = cli.file("logged_data/" + run + ".refit.csv");
        EXPECT_EQ(cli.file("two jobs.csv"), refit);

        QList<QByteArray> live_rows, refit_rows;
        ASSERT_TRUE(crlf_rows(cli.file("logged_data/" + run + ".csv"), live_rows));
        ASSERT_TRUE(crlf_rows(refit, refit_rows));
        ASSERT_GE(live_rows.size(), 6);
        // The archive may hold sweeps the live run had not taken in when it stopped.
        ASSERT_GE(refit_rows.size(), live_rows.size());
        for (int i = 0; i < live_rows.size(); ++i) {
            SCOPED_TRACE(live_rows[i].constData());
            const QList<QByteArray> a = live_rows[i].split(','), b = refit_rows[i].split(',');
            ASSERT_EQ(a.size(), b.size());
            EXPECT_EQ(a.mid(3), b.mid(3)) << refit_rows[i].constData();
            if (i == 0)
                continue;
            EXPECT_NEAR(a[2].toDouble(), b[2].toDouble(), 0.6);
            EXPECT_NEAR(seconds_of_day(a[1]), seconds_of_day(b[1]), 1.6);
        }
        const QByteArray metadata = cli.file("logged_data/" + run + ".refit.json");
        EXPECT_TRUE(
            metadata.contains(QString("\"rows_written\": %1,").arg(refit_rows.size() - 1).toUtf8()))
            << metadata.constData();
    }

    // Changed settings change the results, and say so in the metadata.
    ASSERT_EQ(cli.run({"refit", archive, "--threshold", "3", "-o", cli.path("3 dB.csv")}, &out), 0)
        << out.constData();
    QList<QByteArray> refit_rows, wide_rows;
    ASSERT_TRUE(crlf_rows(cli.file("logged_data/" + run + ".refit.csv"), refit_rows));
    ASSERT_TRUE(crlf_rows(cli.file("3 dB.csv"), wide_rows));
    ASSERT_EQ(wide_rows.size(), refit_rows.size());
    EXPECT_NE(wide_rows.back().split(',')[5], refit_rows.back().split(',')[5]);
    EXPECT_TRUE(cli.file("3 dB.json").contains("\"peak_threshold_db\": 3,"));

    // The live run's CSV is never written over.
    const QByteArray live = cli.file("logged_data/" + run + ".csv");
    EXPECT_EQ(cli.run({"refit", archive, "-o", cli.path("logged_data/" + run + ".csv")}), 2);
    EXPECT_EQ(cli.file("logged_data/" + run + ".csv"), live);
    EXPECT_EQ(cli.run({"refit", cli.path("logged_data/" + run + ".csv")}, &out), 2);
    EXPECT_TRUE(out.contains("Cannot open")) << out.constData();
}

// The instrument unplugged mid-run and plugged in again a few seconds later: the run says it
// is reconnecting, goes on by itself in the same file, and keeps the lines typed on its
// standard input as markers beside the instrument's loss and return; the end of that input
// changes nothing. Unplugged once more, Ctrl-C ends the run while it waits.
TEST(CliAcquire, MultiscanGoesOnAfterTheInstrumentCameBackAndTakesTypedMarkers) {
    Cli cli({"--crystal", "5"});
    ASSERT_TRUE(cli.started) << cli.started.error();
    ASSERT_TRUE(cli.calibrate("@5MHz_QCM"));
    std::unique_ptr<QProcess> p(
        cli.start({"acquire", "--source", "multiscan", "--port", cli.port(), "--speed", "x"}));
    QByteArray out;
    // Waits, reading the output, until `done` holds; false after two minutes.
    const auto until = [&](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 120000 && p->state() != QProcess::NotRunning) {
            p->waitForReadyRead(200);
            out += p->readAll();
        }
        return done();
    };
    const auto rows = [&] { return cli.csv("_multi_.csv").count('\n') - 1; };

    ASSERT_TRUE(until([&] { return rows() >= 3; })) << out.constData();
    p->write("injection\n");
    ASSERT_TRUE(until([&] { return out.contains("marker \"injection\""); })) << out.constData();
    const int before = rows();
    cli.sim.stop();
    ASSERT_TRUE(until([&] { return out.contains("[reconnecting\u2026]"); })) << out.constData();
    QThread::sleep(3);
    ASSERT_TRUE(cli.sim.start({"--crystal", "5"}, sim_harness::with_link()));
    ASSERT_TRUE(until([&] { return rows() >= before + 3; })) << out.constData();
    p->write("rinse\n");
    p->closeWriteChannel();
    ASSERT_TRUE(until([&] { return out.contains("marker \"rinse\""); })) << out.constData();

    cli.sim.stop();
    ASSERT_TRUE(until([&] { return out.count("has gone; waiting") == 2; })) << out.constData();
    ::kill(pid_t(p->processId()), SIGINT);
    ASSERT_TRUE(p->waitForFinished(20000));
    out += p->readAll();
    EXPECT_EQ(p->exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains(" Processes finished"));

    // One file whose rows go on after the gap.
    QList<QByteArray> lines;
    ASSERT_TRUE(crlf_rows(cli.csv("_multi_.csv"), lines));
    double widest_step = 0, last = -1e9;
    for (int i = 1; i < lines.size(); ++i) {
        const double t = lines[i].split(',')[2].toDouble();
        EXPECT_GT(t, last) << lines[i].constData();
        widest_step = std::max(widest_step, t - last);
        last = t;
    }
    EXPECT_GT(widest_step, 3.0) << "the gap";
    EXPECT_GE(lines.size() - 1, before + 3);

    const QString json = QDir(cli.path("logged_data")).entryList({"*_multi_.json"}).value(0);
    const QJsonArray events =
        QJsonDocument::fromJson(cli.file("logged_data/" + json))["events"].toArray();
    QStringList labels;
    for (const QJsonValue& e : events)
        labels << e["label"].toString();
    EXPECT_EQ(labels, (QStringList{"injection", "instrument lost", "instrument back", "rinse",
                                   "instrument lost"}));
}

// The continuous peak position, chosen with --peak: a bad value is a usage error in every
// command that takes it; a run made with it says so in its metadata and archive, and a refit
// of that archive uses it unless told otherwise.
TEST(CliPeak, AContinuousRunIsRecordedAndRefitsTheSameWay) {
    Cli cli({"--crystal", "10", "--point-time-us", "40"});
    ASSERT_TRUE(cli.started) << cli.started.error();
    ASSERT_TRUE(cli.calibrate("@10MHz_QCM"));
    QByteArray out;
    for (const QStringList& bad : {QStringList{"acquire", "--source", "single", "--port",
                                               cli.port(), "--speed", "x", "--peak", "spline"},
                                   QStringList{"analyze", "sweep.txt", "--peak", "spline"},
                                   QStringList{"refit", "run.h5", "--peak", "Grid"}}) {
        EXPECT_EQ(cli.run(bad, &out), 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(out.contains("--peak must be grid or continuous")) << out.constData();
    }

    // A stored sweep: only the resonance moves, by less than the 1 Hz evaluation step.
    // Three seconds leave the run in its warm-up: sweeps stored, no results, so it exits 1.
    ASSERT_EQ(cli.run({"acquire", "--source", "multiscan", "--port", cli.port(), "--speed", "x",
                       "--duration", "3"}),
              1);
    QByteArray grid, continuous;
    const QString sweep = cli.path("Velmora/sweep_data/1.txt");
    ASSERT_EQ(cli.run({"analyze", sweep, "--json"}, &grid), 0) << grid.constData();
    ASSERT_EQ(cli.run({"analyze", sweep, "--peak", "continuous", "--json"}, &continuous), 0)
        << continuous.constData();
    const QJsonObject g = QJsonDocument::fromJson(grid).object();
    QJsonObject c = QJsonDocument::fromJson(continuous).object();
    const double moved = c["resonance_frequency"].toDouble() - g["resonance_frequency"].toDouble();
    EXPECT_NE(moved, 0.0);
    EXPECT_LT(std::fabs(moved), 1.0);
    c["resonance_frequency"] = g["resonance_frequency"];
    EXPECT_EQ(c, g);

    ASSERT_EQ(cli.run_until_lines({"acquire", "--source", "single", "--port", cli.port(), "--speed",
                                   "x", "--archive", "--peak", "continuous"},
                                  "_fundamental.csv", 6, &out),
              0)
        << out.constData();
    const QStringList archives = QDir(cli.path("logged_data")).entryList({"*.h5"});
    ASSERT_EQ(archives.size(), 1);
    const QString run = archives.front().chopped(3);
    const QString archive = cli.path("logged_data/" + archives.front());
    const auto peak_position = [&](const QString& json) {
        return QJsonDocument::fromJson(cli.file(json))["analysis"]["peak_position"].toString();
    };
    EXPECT_EQ(peak_position("logged_data/" + run + ".json"), "continuous");

    ASSERT_EQ(cli.run({"refit", archive}, &out), 0) << out.constData();
    EXPECT_EQ(peak_position("logged_data/" + run + ".refit.json"), "continuous");
    ASSERT_EQ(cli.run({"refit", archive, "--peak", "grid", "-o", cli.path("grid.csv")}, &out), 0)
        << out.constData();
    EXPECT_EQ(peak_position("grid.json"), "grid");

    QList<QByteArray> live_rows, same_rows, grid_rows;
    ASSERT_TRUE(crlf_rows(cli.file("logged_data/" + run + ".csv"), live_rows));
    ASSERT_TRUE(crlf_rows(cli.file("logged_data/" + run + ".refit.csv"), same_rows));
    ASSERT_TRUE(crlf_rows(cli.file("grid.csv"), grid_rows));
    ASSERT_GE(live_rows.size(), 6);
    ASSERT_GE(same_rows.size(), live_rows.size());
    ASSERT_EQ(grid_rows.size(), same_rows.size());
    int differing = 0;
    for (int i = 1; i < live_rows.size(); ++i) {
        EXPECT_EQ(live_rows[i].split(',').mid(3), same_rows[i].split(',').mid(3))
            << same_rows[i].constData();
        differing += grid_rows[i].split(',').mid(3) != same_rows[i].split(',').mid(3);
    }
    EXPECT_GT(differing, 0) << "the grid gives other frequencies";
}

namespace {

// The rows of a per-sweep results file, split into fields; false unless it starts with the
// header and ends with a line end.
bool sweep_rows(const QByteArray& text, QList<QList<QByteArray>>& rows) {
    const QByteArray header = "time_s,clock_time,overtone,f_hz,f_sd_hz,gamma_hz,gamma_sd_hz,d_ppm,"
                              "temperature_c,fit_ok,chi2_dof,threshold_f_hz,threshold_width_hz\n";
    if (!text.startsWith(header) || !text.endsWith('\n'))
        return false;
    rows.clear();
    for (const QByteArray& line : text.mid(header.size()).chopped(1).split('\n'))
        rows << line.split(',');
    return true;
}

} // namespace

// Every analysed sweep of a multiscan, warm-up included, is fitted into the per-sweep results
// file beside the CSV, which the metadata names; a refit of the run's archive fits the same
// sweeps to the same values.
TEST(CliFit, EveryAnalysedSweepIsFittedBesideTheCsvAndAgainByARefit) {
    Cli cli({"--crystal", "10", "--point-time-us", "40"});
    ASSERT_TRUE(cli.started) << cli.started.error();
    ASSERT_TRUE(cli.calibrate("@10MHz_QCM"));
    QByteArray out;
    ASSERT_EQ(cli.run_until_lines({"acquire", "--source", "multiscan", "--port", cli.port(),
                                   "--speed", "x", "--archive"},
                                  "_multi_.csv", 3, &out),
              0)
        << out.constData();
    const QString run =
        QDir(cli.path("logged_data")).entryList({"*_multi_.h5"}).value(0).chopped(3);
    const QJsonObject metadata =
        QJsonDocument::fromJson(cli.file("logged_data/" + run + ".json")).object();
    EXPECT_EQ(metadata["sweeps_file"].toString(), run + ".sweeps.csv");

    QList<QList<QByteArray>> live;
    ASSERT_TRUE(sweep_rows(cli.file("logged_data/" + run + ".sweeps.csv"), live));
    ASSERT_GE(live.size(), 33) << "ten warm-up cycles and one more of three overtones";
    QSet<QByteArray> overtones;
    double previous = -1e9;
    for (const QList<QByteArray>& f : live) {
        SCOPED_TRACE(f.join(',').constData());
        ASSERT_EQ(f.size(), 13);
        overtones << f[2];
        EXPECT_EQ(f[9], "1");
        // The same peak as the threshold chain's, whose maximum is off by tens of hertz on the
        // higher overtones.
        EXPECT_GT(f[5].toDouble(), 0.0);
        EXPECT_NEAR(f[3].toDouble(), f[11].toDouble(), 0.1 * f[5].toDouble());
        EXPECT_GT(f[0].toDouble(), previous) << "time_s rises";
        previous = f[0].toDouble();
    }
    EXPECT_LT(live.front()[0].toDouble(), 0.0) << "warm-up sweeps come before the run clock";
    EXPECT_EQ(overtones, (QSet<QByteArray>{"1", "3", "5"}));

    ASSERT_EQ(cli.run({"refit", cli.path("logged_data/" + run + ".h5"), "--jobs", "2"}, &out), 0)
        << out.constData();
    const auto counts =
        QRegularExpression(R"(refit: (\d+) sweeps fitted, (\d+) fits failed)").match(out);
    ASSERT_TRUE(counts.hasMatch()) << out.constData();
    EXPECT_EQ(counts.captured(2), "0");
    EXPECT_EQ(QJsonDocument::fromJson(cli.file("logged_data/" + run + ".refit.json"))["sweeps_file"]
                  .toString(),
              run + ".refit.sweeps.csv");
    QList<QList<QByteArray>> again;
    ASSERT_TRUE(sweep_rows(cli.file("logged_data/" + run + ".refit.sweeps.csv"), again));
    // The archive may hold sweeps the live run had not taken in when it stopped.
    ASSERT_GE(again.size(), live.size());
    EXPECT_EQ(counts.captured(1).toInt() + counts.captured(2).toInt(), again.size());
    for (int i = 0; i < live.size(); ++i) {
        EXPECT_EQ(live[i].mid(1), again[i].mid(1)) << again[i].join(',').constData();
        EXPECT_NEAR(live[i][0].toDouble(), again[i][0].toDouble(), 0.6);
    }
}
