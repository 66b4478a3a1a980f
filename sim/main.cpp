// velmora-sim: the QCM instrument on a pseudo-terminal, for tests and demos without hardware.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "instrument.h"
#include "options.h"
#include "pty.h"
#include "truthLog.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void on_signal(int) {
    g_stop = 1;
}

void install_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: poll returns at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void say(const std::string& text) {
    std::printf("velmora-sim: %s\n", text.c_str());
    std::fflush(stdout);
}

void describe(const sim::Instrument& instrument) {
    for (const auto& o : instrument.crystal().overtones({}, 25.0)) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "overtone %d at %.1f Hz, bandwidth %.1f Hz", o.number,
                      o.frequency, o.width);
        say(buf);
    }
}

} // namespace

int main(int argc, char** argv) {
    const Result<sim::ParsedOptions> parsed = sim::parse_options(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "velmora-sim: %s\n%s", parsed.error().c_str(), sim::usage().c_str());
        return 2;
    }
    if (parsed->help) {
        std::fputs(sim::usage().c_str(), stdout);
        return 0;
    }
    const sim::Options& options = parsed->options;
    install_signals();

    sim::TruthLog truth;
    if (!options.truth_file.empty()) {
        if (const Status opened = truth.open(options.truth_file); !opened) {
            std::fprintf(stderr, "velmora-sim: %s\n", opened.error().c_str());
            return 1;
        }
    }

    PtyDevice device;
    if (const Status opened = device.open(); !opened) {
        std::fprintf(stderr, "velmora-sim: %s\n", opened.error().c_str());
        return 1;
    }
    // The link goes first so that whoever waits for the device line finds the link too.
    if (!options.link.empty()) {
        if (const Status linked = device.place_link(options.link); !linked) {
            std::fprintf(stderr, "velmora-sim: %s\n", linked.error().c_str());
            return 1;
        }
    }
    say(device.path());
    if (!options.link.empty())
        say("link " + options.link);

    sim::Instrument instrument(options);
    const std::string flood_chunk = sim::flood_chunk();
    if (options.verbose)
        describe(instrument);

    const auto stop_requested = [] { return g_stop != 0; };
    std::string input;
    bool host_closed = false;
    // Once per close: what the host left unread must not greet its next open.
    const auto host_gone = [&] {
        if (host_closed)
            return;
        host_closed = true;
        device.discard();
        if (options.verbose)
            say("port closed by host");
    };
    while (!g_stop) {
        const auto event = device.wait(50, input);
        if (event == PtyDevice::Wait::error) {
            std::fprintf(stderr, "velmora-sim: pseudo-terminal failed\n");
            return 1;
        }
        if (event == PtyDevice::Wait::data && host_closed) {
            host_closed = false;
            if (options.verbose)
                say("port opened");
        }
        // Commands the host wrote just before closing are carried out all the same, as a
        // real board would; only their answers are lost.
        for (auto lf = input.find('\n'); lf != std::string::npos && !g_stop;
             lf = input.find('\n')) {
            const std::string line = input.substr(0, lf);
            input.erase(0, lf + 1);
            if (options.verbose)
                say("< " + line);
            const sim::Reply reply = instrument.handle(line);
            if (reply.truth && truth.is_open()) {
                const double unix_time = std::chrono::duration<double>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count();
                if (const Status logged =
                        truth.append(reply.truth->time, unix_time, reply.truth->overtone);
                    !logged)
                    std::fprintf(stderr, "velmora-sim: %s\n", logged.error().c_str());
            }
            if (options.verbose && !reply.summary.empty())
                say("> " + reply.summary);
            // After a close seen mid-reply, later answers would only wait for the next opener.
            if (!reply.bytes.empty() && !host_closed) {
                const double duration = reply.data_lines * options.point_time_us * 1e-6;
                auto result = device.write(reply.bytes, duration, input, stop_requested);
                if (result == PtyDevice::Write::done && reply.flood)
                    result = device.flood(flood_chunk, input, input.size(), stop_requested);
                if (result == PtyDevice::Write::host_closed) {
                    if (options.verbose)
                        say("reply cut short");
                    host_gone();
                }
                if (result == PtyDevice::Write::error) {
                    std::fprintf(stderr, "velmora-sim: write to the pseudo-terminal failed\n");
                    return 1;
                }
            }
            if (reply.disconnect) {
                // Give the host time to take the tail of the last reply (at most the
                // pseudo-terminal's buffer) before the device vanishes.
                usleep(300 * 1000);
                device.remove_link();
                device.close();
                say("disconnected");
                return 0;
            }
        }
        if (event == PtyDevice::Wait::host_closed) {
            input.clear(); // a command cut off by the close
            host_gone();
            usleep(20 * 1000);
        } else if (event == PtyDevice::Wait::idle && host_closed) {
            host_closed = false;
            if (options.verbose)
                say("port opened");
        }
    }
    say("stopped");
    return 0;
}
