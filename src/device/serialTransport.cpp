/*
 * Backs the link's clock and report interfaces with the system's steady clock, thread sleeps, the
 * process console and the logger.
 */
#include "device/serialTransport.h"

#include "common/logger.h"

#include <chrono>
#include <thread>

// The clock's starting point is arbitrary, so only differences between readings mean anything.
double SteadyClock::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleep(double seconds) {
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void ConsoleLinkReport::console(const std::string& text) {
    ::console(text);
}

void ConsoleLinkReport::log(const std::string& text) {
    Logger::i("", text);
}
