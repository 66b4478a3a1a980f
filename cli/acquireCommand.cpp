/*
 * Turns the command line into a checked request and runs one acquisition with it. The parser first
 * fills a record of raw texts through setters bound to it; only then are the texts converted, and
 * the first one that does not fit ends in a usage error. Next the port is made absolute where
 * needed and the data folder entered, in that order, since entering it moves the working
 * directory. Last, a session takes the request, and its exit status becomes the command's.
 */
#include "options.h"

#include <QFileInfo>

#include <map>

#include "acquireSession.h"
#include "common/dataFolder.h"
#include "peakOption.h"

namespace cli {

namespace {

// The options as typed; they are checked once all are read, so the last of a repeated option
// counts.
struct Typed {
    QString source, port, speed, data_folder;
    // Unset means not typed, so the request keeps its own default. A number typed as an empty text
    // is set, and the conversion refuses it.
    std::optional<QString> sampling_time, duration, peak, space_warning, keep_unwritten;
    bool archive = false;
};

// The setter holds a reference to `into`, so the optional has to outlive the syntax it is put in;
// `acquire` declares its record first for that. It reads the first value unasked, so it fits only
// options that take one.
std::function<Status(const QStringList&)> keep_given(std::optional<QString>& into) {
    return [&into](const QStringList& values) {
        into = values.front();
        return Status::success();
    };
}

// Stops at the first fault, so one message is reported at a time, in the order of the checks
// below.
Result<AcquireRequest> request_of(const Typed& typed) {
    const auto refuse = [](const std::string& why) { return Result<AcquireRequest>::failure(why); };
    const std::map<QString, SourceType> sources = {{"calibration", SourceType::calibration},
                                                   {"single", SourceType::serial},
                                                   {"multiscan", SourceType::multiscan}};
    AcquireRequest request;
    // The match is exact and minds case: "single" is found, "Single" is refused.
    const auto source = sources.find(typed.source);
    if (source == sources.end())
        return refuse("--source must be calibration, single or multiscan");
    request.source = source->second;
    if (typed.port.isEmpty())
        return refuse("--port is required");
    request.port = typed.port.toStdString();
    request.speed = typed.speed.toStdString();
    request.archive = typed.archive;
    // The whole text must be an integer from the list: "30" gives 30, while "20" and "30s" are
    // refused.
    if (typed.sampling_time) {
        bool ok = false;
        const int sampling = typed.sampling_time->toInt(&ok);
        if (!ok || (sampling != -1 && sampling != 10 && sampling != 30 && sampling != 60))
            return refuse("--sampling-time must be -1, 10, 30 or 60");
        request.sampling_time = sampling;
    } else if (request.source == SourceType::multiscan) {
        // Only multiscan gets a value of its own here; for the other sources the field stays
        // unset.
        request.sampling_time = -1;
    }
    if (typed.peak) {
        const auto method = peak_method(*typed.peak);
        if (!method)
            return refuse(method.error());
        request.analysis.peak_method = *method;
    }
    // Fractions are accepted: "2.5" gives 2.5 seconds, while "0" is refused.
    if (typed.duration) {
        bool ok = false;
        const double duration = typed.duration->toDouble(&ok);
        if (!ok || duration <= 0)
            return refuse("--duration must be a positive number of seconds");
        request.duration_s = duration;
    }
    if (typed.space_warning) {
        bool ok = false;
        const double minutes = typed.space_warning->toDouble(&ok);
        if (!ok || minutes < 0)
            return refuse("--space-warning must be a number of minutes, 0 or more");
        // Typed in minutes, held in seconds: "1.5" becomes 90. Zero passes this check.
        request.space_warning_s = minutes * 60;
    }
    if (typed.keep_unwritten) {
        bool ok = false;
        const double minutes = typed.keep_unwritten->toDouble(&ok);
        // Zero is refused here, unlike for the space warning.
        if (!ok || minutes <= 0)
            return refuse("--keep-unwritten must be a positive number of minutes");
        request.kept_unwritten_s = minutes * 60;
    }
    return request;
}

int acquire(const QStringList& args) {
    Typed typed;
    Syntax syntax(kAcquire);
    syntax.options = {
        required(
            {"--source", {"calibration|single|multiscan"}, "the kind of run", keep(typed.source)}),
        required(
            {"--port", {"PORT"}, "the instrument's port, as `ports` lists it", keep(typed.port)}),
        required(
            {"--speed",
             {"TEXT"},
             "a calibration's crystal (@5MHz_QCM), a single measurement's peak as `peaks` lists "
             "it; any text for multiscan",
             keep(typed.speed)}),
        {"--sampling-time",
         {"-1|10|30|60"},
         "seconds averaged into one row; -1: a row per result (the multiscan default)",
         keep_given(typed.sampling_time)},
        {"--duration",
         {"SECONDS"},
         "stop a measurement after this long; default: at Ctrl-C",
         keep_given(typed.duration)},
        {"--archive", {}, "keep the raw sweeps in an archive beside the CSV", set(typed.archive)},
        {"--peak", {"grid|continuous"}, kPeakHelp, keep_given(typed.peak)},
        {"--space-warning",
         {"MINUTES"},
         "warn while the data folder's disk has room for less than this much writing; "
         "default 60",
         keep_given(typed.space_warning)},
        {"--keep-unwritten",
         {"MINUTES"},
         "rows that cannot be written (a full disk) are kept this long and written once there "
         "is room; older ones are lost and marked; default 60",
         keep_given(typed.keep_unwritten)},
        data_folder_option(typed.data_folder, "the run writes there, alone: a second run in "
                                              "the same folder is refused"),
    };
    syntax.unknown_option = "unknown option ";
    // A value from `accept` is an exit status that ends the command before anything is checked or
    // started.
    if (const auto exit = accept(syntax, args))
        return *exit;
    const auto request = request_of(typed);
    if (!request)
        return usage_error(syntax, request.error());
    AcquireRequest run = *request;
    if (!typed.data_folder.isEmpty()) {
        // The port stays the one the user named from where they are.
        const QFileInfo port(typed.port);
        // The path resolves against the current directory, so this must come before the folder is
        // entered: from /home/lab, an existing "link" becomes "/home/lab/link". A relative name
        // that is no file here is passed on as typed.
        if (port.isRelative() && port.exists())
            run.port = port.absoluteFilePath().toStdString();
        // The run's files, its acquisition child's and the log all go where the working
        // directory is.
        if (const Status entered = data_folder::enter(typed.data_folder.toStdString()); !entered)
            return fail(kAcquire, entered.error());
    }
    // Built only now, so that relative paths used by the session resolve in the entered folder.
    return AcquireSession(run).run();
}

} // namespace

const Subcommand kAcquire{"acquire", "run a calibration or a measurement without the window",
                          acquire};

} // namespace cli
