/*
 * Holds what the acquisition processes share: the link settings, the way between peak list and
 * selection text, and the steps around a stop. measurement_speeds offers the peaks as text, and
 * select_overtone turns such a text back into an index. Both ask the store for the peaks on each
 * call.
 */
#include "acquisition/acquisitionProcess.h"

#include "base/numberText.h"
#include "common/logger.h"

void AcquisitionProcess::apply_link_settings(const std::string& port, double timeout,
                                             double writeTimeout) {
    // Replaces the whole settings object, so the timeouts must be set after it.
    _link = LinkSettings::for_port(port);
    _link.read_timeout = timeout;
    _link.write_timeout = writeTimeout;
}

OvertoneSelection select_overtone(const std::string& speed, const InstrumentStore& store) {
    OvertoneSelection selection;
    const auto peaks = store.load_peaks();
    if (!peaks) {
        selection.error = peaks.error();
        return selection;
    }
    const std::string warning = "Warning: wrong frequency selection, set default to " +
                                number_text::shortest(peaks->front()) + " Hz Fundamental";
    std::optional<double> wanted = number_text::parse(speed);
    if (!wanted) {
        selection.warning = warning;
        wanted = peaks->front();
    }
    selection.frequency = *wanted;
    std::optional<int> found;
    // There is no break, so a repeated peak yields its last index: peaks 5.0, 15.0, 15.0 and the
    // text 15.0 give 2.
    for (std::size_t i = 0; i < peaks->size(); ++i)
        if ((*peaks)[i] == *wanted)
            found = int(i);
    if (!found && !selection.warning)
        selection.warning = warning;
    selection.index = found.value_or(0);
    return selection;
}

std::vector<std::string> measurement_speeds(const InstrumentStore& store) {
    std::vector<std::string> speeds;
    const auto peaks = store.load_peaks();
    if (!peaks)
        return speeds;
    // Walking backwards gives highest first only for peaks stored in ascending order. Each text
    // must read back as the same double, since select_overtone compares with ==.
    for (auto it = peaks->rbegin(); it != peaks->rend(); ++it)
        speeds.push_back(number_text::shortest(*it));
    return speeds;
}

void stop_measurement(ExitEvent& exit) {
    // The window's copy of the port object is never opened, so closing it cannot fail.
    console("serial COM port is closed");
    exit.set();
    console("exit acquisition loop ");
}

void restore_tracking_file(const InstrumentStore& store) {
    // A failure ends here as a warning; the caller gets no result.
    const Status restored = store.restore_tracked_peaks();
    if (!restored) {
        console("Warning: " + restored.error());
        Logger::w("", restored.error());
    }
}

std::string python_bool(bool value) {
    return value ? "True" : "False";
}
