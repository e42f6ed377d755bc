#pragma once

// Where the client talks to. Both addresses are settings of the build; for development and tests
// the environment variable XIANYUE_API_BASE may point the client at another service.

#include <QString>

namespace xianyue::core {

struct ApiConfig {
    QString apiBase;   // absolute address of the API root, without trailing "/"
    QString siteBase;  // absolute address of the public site, without trailing "/"

    // From the given settings: trailing "/" removed; a site setting that is not an http(s)
    // address falls back to the API's origin, then to the built-in site address.
    static ApiConfig fromSettings(const QString& apiBase, const QString& siteBase);
    // The build's settings, with XIANYUE_API_BASE from the environment taking precedence.
    static ApiConfig fromBuild();
};

// Whether the client may talk to this address at all: an absolute HTTPS address, or plain HTTP
// to a loopback host (127.0.0.0/8, ::1, localhost). The API base and every media download
// follow it.
bool isAllowedServiceAddress(const QString& address);

// Why `apiBase` must not be used (in Chinese, for stderr), or empty when it is acceptable: the
// address must be absolute and HTTPS, except on a loopback host (127.0.0.0/8, ::1, localhost)
// where plain HTTP is allowed.
QString apiBaseRefusal(const QString& apiBase);

// The text without trailing "/" characters.
QString withoutTrailingSlashes(QString text);

}  // namespace xianyue::core
