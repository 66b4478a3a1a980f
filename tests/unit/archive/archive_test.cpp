/*
 * Round-trips synthetic runs through ArchiveWriter and ArchiveReader on real HDF5 files, then
 * damages, edits or holds open those files and checks what the reader still delivers or says.
 * settings() and sweep(n) give the same values on every call, so a test rebuilds what it expects
 * instead of keeping what it wrote. The fixture gives each test its own folder and one path, which
 * has to be freed of the old file before a new archive is created there. Two tests fork a child as
 * the writer and keep step with it through pipes.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "archive/archiveLayout.h"
#include "archive/archiveReader.h"
#include "archive/archiveWriter.h"
#include "archive/hdf5Objects.h"
#include "craftedArchive.h"

namespace {

namespace fs = std::filesystem;
using archive::ArchiveReader;
using archive::ArchiveWriter;
using archive::RunSettings;
using archive::SweepRecord;

constexpr int kPoints = 7;

SweepPlan overtone(int index, const char* name, double peak, double start, double stop,
                   int sg_window, double spline_factor) {
    SweepPlan o;
    o.overtone = index;
    o.name = name;
    o.peak = peak;
    o.start = start;
    o.stop = stop;
    // Both ends belong to the grid, so 7 points span 6 steps: (10005000 - 9987000) / 6 = 3000 Hz.
    o.step = (stop - start) / (kPoints - 1);
    o.grid = sweep_grid(start, o.step, kPoints);
    o.sg_window = sg_window;
    o.spline_factor = spline_factor;
    o.spline_points = 18001;
    return o;
}

RunSettings settings() {
    RunSettings s;
    s.run.source = SourceType::multiscan;
    s.run_name = "2026-Mar-02_10-00-00_multi_";
    s.program_version = "0.1.5";
    s.run.firmware_version = "0.1.5";
    s.run.port = "/dev/ttyACM0";
    s.start_time = "2026-03-02T10:00:00.000+01:00";
    s.run.sampling_time = 30;
    s.run.nominal_frequency_hz = 10e6;
    s.run.calibrated_peaks = {9999000, 29997000.5, 49995000};
    // The comparisons after reading are exact, so a value narrowed to float would show: 1e-60
    // would become 0, and the peak 29997000.5 above needs more than float's 24 significant bits.
    s.baseline_coefficients = {1e-60, -2.5e-7, 3.25};
    s.threshold_db = 0.3;
    s.sg_order = 3;
    s.warm_up_results = 10;
    s.averaging_results = 10;
    s.averaging_sg_window = 3;
    s.averaging_sg_order = 1;
    s.points = kPoints;
    // The index lines up with calibrated_peaks, while sweep records carry 2 * index + 1: index 2
    // goes with the peak 49995000 and with records of overtone 5.
    s.run.sweeps = {overtone(0, "fundamental", 9999000, 9987000, 10005000, 51, 0.5),
                    overtone(2, "5th Overtone", 49995000, 49983000, 50001000, 21, 1.25)};
    return s;
}

// A sweep whose every value tells its number apart.
SweepRecord sweep(int n) {
    SweepRecord r;
    r.overtone = n % 2 == 0 ? 1 : 5; // the overtones the settings hold
    r.cycle = n / 3;
    r.time_s = 0.25 * n;
    r.unix_time_s = 1.7e9 + n;
    r.stamp_us = 1'700'000'000'000'123 + n;
    r.start_hz = 9987000.5 + n;
    r.step_hz = 3000 + 1.0 / 3 + n;
    r.stop_hz = r.start_hz + r.step_hz * (kPoints - 1);
    r.temperature_c = 25.01 + n;
    r.controller_status = n % 3;
    // One bit per sweep number, so n has to stay below 63 to keep the value positive in 64 bits.
    r.error_register = std::int64_t(1) << n;
    r.analysed = n % 2 == 0;
    r.resumed = n == 3;
    for (int i = 0; i < kPoints; ++i) {
        r.magnitude.push_back(std::uint16_t(4095 - i - n));
        r.phase.push_back(std::uint16_t(i * 100 + n));
    }
    return r;
}

// Doubles are compared for equality, not within a tolerance, since storing a value must not change
// it. EXPECT rather than ASSERT lets the checks after a mismatch still run.
void expect_equal(const SweepRecord& a, const SweepRecord& b) {
    EXPECT_EQ(a.overtone, b.overtone);
    EXPECT_EQ(a.cycle, b.cycle);
    EXPECT_EQ(a.time_s, b.time_s);
    EXPECT_EQ(a.unix_time_s, b.unix_time_s);
    EXPECT_EQ(a.stamp_us, b.stamp_us);
    EXPECT_EQ(a.start_hz, b.start_hz);
    EXPECT_EQ(a.step_hz, b.step_hz);
    EXPECT_EQ(a.stop_hz, b.stop_hz);
    EXPECT_EQ(a.temperature_c, b.temperature_c);
    EXPECT_EQ(a.controller_status, b.controller_status);
    EXPECT_EQ(a.error_register, b.error_register);
    EXPECT_EQ(a.analysed, b.analysed);
    EXPECT_EQ(a.resumed, b.resumed);
    EXPECT_EQ(a.magnitude, b.magnitude);
    EXPECT_EQ(a.phase, b.phase);
}

class ArchiveFile : public ::testing::Test {
protected:
    // Process id plus test name keeps test processes that run side by side apart. The initializer
    // can ask for the current test because GoogleTest sets it before constructing the fixture.
    fs::path dir = fs::temp_directory_path() /
                   ("velmora-archive-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string path = (dir / "run.h5").string();

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(int sweeps) {
        // The writer is local, so it is destroyed before the caller opens the file. A failed
        // ASSERT here leaves only this helper; the calling test goes on.
        auto writer = ArchiveWriter::create(path, settings());
        ASSERT_TRUE(writer) << writer.error();
        for (int n = 0; n < sweeps; ++n)
            ASSERT_TRUE(writer.value()->append(sweep(n)));
    }

    // Reads the whole stream; the reader stays for its damage report.
    std::vector<SweepRecord> read_all(std::unique_ptr<ArchiveReader>& reader) {
        // ASSERT macros need a void function, hence EXPECT and an explicit return; on failure
        // reader stays as the caller passed it, null in these tests.
        auto opened = ArchiveReader::open(path);
        EXPECT_TRUE(opened) << opened.error();
        if (!opened)
            return {};
        reader = std::move(opened.value());
        std::vector<SweepRecord> out;
        // An empty result from next() ends the loop both after the last sweep and at damage, so a
        // caller that has to tell them apart asks damage() afterwards.
        while (auto r = reader->next())
            out.push_back(std::move(*r));
        return out;
    }
};

TEST_F(ArchiveFile, SweepsAndSettingsComeBackAsWritten) {
    write(5);
    std::unique_ptr<ArchiveReader> reader;
    const auto sweeps = read_all(reader);
    ASSERT_EQ(sweeps.size(), 5u);
    for (int n = 0; n < 5; ++n)
        expect_equal(sweeps[std::size_t(n)], sweep(n));
    EXPECT_FALSE(reader->damage());

    const RunSettings& s = reader->settings();
    const RunSettings w = settings();
    EXPECT_EQ(s.run.source, w.run.source);
    EXPECT_EQ(s.run_name, w.run_name);
    EXPECT_EQ(s.run.overtone_name(), w.run.overtone_name());
    EXPECT_EQ(s.start_time, w.start_time);
    EXPECT_EQ(s.run.sampling_time, w.run.sampling_time);
    EXPECT_EQ(s.run.crystal_overtones(), w.run.crystal_overtones());
    EXPECT_EQ(s.run.calibrated_peaks, w.run.calibrated_peaks);
    EXPECT_EQ(s.baseline_coefficients, w.baseline_coefficients);
    EXPECT_EQ(s.threshold_db, w.threshold_db);
    EXPECT_EQ(s.warm_up_results, w.warm_up_results);
    EXPECT_EQ(s.points, w.points);
    ASSERT_EQ(s.run.sweeps.size(), 2u);
    EXPECT_EQ(s.run.sweeps[1].overtone, 2);
    EXPECT_EQ(s.run.sweeps[1].name, "5th Overtone");
    EXPECT_EQ(s.run.sweeps[1].sg_window, 21);
    EXPECT_EQ(s.run.sweeps[1].spline_factor, 1.25);
    EXPECT_EQ(s.run.sweeps[1].spline_points, 18001);
    EXPECT_EQ(s.run.sweeps[1].grid, w.run.sweeps[1].grid);
}

// The run's peak method comes back as written; an archive made before it was recorded reads
// as the grid, the only method there was then, and so does a text that names no method.
TEST_F(ArchiveFile, ThePeakPositionComesBackAndAnOlderArchiveReadsAsGrid) {
    RunSettings continuous = settings();
    continuous.run.analysis.peak_method = analysis::PeakMethod::continuous;
    ASSERT_TRUE(ArchiveWriter::create(path, continuous));
    {
        const auto reader = ArchiveReader::open(path);
        ASSERT_TRUE(reader) << reader.error();
        EXPECT_EQ(reader.value()->settings().run.analysis.peak_method,
                  analysis::PeakMethod::continuous);
    }
    {
        // HDF5 refuses to open for writing a file that this process still holds read-only, so the
        // reader above lives in its own block, as does this handle.
        const archive::hdf5::Object file(H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT));
        ASSERT_GE(H5Adelete(file.id(), "peak_position"), 0);
    }
    {
        const auto older = ArchiveReader::open(path);
        ASSERT_TRUE(older) << older.error();
        EXPECT_EQ(older.value()->settings().run.analysis.peak_method, analysis::PeakMethod::grid);
        EXPECT_TRUE(older.value()->settings().unknown_analysis.empty());
    }

    // A text that names no method reads as the grid too, but is kept for the refit to refuse.
    {
        const archive::hdf5::Object file(H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT));
        ASSERT_TRUE(
            archive::hdf5::write_attribute(file.id(), "peak_position", std::string("spline")));
    }
    const auto unknown = ArchiveReader::open(path);
    ASSERT_TRUE(unknown) << unknown.error();
    EXPECT_EQ(unknown.value()->settings().run.analysis.peak_method, analysis::PeakMethod::grid);
    const std::vector<std::pair<std::string, std::string>> kept = {{"peak_position", "spline"}};
    EXPECT_EQ(unknown.value()->settings().unknown_analysis, kept);
}

// A run that fits no resonance says so; an archive made before the fit was a setting fits.
TEST_F(ArchiveFile, TheResonanceFitComesBackAndAnOlderArchiveFits) {
    RunSettings unfitted = settings();
    // A missing attribute reads as lorentzian, so getting none back proves that the setting was
    // really stored.
    unfitted.run.analysis.resonance_fit = analysis::FitModel::none;
    ASSERT_TRUE(ArchiveWriter::create(path, unfitted));
    {
        const auto reader = ArchiveReader::open(path);
        ASSERT_TRUE(reader) << reader.error();
        EXPECT_EQ(reader.value()->settings().run.analysis.resonance_fit, analysis::FitModel::none);
    }
    {
        const archive::hdf5::Object file(H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT));
        ASSERT_GE(H5Adelete(file.id(), "resonance_fit"), 0);
    }
    const auto older = ArchiveReader::open(path);
    ASSERT_TRUE(older) << older.error();
    EXPECT_EQ(older.value()->settings().run.analysis.resonance_fit, analysis::FitModel::lorentzian);
}

TEST_F(ArchiveFile, NeverReplacesAFileAndRefusesSweepsOfAnotherLength) {
    write(1);
    EXPECT_FALSE(ArchiveWriter::create(path, settings()));
    fs::remove(path);
    auto writer = ArchiveWriter::create(path, settings());
    ASSERT_TRUE(writer);
    SweepRecord shorter = sweep(0);
    shorter.phase.pop_back();
    EXPECT_FALSE(writer.value()->append(shorter));
    // The refused append must leave the writer usable: the same sweep at full length still goes
    // in.
    EXPECT_TRUE(writer.value()->append(sweep(0)));
}

// A last record cut short, in the two ways a crash or a bad disk leaves it; the reader
// delivers the records before it and says what it skipped.
TEST_F(ArchiveFile, ATornLastRecordIsSkippedAndReported) {
    using archive::hdf5::Object;
    const std::vector<std::pair<const char*, std::function<void(hid_t sweeps)>>> cases = {
        {"data written, number missing",
         [](hid_t sweeps) {
             // What a writer killed between the readings and the number leaves behind.
             const Object magnitude(H5Dopen2(sweeps, "magnitude", H5P_DEFAULT));
             const std::vector<std::uint16_t> row(kPoints, 7);
             ASSERT_TRUE(
                 archive::hdf5::write_row(magnitude.id(), 4, H5T_NATIVE_UINT16, row.data()));
             const Object record(H5Dopen2(sweeps, "record", H5P_DEFAULT));
             // Growing record to 5 rows without writing the last one leaves the dataset's fill
             // value where the number belongs.
             const hsize_t rows[1] = {5};
             ASSERT_GE(H5Dset_extent(record.id(), rows), 0);
         }},
        {"readings damaged on disk", [](hid_t) {}},
    };
    for (const auto& [name, tear] : cases) {
        SCOPED_TRACE(name);
        fs::remove(path);
        // Either way magnitude ends with 5 rows: four whole sweeps plus the row the lambda adds,
        // or five whole sweeps whose last is damaged below.
        write(std::string(name) == "readings damaged on disk" ? 5 : 4);
        haddr_t last_chunk = HADDR_UNDEF;
        {
            // The block closes the file before the raw edit below, so HDF5 cannot later write over
            // the changed bytes.
            const Object file(H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT));
            const Object sweeps(H5Gopen2(file.id(), "sweeps", H5P_DEFAULT));
            tear(sweeps.id());
            const Object magnitude(H5Dopen2(sweeps.id(), "magnitude", H5P_DEFAULT));
            // Row 4, column 0: an element of the last sweep's readings, from which HDF5 finds the
            // chunk and its address in the file.
            const hsize_t at[2] = {4, 0};
            unsigned mask = 0;
            hsize_t size = 0;
            H5Dget_chunk_info_by_coord(magnitude.id(), at, &mask, &last_chunk, &size);
        }
        if (std::string(name) == "readings damaged on disk") {
            // An address still at HADDR_UNDEF means that no chunk was found, and the case stops
            // before seeking to it.
            ASSERT_NE(last_chunk, HADDR_UNDEF);
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(std::streamoff(last_chunk) + 2);
            // The length is given because the second byte is zero, which would end the text early.
            // The stream closes with the block, so the bytes are in the file before the reader
            // opens it.
            f.write("\xff\x00\xff", 3);
        }
        std::unique_ptr<ArchiveReader> reader;
        const auto sweeps = read_all(reader);
        ASSERT_EQ(sweeps.size(), 4u);
        expect_equal(sweeps.back(), sweep(3));
        ASSERT_TRUE(reader->damage());
        EXPECT_NE(reader->damage()->find("sweep 4 of"), std::string::npos) << *reader->damage();
    }
}

// A writer killed at any moment after the file's creation leaves a file that opens, with
// every record it holds whole, and every record whose append had returned before the kill.
TEST_F(ArchiveFile, AWriterKilledMidRunLeavesEveryRecordWhole) {
    for (const int delay_ms : {0, 3, 10, 40, 120}) {
        SCOPED_TRACE(delay_ms);
        fs::remove(path);
        int created[2];
        ASSERT_EQ(::pipe(created), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves only through _exit or the kill: returning would run TearDown in it as
        // well and delete the folder under the parent.
        if (child == 0) {
            auto writer = ArchiveWriter::create(path, settings());
            // This byte lets the parent start its delay only once create has returned.
            if (!writer || ::write(created[1], "c", 1) != 1)
                ::_exit(1);
            // One byte told per append that has returned.
            for (int n = 0;; ++n)
                if (writer.value()->append(sweep(n % 50)) && ::write(created[1], "a", 1) != 1)
                    ::_exit(1);
        }
        ::close(created[1]);
        char byte = 0;
        ASSERT_EQ(::read(created[0], &byte, 1), 1);
        // The delay counts from creation. The SIGKILL after it runs no destructors, so the writer
        // never gets to close the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::size_t appended = 0;
        char told[4096];
        // Bytes sent before the kill stay in the pipe. After them read returns 0, because the
        // parent closed its write end and the child is gone.
        for (ssize_t got; (got = ::read(created[0], told, sizeof told)) > 0;)
            appended += std::size_t(got);
        ::close(created[0]);
        std::unique_ptr<ArchiveReader> reader;
        const auto sweeps = read_all(reader);
        ASSERT_TRUE(reader);
        // Not equality: a kill between an append and its byte leaves, say, 12 records with 11
        // told.
        EXPECT_GE(sweeps.size(), appended);
        // With the shorter delays the child may be killed before its first append returns.
        if (delay_ms >= 40) {
            EXPECT_GT(appended, 0u) << "the writer appended nothing to test with";
        }
        // The same n % 50 as in the child, which also keeps the shift in sweep() within 64 bits.
        for (std::size_t n = 0; n < sweeps.size(); ++n)
            expect_equal(sweeps[n], sweep(int(n % 50)));
    }
}

// While another process (a run's acquisition child) has the archive open for writing, a reader
// is told that a run is still writing it, not that it is no HDF5 file; once the writer has gone
// it reads.
TEST_F(ArchiveFile, AnArchiveARunStillWritesIsToldAsSuch) {
    // created says that a sweep is in the file; done holds the child, and with it the open writer,
    // until the parent has tried to read.
    int created[2], done[2];
    ASSERT_EQ(::pipe(created), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto writer = ArchiveWriter::create(path, settings());
        char byte = 0;
        if (!writer || !writer.value()->append(sweep(0)) || ::write(created[1], "c", 1) != 1 ||
            ::read(done[0], &byte, 1) < 0)
            ::_exit(1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(created[0], &byte, 1), 1);
    const auto busy = ArchiveReader::open(path);
    // The child is released and reaped before the first assertion on busy, since a failed ASSERT
    // would otherwise return with the child still blocked in its read.
    ASSERT_EQ(::write(done[1], "d", 1), 1);
    ::waitpid(child, nullptr, 0);
    ASSERT_FALSE(busy);
    EXPECT_NE(busy.error().find("a run is still writing it"), std::string::npos) << busy.error();
    // The child ended through _exit without destroying its writer, so this also covers a file left
    // without an orderly close.
    EXPECT_TRUE(ArchiveReader::open(path));
}

// An archive is read as untrusted: every size, shape and value that would size a buffer or
// feed the analysis is held to what the instrument makes, and a lie refuses the archive (or
// its sweeps from the first one that lies) naming the attribute or dataset, never a crash and
// never a sweep read wrong.
TEST_F(ArchiveFile, ALieAboutASizeAShapeOrAValueIsRefusedNamingWhereItIs) {
    ASSERT_TRUE(crafted_archive::write(path));
    {
        // The unaltered archive reads in full with no damage, so a refusal below comes from the
        // case's edit alone.
        std::unique_ptr<ArchiveReader> reader;
        EXPECT_EQ(read_all(reader).size(), std::size_t(crafted_archive::kSweeps));
        ASSERT_TRUE(reader);
        EXPECT_FALSE(reader->damage());
    }
    for (const crafted_archive::Case& c : crafted_archive::refused_cases()) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        ASSERT_TRUE(crafted_archive::write(path));
        ASSERT_TRUE(c.craft(path));
        auto opened = ArchiveReader::open(path);
        std::string why = opened ? "" : opened.error();
        // A refusal may come from open or, for lies found in the rows, from the first next(). Then
        // the reason is in damage(), and an empty one fails the search below.
        if (opened) {
            EXPECT_FALSE(opened.value()->next()) << "a sweep read from a lying archive";
            why = opened.value()->damage().value_or("");
        }
        EXPECT_NE(why.find(c.named), std::string::npos) << why;
    }
}

TEST_F(ArchiveFile, FilesThatAreNoArchiveAreRefusedWithTheReason) {
    { std::ofstream(path) << "time,frequency\r\n"; }
    const auto text = ArchiveReader::open(path);
    ASSERT_FALSE(text);
    EXPECT_NE(text.error().find("Cannot open"), std::string::npos);
    fs::remove(path);
    {
        // A valid HDF5 file with nothing in it: it gets past the opening that stops the text file
        // and is refused for lacking an archive's content.
        const archive::hdf5::Object file(
            H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
    }
    const auto other = ArchiveReader::open(path);
    ASSERT_FALSE(other);
    EXPECT_NE(other.error().find("no Velmora raw-sweep archive"), std::string::npos);
}

} // namespace
