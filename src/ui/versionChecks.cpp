/*
 * Compares the device's firmware and the program itself with the versions expected of them, and
 * tells the user the result. The firmware check does its port exchange within the call and may go
 * on to start the updater. The software check only starts the VersionChecker, whose signal later
 * brings the outcome to _show_software_check. In both, autoMode decides whether a result that
 * needs no action gets a box.
 */
#include "ui/versionChecks.h"

#include <QComboBox>

#include <utility>

#include "base/constants.h"
#include "base/printableText.h"
#include "common/architecture.h"
#include "common/logger.h"
#include "device/directCommands.h"
#include "ui/firmwareUpdater.h"
#include "ui/popUp.h"
#include "ui/versionChecker.h"
#include "ui/versionPage.h"

namespace {

const char* const FIRMWARE_TITLE = "FIRMWARE UPDATE";
const char* const PORT_WARNING =
    "Warning: Unable to open serial port. Please check device connection.";

// The address is percent-encoded and then escaped, so a quote in it cannot end the href. The link
// text goes in as it is and must already be fit for markup.
QString link_to(const QUrl& url, const QString& text) {
    return "<a href=\"" + url.toString(QUrl::FullyEncoded).toHtmlEscaped() + "\">" + text + "</a>";
}

QString update_offer() {
    return "Please update firmware version " + QString::fromStdString(Constants::FW_VERSION) +
           ". Press Yes button to continue the firmware update procedure";
}

} // namespace

// The checker is a child of this object, and this object of the window's widget, so neither needs
// deleting by hand.
VersionChecks::VersionChecks(ChecksWindow window)
    : QObject(window.widget), _window(std::move(window)), _checker(new VersionChecker(this)) {
    connect(_checker, &VersionChecker::online, this,
            [] { console("Checking your internet connection ONLINE "); });
    connect(_checker, &VersionChecker::software_checked, this,
            &VersionChecks::_show_software_check);
}

void VersionChecks::check_firmware(bool autoMode) {
    // The port is not queried during a run. A check from the menu says so in a box; the start-up
    // check returns without a word.
    if (_window.acquisition_running()) {
        if (!autoMode)
            PopUp::warning_not_blocking(
                _window.widget, "Firmware information",
                "Warning: unable to get firmware information during a measurement session");
        return;
    }

    const direct_commands::FirmwareAnswer answer = direct_commands::query_firmware(
        LinkSettings::for_port(_window.port->currentText().toStdString()));
    // The early return keeps the version from an earlier answer in _firmware_version, or leaves it
    // empty if there was none.
    if (!answer.ok) {
        console(PORT_WARNING);
        return;
    }
    _firmware_version = answer.version; // for the next run's metadata
    // An answer without a byte means the port opened but nothing came back. The start-up check
    // says so, then continues to the comparison below.
    if (autoMode && answer.bytes == 0) {
        PopUp::warning_exec(_window.widget, FIRMWARE_TITLE,
                            "Unable to check the firmware version. Please press info in menu "
                            "bar to get firmware information");
        console("Warning: Unable to check the firmware version. Please press info in menu bar "
                "to get firmware information");
    }

    const std::string& fw = Constants::FW_VERSION;
    // A plain comparison for inequality: firmware newer than FW_VERSION also gets the offer.
    if (answer.version != fw) {
        bool start = PopUp::warning_exec(_window.widget, FIRMWARE_TITLE, update_offer());
        // Refusing once leads to a second, sterner box with the same offer. Yes in either box
        // starts the updater; only No in both leaves the firmware as it is.
        if (!start)
            start = PopUp::critical_exec(_window.widget, FIRMWARE_TITLE,
                                         "Failure to update the firmware may result in a "
                                         "software crash or malfunction.\n\r" +
                                             update_offer());
        if (start)
            _run_firmware_updater();
        return;
    }

    // Reached only when the versions are equal, so fw stands for the device's answer as well.
    console("Firmware Version " + fw);
    if (!autoMode) {
        const VersionEndpoints endpoints = VersionEndpoints::from_environment();
        PopUp::info_not_blocking_rtf(_window.widget, "Firmware Information",
                                     "Firmware Version " + QString::fromStdString(fw) + "<br>" +
                                         "Velmora installed the most recent firmware. " + "<br>" +
                                         "For more info please visit " + "<br>" +
                                         link_to(endpoints.info_page, "Velmora Firmware webpage"));
    }
}

// A failed start is reported on the console only and leaves the caller nothing to handle.
void VersionChecks::_run_firmware_updater() {
    if (const Status st = firmware_updater::run(Architecture::get_os()); !st)
        console("Warning: Unable to start the firmware updater: " + st.error());
}

void VersionChecks::check_software(bool autoMode) {
    _checker->check_software(autoMode);
}

void VersionChecks::_show_software_check(const SoftwareCheck& check) {
    const VersionEndpoints& endpoints = check.endpoints;
    // The link comes from the addresses stored in the check, so it matches the pages that were
    // asked even if the environment has changed since.
    const QString link = link_to(endpoints.info_page, "Velmora Software webpage");
    switch (check.outcome) {
    // Being offline opens no box, even for a check from the menu.
    case SoftwareCheck::CheckOutcome::offline:
        console("Checking your internet connection OFFLINE ");
        return;
    case SoftwareCheck::CheckOutcome::unreadable:
        // The server's own words are in the error (its HTTP reason): no control bytes of
        // theirs reach the terminal.
        console(printable_text("Warning: unable to read the published software version from " +
                               endpoints.version_page.toString().toStdString() + ": " +
                               check.error));
        return;
    // The one outcome that opens a box at start-up too, because the user has something to do.
    case SoftwareCheck::CheckOutcome::update:
        console("SOFTWARE UPDATE");
        // The published text comes from the web, so it is shown as text, never as markup.
        PopUp::info_not_blocking_rtf(
            _window.widget, "UPDATE SOFTWARE",
            "Update Software new version " + check.published.toHtmlEscaped() + "<br><br>" +
                "Please visit the Velmora web page and download the latest version of the "
                "software." +
                "<br><br>" + link);
        return;
    case SoftwareCheck::CheckOutcome::current:
        console(Constants::app_title + " version " + Constants::app_version +
                " is the most recent software");
        // The start-up check stops at the console line; the box answers a user who asked from the
        // menu.
        if (!check.auto_mode)
            PopUp::info_not_blocking_rtf(_window.widget, "Software Information",
                                         "Software Version " +
                                             QString::fromStdString(Constants::app_version) +
                                             "<br>Velmora most recent software. <br>" +
                                             "<br>For more info please visit <br>" + link);
        return;
    }
}
