#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "base/result.h"

// The maker's web endpoints used by the software check (see VersionChecker). Each has a built-in
// default that an environment variable of the same role replaces (an installation or a test points
// them elsewhere without a rebuild).
struct VersionEndpoints {
    static constexpr const char* SITE_ENV = "VELMORA_SITE_URL";
    static constexpr const char* VERSION_ENV = "VELMORA_VERSION_URL";
    static constexpr const char* INFO_ENV = "VELMORA_INFO_URL";
    static constexpr const char* SITE_DEFAULT = "https://velmora.example/";
    static constexpr const char* VERSION_DEFAULT = "https://velmora.example/versions.html";
    static constexpr const char* INFO_DEFAULT = "https://velmora.example/software";

    QUrl site;         // connectivity check
    QUrl version_page; // first table, second data row: software version, firmware version
    QUrl info_page;    // the link shown in the version boxes

    static VersionEndpoints from_environment();
};

// The two published versions of the version page.
struct PublishedVersions {
    QString software;
    QString firmware;
};

namespace version_page {

// The first two cells of the second data row (a row with <td> cells; header rows of <th>
// cells do not count) of the page's first table, whitespace-trimmed.
Result<PublishedVersions> read_versions(const QByteArray& html);

} // namespace version_page
