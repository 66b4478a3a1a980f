/*
 * Wraps HDF5 calls so that the ids opened here are closed when their Object goes out of scope, and
 * failures come back as false, an empty optional or an invalid Object. Attributes are written
 * through write_values, and their reads count the stored values before any are copied out. Rows
 * start with the empty dataset from create_rows; write_row grows it as needed, and both write_row
 * and read_row go through select_row, which pairs a selection in the file with a memory space of
 * the same shape.
 */
#include "archive/hdf5Objects.h"

namespace archive::hdf5 {

void Object::close() {
    if (_id < 0)
        return;
    // The library is asked for the id's kind, so the owner stores nothing but the id. A kind not
    // listed here is let go without a close call, so owning a new kind of object needs its own
    // case.
    switch (H5Iget_type(_id)) {
    case H5I_FILE:
        H5Fclose(_id);
        break;
    case H5I_GROUP:
        H5Gclose(_id);
        break;
    case H5I_DATASET:
        H5Dclose(_id);
        break;
    case H5I_DATASPACE:
        H5Sclose(_id);
        break;
    case H5I_DATATYPE:
        H5Tclose(_id);
        break;
    case H5I_ATTR:
        H5Aclose(_id);
        break;
    case H5I_GENPROP_LST:
        H5Pclose(_id);
        break;
    default:
        break;
    }
    // Makes a second close, such as the destructor's after an explicit one, do nothing.
    _id = -1;
}

void quiet_errors() {
    // Only the printing handler is removed; calls still report failure through their return
    // values, which the functions here test.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

namespace {

// A scalar attribute, or one of `count` values.
bool write_values(hid_t object, const char* name, hid_t type, std::optional<hsize_t> count,
                  const void* data) {
    // H5Acreate2 fails on a name already in use, so writing an attribute again means deleting the
    // old one first.
    if (H5Aexists(object, name) > 0)
        H5Adelete(object, name);
    const Object space(count ? H5Screate_simple(1, &*count, nullptr) : H5Screate(H5S_SCALAR));
    // `type` is both the stored type and the type of `data` in memory, so the write converts
    // nothing.
    const Object attribute(H5Acreate2(object, name, type, space.id(), H5P_DEFAULT, H5P_DEFAULT));
    return attribute.valid() && H5Awrite(attribute.id(), type, data) >= 0;
}

// The attribute's number of values; nothing when it does not exist.
std::optional<hssize_t> value_count(const Object& attribute) {
    if (!attribute.valid())
        return std::nullopt;
    const Object space(H5Aget_space(attribute.id()));
    const hssize_t n = H5Sget_simple_extent_npoints(space.id());
    return n < 0 ? std::nullopt : std::optional<hssize_t>(n);
}

template <class T> std::optional<T> read_scalar(hid_t object, const char* name, hid_t type) {
    if (H5Aexists(object, name) <= 0)
        return std::nullopt;
    const Object attribute(H5Aopen(object, name, H5P_DEFAULT));
    // H5Aread fills in every value the attribute holds, so one with 3 values would write past the
    // single `value`. An empty count also compares unequal to 1 and ends here.
    if (value_count(attribute) != 1)
        return std::nullopt;
    T value{};
    if (H5Aread(attribute.id(), type, &value) < 0)
        return std::nullopt;
    return value;
}

} // namespace

bool write_attribute(hid_t object, const char* name, double value) {
    return write_values(object, name, H5T_NATIVE_DOUBLE, {}, &value);
}

// A plain int converts equally well to double and to std::int64_t, which makes the call ambiguous;
// pass a std::int64_t.
bool write_attribute(hid_t object, const char* name, std::int64_t value) {
    return write_values(object, name, H5T_NATIVE_INT64, {}, &value);
}

bool write_attribute(hid_t object, const char* name, const std::string& value) {
    // A variable-length UTF-8 string, which h5py reads as str.
    const Object type(H5Tcopy(H5T_C_S1));
    H5Tset_size(type.id(), H5T_VARIABLE);
    H5Tset_cset(type.id(), H5T_CSET_UTF8);
    const char* text = value.c_str();
    // For a variable-length string the library expects the address of a char pointer, not the
    // characters. It reads up to the first NUL, so text after an embedded one is not stored.
    return write_values(object, name, type.id(), {}, &text);
}

bool write_attribute(hid_t object, const char* name, const std::vector<double>& values) {
    const double none = 0; // an empty list still needs a valid pointer
    // An empty list is stored as an attribute of length 0, which read_doubles gives back as an
    // empty vector, distinct from a missing attribute.
    return write_values(object, name, H5T_NATIVE_DOUBLE, hsize_t(values.size()),
                        values.empty() ? &none : values.data());
}

std::optional<double> read_double(hid_t object, const char* name) {
    return read_scalar<double>(object, name, H5T_NATIVE_DOUBLE);
}

std::optional<std::int64_t> read_integer(hid_t object, const char* name) {
    return read_scalar<std::int64_t>(object, name, H5T_NATIVE_INT64);
}

std::optional<std::string> read_text(hid_t object, const char* name) {
    if (H5Aexists(object, name) <= 0)
        return std::nullopt;
    const Object attribute(H5Aopen(object, name, H5P_DEFAULT));
    const Object stored(H5Aget_type(attribute.id()));
    // The read below receives one char pointer, so only a single variable-length string fits it;
    // fixed-length strings and numbers give nothing.
    if (value_count(attribute) != 1 || H5Tget_class(stored.id()) != H5T_STRING ||
        H5Tis_variable_str(stored.id()) <= 0)
        return std::nullopt;
    const Object type(H5Tcopy(H5T_C_S1));
    H5Tset_size(type.id(), H5T_VARIABLE);
    // The library does not convert between ASCII and UTF-8 strings, so the memory type takes over
    // the stored character set.
    H5Tset_cset(type.id(), H5Tget_cset(stored.id()));
    char* text = nullptr;
    if (H5Aread(attribute.id(), type.id(), &text) < 0)
        return std::nullopt;
    std::string out = text ? text : "";
    // The library allocated the characters, so its own function has to release them, after the
    // copy into `out`.
    H5free_memory(text);
    return out;
}

std::optional<std::vector<double>> read_doubles(hid_t object, const char* name, hsize_t most) {
    if (H5Aexists(object, name) <= 0)
        return std::nullopt;
    const Object attribute(H5Aopen(object, name, H5P_DEFAULT));
    const auto n = value_count(attribute);
    // The limit is checked before the vector is sized, so a huge count in the file cannot cause a
    // huge allocation.
    if (!n || hsize_t(*n) > most)
        return std::nullopt;
    std::vector<double> values(static_cast<std::size_t>(*n));
    if (*n > 0 && H5Aread(attribute.id(), H5T_NATIVE_DOUBLE, values.data()) < 0)
        return std::nullopt;
    return values;
}

Object create_rows(hid_t group, const char* name, hid_t file_type, hsize_t width,
                   hsize_t chunk_rows, bool compressed, std::optional<std::int64_t> fill) {
    // With width 0 the rank is 1 and the library ignores the second entry of the arrays below.
    const int rank = width == 0 ? 1 : 2;
    const hsize_t dims[2] = {0, width};
    const hsize_t max_dims[2] = {H5S_UNLIMITED, width};
    const hsize_t chunk[2] = {chunk_rows, width};
    const Object space(H5Screate_simple(rank, dims, max_dims));
    const Object properties(H5Pcreate(H5P_DATASET_CREATE));
    // HDF5 lets only chunked datasets grow, so the chunk shape is set even when nothing is
    // compressed.
    H5Pset_chunk(properties.id(), rank, chunk);
    if (compressed) {
        // Filters run in the order they are added when writing and in reverse when reading, so the
        // checksum covers the values before shuffling and is checked after inflating.
        H5Pset_fletcher32(properties.id());
        H5Pset_shuffle(properties.id());
        H5Pset_deflate(properties.id(), 4);
    }
    if (fill) {
        const std::int64_t value = *fill;
        H5Pset_fill_value(properties.id(), H5T_NATIVE_INT64, &value);
    }
    return Object(
        H5Dcreate2(group, name, file_type, space.id(), H5P_DEFAULT, properties.id(), H5P_DEFAULT));
}

namespace {

// The space's lengths; its rank is asked first, so a file can name any rank.
std::optional<std::vector<hsize_t>> space_extent(const Object& space) {
    if (!space.valid() || H5Sis_simple(space.id()) <= 0)
        return std::nullopt;
    const int rank = H5Sget_simple_extent_ndims(space.id());
    if (rank < 0)
        return std::nullopt;
    std::vector<hsize_t> dims(std::size_t(rank), 0);
    // A scalar space has rank 0 and yields an empty vector, which is why callers test for empty
    // before taking the first length.
    if (rank > 0 && H5Sget_simple_extent_dims(space.id(), dims.data(), nullptr) != rank)
        return std::nullopt;
    return dims;
}

} // namespace

std::optional<std::vector<hsize_t>> extent(hid_t dataset) {
    return space_extent(Object(H5Dget_space(dataset)));
}

std::optional<std::uint64_t> chunk_bytes(hid_t dataset) {
    const Object properties(H5Dget_create_plist(dataset));
    const Object type(H5Dget_type(dataset));
    if (!properties.valid() || !type.valid())
        return std::nullopt;
    if (H5Pget_layout(properties.id()) != H5D_CHUNKED)
        return 0;
    hsize_t dims[H5S_MAX_RANK] = {};
    const int rank = H5Pget_chunk(properties.id(), H5S_MAX_RANK, dims);
    if (rank <= 0)
        return std::nullopt;
    // A product past 2^64 is no chunk the library could hold either.
    long double bytes = (long double)H5Tget_size(type.id());
    // For example, 2-byte values in chunks of 64 rows by 1000 give 2 * 64 * 1000 = 128000 bytes.
    // Floating point keeps large lengths from wrapping round to a small product.
    for (int i = 0; i < rank; ++i)
        bytes *= (long double)dims[i];
    if (bytes > (long double)UINT64_MAX)
        return std::nullopt;
    return std::uint64_t(bytes);
}

bool holds_numbers(hid_t dataset) {
    const Object type(H5Dget_type(dataset));
    const H5T_class_t kind = type.valid() ? H5Tget_class(type.id()) : H5T_NO_CLASS;
    return kind == H5T_INTEGER || kind == H5T_FLOAT;
}

std::optional<hsize_t> row_count(hid_t dataset) {
    const auto dims = extent(dataset);
    if (!dims || dims->empty())
        return std::nullopt;
    return dims->front();
}

namespace {

// The dataset's file space with its one row `row` selected, and a memory space that fits.
// Only the layouts the archive writes have rows: one value per row, or a fixed width.
bool select_row(hid_t dataset, hsize_t row, Object& file_space, Object& memory_space) {
    file_space = Object(H5Dget_space(dataset));
    const auto extent = space_extent(file_space);
    if (!extent || extent->empty() || extent->size() > 2)
        return false;
    const int rank = int(extent->size());
    const hsize_t dims[2] = {(*extent)[0], rank == 2 ? (*extent)[1] : 1};
    if (row >= dims[0])
        return false;
    // Row 2 of a 5 by 3 dataset gives start {2, 0} and count {1, 3}; in a 1-D dataset only the
    // first entries are used.
    const hsize_t start[2] = {row, 0};
    const hsize_t count[2] = {1, rank == 2 ? dims[1] : 1};
    if (H5Sselect_hyperslab(file_space.id(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
        return false;
    memory_space = Object(H5Screate_simple(rank, count, nullptr));
    return memory_space.valid();
}

} // namespace

bool write_row(hid_t dataset, hsize_t row, hid_t memory_type, const void* data) {
    auto dims = extent(dataset);
    if (!dims || dims->empty())
        return false;
    // Writing row 5 of a 3-row dataset grows it to 6, and rows 3 and 4 read as the fill value
    // until written. An existing row is overwritten without changing the extent.
    if ((*dims)[0] <= row) {
        (*dims)[0] = row + 1;
        if (H5Dset_extent(dataset, dims->data()) < 0)
            return false;
    }
    Object file_space, memory_space;
    // The space is selected after growing, since one fetched earlier would keep the old extent.
    // `data` must hold a full row, as its length is not passed.
    return select_row(dataset, row, file_space, memory_space) &&
           H5Dwrite(dataset, memory_type, memory_space.id(), file_space.id(), H5P_DEFAULT, data) >=
               0;
}

bool read_row(hid_t dataset, hsize_t row, hid_t memory_type, void* data, hsize_t values) {
    Object file_space, memory_space;
    // The checks run left to right, so the count is compared only once a row is selected, and
    // H5Dread only after it matches.
    return select_row(dataset, row, file_space, memory_space) &&
           H5Sget_select_npoints(memory_space.id()) == hssize_t(values) &&
           H5Dread(dataset, memory_type, memory_space.id(), file_space.id(), H5P_DEFAULT, data) >=
               0;
}

} // namespace archive::hdf5
