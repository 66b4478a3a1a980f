#pragma once

#include <QStorageInfo>

#include <memory>
#include <optional>
#include <string>

#include "archive/sweepArchive.h"
#include "base/constants.h"
#include "base/result.h"
#include "common/instrumentStore.h"
#include "common/logger.h"
#include "common/warnOnce.h"
#include "run/runDescription.h"

namespace archive {
class ArchiveWriter;
}
class LinkClock;
struct OvertoneSweep;
struct SweepReadResult;

// The run's settings as the archive at `path` ("<folder>/<run name>.h5") keeps them: the
// run's description and the calibration's baseline from the store's calibrated files.
Result<archive::RunSettings> archive_settings(const run::Description& run, const std::string& path,
                                              const InstrumentStore& store);

// The acquisition child's side of the raw-sweep archive: every sweep that arrived whole goes
// into the file as it comes. A sweep that cannot be written, or a disk with less than
// kReserveBytes left, ends the archive for the run, with a console line and a log record that
// say why: the sweeps archived so far stay whole, and the room left goes to the measurement's
// rows. The run itself never stops for it.
class SweepArchiving {
public:
    // Creates the archive file; nothing, after a warning, when it cannot be made.
    static std::unique_ptr<SweepArchiving> start(const run::Description& run,
                                                 const std::string& path,
                                                 const InstrumentStore& store, LinkClock& clock);
    ~SweepArchiving();

    // `stamp`: the local-epoch microseconds the analysis gave the sweep's results, or the time
    // now when the run did not analyse it; `resumed`: the first sweep since the instrument came
    // back.
    void keep(const OvertoneSweep& sweep, const SweepReadResult& result, double stamp,
              bool analysed, bool resumed);

    // About an hour of a multiscan's rows and per-sweep results, with room to spare.
    static constexpr long long kReserveBytes = 4ll << 20;

private:
    SweepArchiving(std::unique_ptr<archive::ArchiveWriter> writer, LinkClock& clock);
    void report(const Status& status);
    void stop(const std::string& why);

    std::unique_ptr<archive::ArchiveWriter> _writer;
    LinkClock& _clock;
    double _start;
    QStorageInfo _disk;                                        // the archive's disk
    WarnOnce _warning{"Sweeps are archived again", Logger::w}; // every next sweep is still tried
};

// The converter counts the readings were made from, as the instrument sent them; nothing when
// a reading is not one of the 12-bit converter's values (`convert` maps counts to readings).
std::optional<std::vector<std::uint16_t>> reading_counts(const std::vector<double>& readings,
                                                         double (*convert)(double));
