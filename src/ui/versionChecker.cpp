/*
 * Runs a software check as two requests chained by callbacks: the site first, then the version
 * page, with software_checked emitted at the end of either path. A check's state travels in a
 * SoftwareCheck copied into each callback, and no member holds it, so overlapping checks cannot
 * mix. _get does the network work for both steps and reduces each ending to one Result.
 */
#include "ui/versionChecker.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>
#include <utility>

#include "base/constants.h"

VersionChecker::VersionChecker(QObject* parent)
    : QObject(parent), _manager(new QNetworkAccessManager(this)) {
    // Lets a SoftwareCheck travel through queued connections as well as direct ones.
    qRegisterMetaType<SoftwareCheck>();
}

// The manager is a child: when the checker goes, its connections are cut before the
// manager and the replies under way are deleted, so no outcome reaches a window that is
// being taken down.
void VersionChecker::_get(const QUrl& url, int timeout_ms, Done done) {
    using R = Result<QByteArray>;
    if (!url.isValid() || url.isRelative()) {
        // The zero timer delays the failure until the caller has returned, as a network answer
        // would be, and drops it if the checker is destroyed first.
        QTimer::singleShot(0, this, [url, done = std::move(done)] {
            done(R::failure("the address " + url.toString().toStdString() + " is not valid"));
        });
        return;
    }
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = _manager->get(request);

    // The flags are shared because the handlers outlive this call and must see the same two
    // values.
    auto timed_out = std::make_shared<bool>(false);
    auto too_large = std::make_shared<bool>(false);
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [reply, timed_out] {
        *timed_out = true;
        // abort() emits finished before it returns, so the flag has to be set first.
        reply->abort();
    });
    // The announced length counts as well as what has come: no need to take 4 MB first.
    connect(reply, &QNetworkReply::downloadProgress, this,
            [reply, too_large](qint64 received, qint64 total) {
                // An unknown total is reported as -1 and passes, leaving the received count to
                // decide. Exactly 4194304 bytes pass; one more aborts.
                if (*too_large || (received <= MAX_PAGE_BYTES && total <= MAX_PAGE_BYTES))
                    return;
                *too_large = true;
                reply->abort();
            });
    connect(reply, &QNetworkReply::finished, this,
            [reply, deadline, timed_out, too_large, url, timeout_ms, done = std::move(done)] {
                deadline->stop();
                // Deletion is deferred because this handler runs inside the reply's own signal.
                // The deadline timer is the reply's child and goes with it.
                reply->deleteLater();
                // The flags are tested before reply->error(), since an abort sets an error there
                // too and would hide the real reason.
                if (*too_large)
                    done(R::failure(url.toString().toStdString() + ": the answer is larger than " +
                                    std::to_string(MAX_PAGE_BYTES) + " bytes, refused"));
                else if (*timed_out)
                    done(R::failure("no answer from " + url.toString().toStdString() + " within " +
                                    std::to_string(timeout_ms) + " ms"));
                else if (reply->error() != QNetworkReply::NoError)
                    done(R::failure(url.toString().toStdString() + ": " +
                                    reply->errorString().toStdString()));
                else
                    done(R(reply->readAll()));
            });
    // The limit covers the whole transfer with its redirects, not just the first byte.
    deadline->start(timeout_ms);
}

void VersionChecker::check_software(bool autoMode) {
    SoftwareCheck check;
    check.auto_mode = autoMode;
    check.endpoints = VersionEndpoints::from_environment();
    _get(check.endpoints.site, CONNECTIVITY_TIMEOUT_MS,
         [this, check](const Result<QByteArray>& site) {
             // The outcome is still its default, offline, so the check is emitted unchanged. An
             // HTTP error from the site ends here too.
             if (!site) {
                 emit software_checked(check);
                 return;
             }
             emit online();
             _read_version_page(check);
         });
}

void VersionChecker::_read_version_page(const SoftwareCheck& check) {
    _get(check.endpoints.version_page, PAGE_TIMEOUT_MS,
         [this, check](const Result<QByteArray>& page) {
             SoftwareCheck outcome = check;
             // A failed fetch is turned into a failed read, so one test below handles both and
             // keeps the error text.
             const auto versions = page ? version_page::read_versions(*page)
                                        : Result<PublishedVersions>::failure(page.error());
             if (!versions) {
                 outcome.outcome = SoftwareCheck::CheckOutcome::unreadable;
                 outcome.error = versions.error();
             } else {
                 outcome.published = versions->software;
                 // The texts are compared for equality, not by order: a published "1.2" against a
                 // program's "1.2.0" counts as an update, and so does an older version.
                 outcome.outcome =
                     outcome.published == QString::fromStdString(Constants::app_version)
                         ? SoftwareCheck::CheckOutcome::current
                         : SoftwareCheck::CheckOutcome::update;
             }
             emit software_checked(outcome);
         });
}
