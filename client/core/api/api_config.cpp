/*
 * Turns the build's address settings into an ApiConfig and decides which addresses the client may
 * talk to. fromBuild takes the environment override or the compiled default and hands it to
 * fromSettings, which trims, strips trailing slashes and picks the site base in order: an http(s)
 * site setting, else the API base's origin, else the built-in address. isAllowedServiceAddress and
 * apiBaseRefusal share one rule, HTTPS anywhere or plain HTTP only to a loopback host, so the
 * refusal text always agrees with the check.
 */
#include "client/core/api/api_config.h"

#include <QHostAddress>
#include <QUrl>

using namespace Qt::StringLiterals;

#ifndef XIANYUE_DEFAULT_API_BASE
#define XIANYUE_DEFAULT_API_BASE "http://127.0.0.1:18080/api"
#endif
#ifndef XIANYUE_DEFAULT_SITE_BASE
#define XIANYUE_DEFAULT_SITE_BASE ""
#endif
// Used only when neither the site setting nor the API base gives an absolute address.
#ifndef XIANYUE_BUILTIN_SITE_BASE
#define XIANYUE_BUILTIN_SITE_BASE "http://localhost"
#endif

namespace xianyue::core {

namespace {

bool isHttpAddress(const QString& text) {
    return text.startsWith(u"http://", Qt::CaseInsensitive) ||
           text.startsWith(u"https://", Qt::CaseInsensitive);
}

QString originOf(const QString& address) {
    const QUrl url(address);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return {};
    }
    return url
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded);
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) {
        return true;
    }
    // QHostAddress parses only literal addresses, so any other host name is null here; "localhost"
    // is therefore the only name accepted as loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

QString withoutTrailingSlashes(QString text) {
    while (text.endsWith(u'/')) {
        text.chop(1);
    }
    return text;
}

ApiConfig ApiConfig::fromSettings(const QString& apiBase, const QString& siteBase) {
    ApiConfig config;
    config.apiBase = withoutTrailingSlashes(apiBase.trimmed());
    const QString site = withoutTrailingSlashes(siteBase.trimmed());
    // The check runs after trimming and slash removal, so a site setting without a scheme, such as
    // "example.org", is replaced by the API origin.
    if (isHttpAddress(site)) {
        config.siteBase = site;
    } else if (const QString origin = originOf(config.apiBase); !origin.isEmpty()) {
        config.siteBase = origin;
    } else {
        config.siteBase = QString::fromUtf8(XIANYUE_BUILTIN_SITE_BASE);
    }
    return config;
}

ApiConfig ApiConfig::fromBuild() {
    QString apiBase = qEnvironmentVariable("XIANYUE_API_BASE").trimmed();
    if (apiBase.isEmpty()) {
        apiBase = QString::fromUtf8(XIANYUE_DEFAULT_API_BASE);
    }
    return fromSettings(apiBase, QString::fromUtf8(XIANYUE_DEFAULT_SITE_BASE));
}

bool isAllowedServiceAddress(const QString& address) {
    // In StrictMode QUrl refuses text it would otherwise repair, so a malformed address fails here
    // instead of being fixed up and allowed.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == u"https" || (scheme == u"http" && isLoopbackHost(url.host()));
}

QString apiBaseRefusal(const QString& apiBase) {
    const QUrl url(apiBase.trimmed(), QUrl::StrictMode);
    // Never echo credentials someone put into the address.
    const QString shown = url.isValid() ? url.toDisplayString(QUrl::RemoveUserInfo) : apiBase;
    // Validity is tested before the scheme rule so a malformed address gets its own text rather
    // than the HTTPS one.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return u"API 基础地址无效，必须是完整的 HTTPS 地址：%1"_s.arg(shown);
    }
    if (isAllowedServiceAddress(apiBase)) {
        return {};
    }
    return u"API 基础地址必须使用 HTTPS（仅本机回环地址可使用 HTTP）：%1"_s.arg(shown);
}

}  // namespace xianyue::core
