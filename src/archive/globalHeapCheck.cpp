#include "archive/globalHeapCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace archive {

namespace {

// A file read through a window of bytes, forward and back, without holding all of it.
class FileBytes {
public:
    explicit FileBytes(const std::string& path) : _file(std::fopen(path.c_str(), "rb")) {
        if (_file && std::fseek(_file.get(), 0, SEEK_END) == 0) {
#ifdef _WIN32
            const long long end = _ftelli64(_file.get());
#else
            const long long end = ftello(_file.get());
#endif
            _size = end > 0 ? std::uint64_t(end) : 0;
        }
    }
    bool open() const {
        return _file != nullptr;
    }
    std::uint64_t size() const {
        return _size;
    }

    // `n` bytes at `at` into `out`; false past the end or on a read error.
    bool read(std::uint64_t at, void* out, std::size_t n) {
        if (at > _size || n > _size - at)
            return false;
        if (at < _start || at + n > _start + _window.size()) {
            _start = at;
            _window.resize(std::size_t(std::min<std::uint64_t>(kWindow, _size - at)));
            if (!seek(at) ||
                std::fread(_window.data(), 1, _window.size(), _file.get()) != _window.size())
                return false;
        }
        std::memcpy(out, _window.data() + (at - _start), n);
        return true;
    }

private:
    bool seek(std::uint64_t at) {
#ifdef _WIN32
        return _fseeki64(_file.get(), static_cast<long long>(at), SEEK_SET) == 0;
#else
        return fseeko(_file.get(), static_cast<off_t>(at), SEEK_SET) == 0;
#endif
    }

    static constexpr std::size_t kWindow = 1 << 20;
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> _file;
    std::uint64_t _size = 0;
    std::vector<unsigned char> _window;
    std::uint64_t _start = 0;
};

std::uint64_t little_endian(const unsigned char* p, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The size of "lengths" the superblock gives (2, 4 or 8 bytes); 8, the library's default,
// when no superblock is found at the places the format allows.
int length_size(FileBytes& file) {
    static const unsigned char signature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    for (std::uint64_t at = 0; at < file.size(); at = at == 0 ? 512 : at * 2) {
        unsigned char head[16];
        if (!file.read(at, head, sizeof head))
            break;
        if (std::memcmp(head, signature, 8) != 0)
            continue;
        const int n = head[8] <= 1 ? head[14] : head[10]; // versions 0/1, and 2/3
        return n == 2 || n == 4 || n == 8 ? n : 8;
    }
    return 8;
}

// Walks the collection at `at` of `size` bytes: a 16-byte header, then objects of an index,
// a count, 4 reserved bytes and a length, each padded to 8 bytes; index 0 is free space whose
// length covers its own header. Bytes too few for an object header at the end are free space.
std::optional<std::string> walk_collection(FileBytes& file, std::uint64_t at, std::uint64_t size,
                                           int lengths) {
    const std::uint64_t header = 8 + std::uint64_t(lengths);
    const std::uint64_t object_header = 8 + std::uint64_t(lengths);
    std::uint64_t offset = header;
    while (offset < size) {
        if (size - offset < object_header)
            break;
        unsigned char h[16];
        if (!file.read(at + offset, h, std::size_t(object_header)))
            return "it ends before its objects do";
        const std::uint64_t index = little_endian(h, 2);
        const std::uint64_t length = little_endian(h + 8, lengths);
        const std::uint64_t padded = length > UINT64_MAX - 7 ? UINT64_MAX : (length + 7) & ~7ull;
        const std::uint64_t need =
            index > 0 ? (padded > UINT64_MAX - object_header ? UINT64_MAX : object_header + padded)
                      : length;
        if (need < object_header)
            return "object " + std::to_string(index) + " is shorter than its own header";
        if (need > size - offset)
            return "object " + std::to_string(index) + " runs past the collection's end";
        offset += need;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> damaged_global_heap(const std::string& path) {
    FileBytes file(path);
    if (!file.open())
        return std::nullopt; // the library's own open says why
    const int lengths = length_size(file);
    static const char kSignature[] = {'G', 'C', 'O', 'L', 1};
    constexpr std::size_t kStep = 1 << 20;
    std::vector<char> block(kStep + sizeof kSignature);
    std::FILE* raw = std::fopen(path.c_str(), "rb");
    if (!raw)
        return std::nullopt;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(raw, std::fclose);
    std::uint64_t base = 0;
    std::size_t carried = 0; // bytes of the last block kept in case a signature straddles
    for (;;) {
        const std::size_t got = std::fread(block.data() + carried, 1, kStep, raw);
        const std::size_t held = carried + got;
        for (std::size_t i = 0; i + sizeof kSignature <= held; ++i) {
            const char* hit = static_cast<const char*>(
                std::memchr(block.data() + i, 'G', held - sizeof kSignature + 1 - i));
            if (!hit)
                break;
            i = std::size_t(hit - block.data());
            if (std::memcmp(hit, kSignature, sizeof kSignature) != 0)
                continue;
            const std::uint64_t at = base + i;
            unsigned char size_bytes[8];
            if (!file.read(at + 8, size_bytes, std::size_t(lengths)))
                continue;
            const std::uint64_t size = little_endian(size_bytes, lengths);
            if (size > file.size() - at)
                continue; // the library refuses a collection past the file's end
            if (auto why = walk_collection(file, at, size, lengths))
                return "its text attributes' heap at byte " + std::to_string(at) + " is damaged (" +
                       *why + ")";
        }
        if (got == 0)
            break;
        carried = std::min(held, sizeof kSignature - 1);
        base += held - carried;
        std::memmove(block.data(), block.data() + held - carried, carried);
    }
    return std::nullopt;
}

} // namespace archive
