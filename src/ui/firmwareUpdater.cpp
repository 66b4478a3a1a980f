/*
 * Builds the uploader's path from the working directory at each call and launches it in the
 * platform's way, so the result follows a change of that directory.
 */
#include "ui/firmwareUpdater.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace firmware_updater {

QString folder() {
    const QString sep = QDir::separator();
    return QDir::toNativeSeparators(QDir::currentPath()) + sep + "Velmora" + sep +
           "firmware_update" + sep;
}

Status run(OSType os) {
    if (os == OSType::windows) {
        const QString program = folder() + "TyUploader.exe";
        // Reports only whether the request to open was accepted; the uploader then runs on its
        // own.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(program)))
            return Status::failure("cannot open " + program.toStdString());
        return Status::success();
    }
    const QString opener = os == OSType::macosx ? "open" : "xdg-open";
    QProcess process;
    // The opener's output goes straight to this program's own output channels.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(opener, {folder() + "Teensy.app"});
    if (!process.waitForStarted())
        return Status::failure(opener.toStdString() +
                               " cannot be started: " + process.errorString().toStdString());
    // -1 lifts the default time limit, so the calling thread blocks until the opener exits.
    process.waitForFinished(-1);
    return Status::success();
}

} // namespace firmware_updater
