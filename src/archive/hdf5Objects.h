#pragma once

#include <hdf5.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Small owners and helpers over the HDF5 C interface, shared by the archive's writer and
// reader. Every function returns a negative id or false on failure; the library's own error
// printing is switched off, the callers word the failures.
namespace archive::hdf5 {

// Closes its id with the function that fits the id's kind.
class Object {
public:
    Object() = default;
    explicit Object(hid_t id) : _id(id) {}
    Object(Object&& other) noexcept : _id(std::exchange(other._id, -1)) {}
    Object& operator=(Object&& other) noexcept {
        if (this != &other) {
            close();
            _id = std::exchange(other._id, -1);
        }
        return *this;
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() { close(); }

    hid_t id() const { return _id; }
    bool valid() const { return _id >= 0; }
    void close();

private:
    hid_t _id = -1;
};

// Silences the library's printing of its error stack; called before any other use.
void quiet_errors();

bool write_attribute(hid_t object, const char* name, double value);
bool write_attribute(hid_t object, const char* name, std::int64_t value);
bool write_attribute(hid_t object, const char* name, const std::string& value);
bool write_attribute(hid_t object, const char* name, const std::vector<double>& values);

std::optional<double> read_double(hid_t object, const char* name);
std::optional<std::int64_t> read_integer(hid_t object, const char* name);
std::optional<std::string> read_text(hid_t object, const char* name);
// Nothing when the attribute holds more than `most` values.
std::optional<std::vector<double>> read_doubles(hid_t object, const char* name, hsize_t most);

// An extendible dataset of rows of `width` values (width 0: one value per row, a 1-D
// dataset), `chunk_rows` rows per chunk. `compressed`: shuffled, deflated and checksummed
// (Fletcher-32). A compressed chunk that gains a row is compressed anew and written over, so
// a crash in between spoils the rows it held already; only chunks written once are
// compressed, and a plain chunk rewritten keeps its earlier rows' bytes as they were.
Object create_rows(hid_t group, const char* name, hid_t file_type, hsize_t width,
                   hsize_t chunk_rows, bool compressed = false,
                   std::optional<std::int64_t> fill = {});

// The dataset's extent, one length per dimension; nothing when it has no simple extent.
std::optional<std::vector<hsize_t>> extent(hid_t dataset);
// The bytes of one chunk of a chunked dataset, which the library holds whole to read any of
// it; 0 for a dataset stored otherwise, nothing when the file does not say.
std::optional<std::uint64_t> chunk_bytes(hid_t dataset);
// Whether the dataset holds integers or floating-point numbers, which read as any number type.
bool holds_numbers(hid_t dataset);

// Rows the dataset holds.
std::optional<hsize_t> row_count(hid_t dataset);

// Grows the dataset to `row + 1` rows and writes that row from `data` (in `memory_type`).
bool write_row(hid_t dataset, hsize_t row, hid_t memory_type, const void* data);
// Reads one row into `data`, which has room for `values` values: a row of any other length
// is refused before the library writes a byte.
bool read_row(hid_t dataset, hsize_t row, hid_t memory_type, void* data, hsize_t values);

} // namespace archive::hdf5
