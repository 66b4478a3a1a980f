#pragma once

#include <optional>
#include <string>

// The byte pipe to the instrument. The read loops and direct commands only ever talk to
// this, so a real port, a pseudo-terminal or an in-memory buffer can stand behind it.
class SerialTransport {
public:
    virtual ~SerialTransport() = default;

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    // All bytes handed to the port within the write time-out; false when it failed.
    virtual bool write(const std::string& bytes) = 0;
    // The bytes waiting at the port right now, possibly none; nothing when the port failed.
    virtual std::optional<std::string> read_waiting() = 0;
    // Blocks until bytes are waiting or timeout_ms has passed, whichever comes first.
    virtual void wait_for_bytes(int timeout_ms) = 0;
    // Discards the input and output buffers.
    virtual bool discard_buffers() = 0;
};

// Monotonic time and pauses in seconds, separate so tests can run the timing rules on a
// clock of their own.
class LinkClock {
public:
    virtual ~LinkClock() = default;
    virtual double now() = 0;
    virtual void sleep(double seconds) = 0;
};

class SteadyClock : public LinkClock {
public:
    double now() override;
    void sleep(double seconds) override;
};

// Where the link's console lines and log records go.
class LinkReport {
public:
    virtual ~LinkReport() = default;
    virtual void console(const std::string& text) = 0;
    virtual void log(const std::string& text) = 0; // info severity
};

// The process's console (module tag empty, so lines begin with one blank) and its log.
class ConsoleLinkReport : public LinkReport {
public:
    void console(const std::string& text) override;
    void log(const std::string& text) override;
};
