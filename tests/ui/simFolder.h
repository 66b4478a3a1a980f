#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/constants.h"
#include "base/result.h"
#include "boxDriver.h"
#include "common/fileManager.h"
#include "simHarness.h"

// Runs the event loop until `condition` holds; false once `ms` have passed without it.
inline bool wait_until(const std::function<bool()>& condition, int ms = 120000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// velmora-sim on a pty of its own, with the test working in the simulator's folder and the
// port list pointed at that pty: where every window test against the instrument begins. The
// working directory and the port list are put back when it goes (after the window).
class SimFolder {
public:
    SimFolder() = default;
    SimFolder(const SimFolder&) = delete;
    SimFolder& operator=(const SimFolder&) = delete;
    ~SimFolder() {
        if (!_previous.isEmpty())
            QDir::setCurrent(_previous);
    }

    // Starts the simulator with `args` and enters its folder; `make_folders`: the instrument's
    // and the measurements' folders are made as the window expects them.
    Status enter(const std::vector<std::string>& args = {"--crystal", "5"},
                 bool make_folders = true) {
        if (const Status started = sim.start(args, sim_harness::with_link()); !started)
            return started;
        _previous = QDir::currentPath();
        if (!QDir::setCurrent(QString::fromStdString(sim.work_dir())))
            return Status::failure("cannot enter " + sim.work_dir());
        _glob.emplace("VELMORA_PORT_GLOB", QByteArray::fromStdString(sim.link_glob()));
        if (make_folders)
            for (const std::string& path :
                 {Constants::csv_calibration_export_path, Constants::paths().sweep_data_path,
                  Constants::csv_export_path})
                if (!FileManager::create_dir(path))
                    return Status::failure("cannot make " + path);
        return Status::success();
    }
    QString port() const { return QString::fromStdString(sim.link_path()); }

    sim_harness::SimProcess sim;

private:
    QString _previous;
    std::optional<ScopedEnv> _glob;
};
