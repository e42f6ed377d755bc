#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
struct RelayCall;
}  // namespace xianyue::core

// The search over products (routes), coupon batches and gifts that pickers use in every window.
// The main window asks the service itself; a dialog window asks the main window over the relay
// "quillmere:catalog:lookup:request" / ":result", which waits at most 15 seconds.
namespace xianyue::marketing {

inline constexpr int kCatalogKeywordLimit = 200;
inline constexpr int kCatalogPageSize = 20;
inline constexpr QStringView kCatalogLookupRequestTopic = u"catalog:lookup:request";
inline constexpr QStringView kCatalogLookupResultTopic = u"catalog:lookup:result";

struct CatalogQuery {
    QString kind;  // products, coupons or gifts
    QString id;    // one record; else a keyword search
    QString keyword;
    int page = 1;

    QJsonObject toJson() const;
    // Reads a query from another window: the keyword cut to 200 characters, a page that is no
    // whole number of at least 1 as 1.
    static CatalogQuery fromJson(const QJsonObject& object);
};

struct CatalogPage {
    QList<QJsonObject> data;
    qint64 total = 0;

    QJsonObject toJson() const;
    static CatalogPage fromJson(const QJsonObject& object);
};

// The view permission each kind needs; empty for an unknown kind.
QString catalogViewPermission(const QString& kind);

inline QString catalogInvalidKindText() {
    return QStringLiteral("查询类型无效");
}
inline QString catalogForbiddenText() {
    return QStringLiteral("当前账号无权查询目录项");
}
inline QString catalogSessionChangedText() {
    return QStringLiteral("登录状态已变更，请重新查询");
}
inline QString catalogFailedText() {
    return QStringLiteral("目录项查询失败");
}
inline QString catalogTimeoutText() {
    return QStringLiteral("目录项查询超时，请重试");
}
inline QString catalogInvalidAnswerText() {
    return QStringLiteral("目录项查询响应无效");
}

// Runs a lookup from any window; throws ApiRequestError with the message to show.
QCoro::Task<CatalogPage> lookupCatalog(core::WindowContext& context, CatalogQuery query);
// The service search itself (the main window's side); throws ApiRequestError.
QCoro::Task<CatalogPage> searchCatalog(core::WindowContext& context, CatalogQuery query);

// The main window's answer to one relay request.
QCoro::Task<QJsonObject> answerCatalogLookup(core::RelayCall call);
// Adds the relay to those the application shell answers. Call once at start-up.
void registerCatalogLookupRelay();

}  // namespace xianyue::marketing
