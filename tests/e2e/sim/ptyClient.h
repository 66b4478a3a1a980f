#pragma once

// The host's end of the simulator's pseudo-terminal in plain POSIX, plus the instrument's
// conversion formulas, for testing the simulator on its own.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <regex>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

class PtyClient {
public:
    explicit PtyClient(const std::string& path) {
        _fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        if (_fd >= 0 && tcgetattr(_fd, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(_fd, TCSANOW, &tio);
        }
    }
    ~PtyClient() { close(); }
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    bool is_open() const { return _fd >= 0; }
    void close() {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }

    bool send(const std::string& text) {
        return ::write(_fd, text.data(), text.size()) == ssize_t(text.size());
    }

    // Reads until done(buffer) holds, the device hangs up or the (generous) time-out passes.
    std::string read_until(const std::function<bool(const std::string&)>& done,
                           double timeout = 30.0) {
        std::string buffer;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        char chunk[65536];
        while (!done(buffer) && std::chrono::steady_clock::now() < deadline) {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(_fd, chunk, sizeof chunk);
            if (n > 0)
                buffer.append(chunk, size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                break;
        }
        return buffer;
    }

    // Everything up to the end_marks-th letter s, which the host takes as the end mark.
    std::string read_replies(int end_marks = 1, double timeout = 30.0) {
        return read_until(
            [end_marks](const std::string& b) {
                return std::count(b.begin(), b.end(), 's') >= end_marks;
            },
            timeout);
    }

    // True once the device is gone: a read gives EIO or the poll reports a hang-up.
    bool hung_up(double timeout = 30.0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        char chunk[65536];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            if (p.revents & POLLHUP)
                return true;
            const ssize_t n = ::read(_fd, chunk, sizeof chunk);
            if (n < 0 && errno == EIO)
                return true;
        }
        return false;
    }

private:
    int _fd = -1;
};

// The host's conversion of the converter counts.
inline double count_to_db(double c) {
    return (c * 3.3 / 4096 / 2 - 0.9) / 0.03;
}
inline double count_to_deg(double c) {
    return (c * 3.3 / 4096 / 1.5 - 0.9) / 0.01;
}

inline std::vector<std::string> split_at_lf(const std::string& text) {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', from)) {
        pieces.push_back(text.substr(from, lf - from));
        from = lf + 1;
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

// "digits;digits" and nothing else.
inline bool parse_data_line(const std::string& line, int& mag, int& ph) {
    const auto semi = line.find(';');
    auto digits = [&](size_t from, size_t to, int& value) {
        if (to <= from || to - from > 6)
            return false;
        value = 0;
        for (size_t i = from; i < to; ++i) {
            if (line[i] < '0' || line[i] > '9')
                return false;
            value = value * 10 + (line[i] - '0');
        }
        return true;
    };
    return semi != std::string::npos && digits(0, semi, mag) && digits(semi + 1, line.size(), ph);
}

struct DecodedSweep {
    std::vector<double> db;
    std::vector<double> deg;
    std::string status;  // the last piece, end mark included
    std::string problem; // empty when every piece follows the grammar
};

// Checks one reply against the grammar (n "count;count" lines with counts 0..4095, then
// "temperature;status;register;s" with nothing after it) and converts it.
inline DecodedSweep decode_sweep(const std::string& reply) {
    static const std::regex status_line(R"(-?\d+\.\d+;-?\d+(\.\d+)?;\d+;s)");
    DecodedSweep out;
    auto pieces = split_at_lf(reply);
    out.status = pieces.back();
    pieces.pop_back();
    if (!std::regex_match(out.status, status_line))
        out.problem = "bad status line '" + out.status + "'";
    for (size_t i = 0; i < pieces.size() && out.problem.empty(); ++i) {
        int mag = 0;
        int ph = 0;
        if (!parse_data_line(pieces[i], mag, ph)) {
            out.problem = "bad data line " + std::to_string(i) + ": '" + pieces[i] + "'";
            break;
        }
        if (mag > 4095 || ph > 4095)
            out.problem = "count beyond 12 bits in line " + std::to_string(i);
        out.db.push_back(count_to_db(mag));
        out.deg.push_back(count_to_deg(ph));
    }
    return out;
}

// Index of the maximum of a centred moving average (a crude stand-in for the host's
// smoothing, enough to locate a peak within a few hertz).
inline size_t smoothed_peak(const std::vector<double>& v, size_t half = 25) {
    size_t best = 0;
    double best_sum = -1e300;
    for (size_t i = half; i + half < v.size(); ++i) {
        double sum = 0;
        for (size_t j = i - half; j <= i + half; ++j)
            sum += v[j];
        if (sum > best_sum) {
            best_sum = sum;
            best = i;
        }
    }
    return best;
}

// Status line fields: temperature, control status, error register.
struct StatusFields {
    double temperature = 0;
    std::string status;
    long reg = -1;
};

inline StatusFields status_fields(const std::string& status) {
    StatusFields f;
    const auto a = status.find(';');
    const auto b = status.find(';', a + 1);
    const auto c = status.find(';', b + 1);
    if (c == std::string::npos)
        return f;
    f.temperature = std::stod(status.substr(0, a));
    f.status = status.substr(a + 1, b - a - 1);
    f.reg = std::stol(status.substr(b + 1, c - b - 1));
    return f;
}
