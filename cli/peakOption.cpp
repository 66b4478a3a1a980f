/*
 * Turns the text after --peak into a peak method, and offers that reading as an option.
 */
#include "peakOption.h"

namespace cli {

Result<analysis::PeakMethod> peak_method(const QString& text) {
    if (const auto method = analysis::peak_method_from_text(text.toStdString()))
        return *method;
    return Result<analysis::PeakMethod>::failure("--peak must be grid or continuous");
}

Option peak_option(std::optional<analysis::PeakMethod>& into) {
    // The lambda holds `into` by reference, so it must outlive the option; a refused text leaves
    // it unchanged.
    return {"--peak", {"grid|continuous"}, kPeakHelp, [&into](const QStringList& values) {
                const auto method = peak_method(values[0]);
                if (!method)
                    return Status::failure(method.error());
                into = *method;
                return Status::success();
            }};
}

} // namespace cli
