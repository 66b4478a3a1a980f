#pragma once

#include <optional>
#include <string>

namespace archive {

// The HDF5 library keeps the archive's text attributes in "global heap collections" and
// trusts their object sizes: a collection whose objects do not step forward inside it makes
// the library loop for ever or read past the collection, before any check of ours can run.
// This walks every collection the file holds, as the library would, and names the first
// that would go wrong; nothing when all are sound. A collection that does not end inside the
// file is left alone, since the library refuses to read it. Reads the whole file once.
std::optional<std::string> damaged_global_heap(const std::string& path);

} // namespace archive
