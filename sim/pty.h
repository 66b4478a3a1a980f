#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/result.h"

// The instrument's end of a pseudo-terminal. The host opens the slave device like a USB
// serial port; this side keeps the master open for the simulator's whole life.
//
// No slave descriptor is held here: the master then reports POLLHUP whenever the host has
// closed the port, which is how a close is told apart from silence. Bytes the host never
// read are discarded at that moment, as a real device's driver drops them on close.
class PtyDevice {
public:
    PtyDevice() = default;
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    Status open();
    void close();
    const std::string& path() const { return _path; }

    // Symlink to the device at link_path; parents are created, an old symlink replaced.
    Status place_link(const std::string& link_path);
    void remove_link();

    enum class Wait { idle, data, host_closed, error };
    // Waits up to timeout_ms for the host, appends whatever it sent to input.
    Wait wait(int timeout_ms, std::string& input);

    enum class Write { done, host_closed, stopped, error };
    // Writes bytes, paced so that they take at least duration seconds (0: at once), while
    // still collecting host input. stop is polled between chunks.
    Write write(const std::string& bytes, double duration, std::string& input,
                const std::function<bool()>& stop);

    // Writes `chunk` over and over, as a device stuck in its send loop does, until the host
    // sends anything beyond the `pending` bytes of input it had sent before, closes the port,
    // or stop holds. Only the pseudo-terminal's buffer is ever waiting, however long it goes.
    Write flood(const std::string& chunk, std::string& input, std::size_t pending,
                const std::function<bool()>& stop);

    // Drops whatever the host has not read yet and anything it sent that was not taken.
    // Called once the host has closed the port.
    void discard();

private:
    bool read_available(std::string& input);

    int _master = -1;
    std::string _path;
    std::string _link;
};
