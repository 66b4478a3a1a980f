// The viewer's reader of multiscan CSV files: every series and column holds one value per
// row. (File loads go through the same row parser; their 4 MB read buffer makes them too slow
// to fuzz here.)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "data_stats/multiscanCsv.h"

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto series = multiscan_csv::from_text(text, "fuzz.csv");
    if (series) {
        require(series->rows() > 0);
        for (int k = 0; k < 5; ++k)
            require(series->f[k].size() == series->rows() && series->d[k].size() == series->rows());
    } else {
        require(!series.error().empty());
    }

    const auto& all = multiscan_csv::required_columns();
    const std::vector<std::string> wanted = {all[2], all[4], all[5]};
    const auto columns = multiscan_csv::parse_columns(text, wanted, "fuzz.csv", {all[0]});
    if (columns) {
        require(columns->values.size() == wanted.size());
        for (const auto& column : columns->values)
            require(column.size() == columns->rows);
    }
    return 0;
}
