#pragma once

#include <QString>

#include "base/osType.h"
#include "base/result.h"

// The outside firmware uploader that the installation puts into "Velmora/firmware_update".
namespace firmware_updater {

// The working directory, "Velmora", "firmware_update", each followed by the separator.
QString folder();

// Windows: opens "TyUploader.exe" there with its default action, without waiting.
// Elsewhere: runs the opener ("open" on macOS, "xdg-open" otherwise) with the path of
// "Teensy.app" as its one argument, never through a shell, and waits until it returns.
// Fails, with the reason, when the uploader or the opener cannot be started.
Status run(OSType os);

} // namespace firmware_updater
