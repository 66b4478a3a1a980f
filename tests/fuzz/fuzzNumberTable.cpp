// Number tables as read from peak, calibration and sweep files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/numberTable.h"

// A refused text must come with a message; an accepted one must form a full rectangle.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto table = number_table_text::parse(text, "fuzz.txt");
    if (!table) {
        if (table.error().empty())
            std::abort();
        return 0;
    }
    // Without columns there may be no values, and the test avoids a modulo by zero. Six values in
    // three columns pass, seven abort.
    if (table->columns == 0 ? !table->values.empty() : table->values.size() % table->columns)
        std::abort();
    for (std::size_t c = 0; c < table->columns; ++c)
        if (table->column(c).size() != table->rows())
            std::abort();
    return 0;
}
