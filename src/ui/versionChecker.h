#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

#include "ui/versionPage.h"

class QNetworkAccessManager;

// How one software check ended.
struct SoftwareCheck {
    enum class CheckOutcome {
        offline,    // the site did not answer
        unreadable, // the version page could not be fetched or read
        update,     // the published version differs from this program's
        current,    // this program is the published version
    };
    CheckOutcome outcome = CheckOutcome::offline;
    bool auto_mode = true;      // the start-up check, as opposed to the menu's
    VersionEndpoints endpoints; // the addresses the check used
    QString published;          // update, current: the published software version
    std::string error;          // unreadable: why
};
Q_DECLARE_METATYPE(SoftwareCheck)

// The software check without a wait: a GET of the site tells whether the maker can be
// reached, a GET of the version page gives the published version, and the outcome comes
// as a signal. Several checks may be under way at once; each reports on its own, and a
// check still under way when the checker goes ends silently.
class VersionChecker : public QObject {
    Q_OBJECT
public:
    static constexpr int CONNECTIVITY_TIMEOUT_MS = 2000;
    static constexpr int PAGE_TIMEOUT_MS = 10000;
    // The version page is a small table; a larger answer is refused and its bytes let go, so a
    // server that streams cannot fill the window's memory within the time-out.
    static constexpr qint64 MAX_PAGE_BYTES = 4 * 1024 * 1024;

    explicit VersionChecker(QObject* parent = nullptr);

    // Starts a check against the endpoints the environment names now; returns at once.
    void check_software(bool autoMode);

signals:
    // The site has answered; the version page is asked for next.
    void online();
    void software_checked(const SoftwareCheck& check);

private:
    void _read_version_page(const SoftwareCheck& check);
    // A GET whose body or failure reaches `done` once, from the event loop: any network or
    // HTTP error, no answer within `timeout_ms`, or a body past MAX_PAGE_BYTES is a failure.
    using Done = std::function<void(const Result<QByteArray>&)>;
    void _get(const QUrl& url, int timeout_ms, Done done);

    QNetworkAccessManager* _manager;
};
