#pragma once

#include <string_view>
#include <vector>

namespace csv_fields {

// The comma-separated fields of one line, as views into it (no quoting: the tables read here
// hold numbers and plain names only).
inline void split(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos)
            return;
        start = comma + 1;
    }
}

} // namespace csv_fields
