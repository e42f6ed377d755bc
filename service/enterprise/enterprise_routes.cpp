/*
 * Keeps one enterprise profile as a JSON body in a single-row table and serves it over GET and
 * PUT. getInfo returns the stored row, or a built-in demo record while no row exists yet. putInfo
 * starts from that same stored-or-demo record, lays the request's text fields and print settings
 * over it, checks the name, email and logo, and writes the result back as row 1. The table is
 * created at registration and again before each read and write, so an empty database still
 * answers.
 */
#include "service/enterprise/enterprise_routes.h"

#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/database.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// A logo arrives as a data address; a larger one is refused rather than stored.
constexpr qsizetype kMaxLogoChars = 4 * 1024 * 1024;
// Only these keys are taken from a PUT body as strings; any other key in the body is ignored,
// apart from receipt_print_settings, which is handled on its own.
const QStringList kTextFields = {u"name"_s,          u"short_name"_s, u"contact_phone"_s,
                                 u"contact_email"_s, u"address"_s,    u"description"_s,
                                 u"logo"_s};

// CHECK (id = 1) keeps the table to at most one row, and IF NOT EXISTS makes the repeated calls
// from every handler harmless.
void ensureTable(const Database& db) {
    db.run(
        u"CREATE TABLE IF NOT EXISTS enterprise_info (id INTEGER PRIMARY KEY CHECK (id = 1), "
        u"body TEXT NOT NULL)"_s);
}

// Returned whenever no row is stored, so a GET before the first PUT shows this record and the
// first PUT merges onto it.
QJsonObject demoEnterprise() {
    return QJsonObject{
        {u"enterprise_id"_s, u"ent-demo-0001"_s},
        {u"name"_s, u"弦岳示范国际旅行社有限公司"_s},
        {u"short_name"_s, u"弦岳旅行"_s},
        {u"contact_phone"_s, u"0571-88886666"_s},
        {u"contact_email"_s, u"service@xianyue.example"_s},
        {u"address"_s, u"杭州市西湖区文三路 398 号"_s},
        {u"description"_s, u"专注华东及云南线路的综合旅行服务商。"_s},
        {u"logo"_s, QString()},
        {u"receipt_print_settings"_s, QJsonObject()},
    };
}

QJsonObject storedEnterprise(const Database& db) {
    QSqlQuery row = db.run(u"SELECT body FROM enterprise_info WHERE id = 1"_s);
    if (row.next()) {
        // A body that does not parse as a JSON object yields an empty object, which a later PUT
        // must then supply a name for.
        return QJsonDocument::fromJson(row.value(0).toString().toUtf8()).object();
    }
    return demoEnterprise();
}

ApiResponse getInfo(ServiceContext& ctx, const ApiRequest&) {
    ensureTable(ctx.database());
    return ApiResponse::ok(storedEnterprise(ctx.database()));
}

// Merge rule per text field: absent or null keeps the stored value, a string replaces it after
// trimming ("  A  " becomes "A"), and any other JSON type rejects the whole request.
ApiResponse putInfo(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    QJsonObject record = storedEnterprise(ctx.database());
    for (const QString& key : kTextFields) {
        const QJsonValue value = body.value(key);
        if (!value.isUndefined() && !value.isNull() && !value.isString()) {
            throw ApiError::invalid(u"企业资料格式不正确"_s);
        }
        if (value.isString()) {
            record.insert(key, value.toString().trimmed());
        }
    }
    // Checked after the merge, so a PUT that omits the name passes when one is stored, while
    // sending "" or spaces clears it and fails.
    if (record.value(u"name"_s).toString().isEmpty()) {
        throw ApiError::invalid(u"请输入企业名称"_s);
    }
    static const QRegularExpression email(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"_s);
    const QString mail = record.value(u"contact_email"_s).toString();
    if (!mail.isEmpty() && !email.match(mail).hasMatch()) {
        throw ApiError::invalid(u"请输入正确的邮箱地址"_s);
    }
    const QString logo = record.value(u"logo"_s).toString();
    if (logo.size() > kMaxLogoChars) {
        throw ApiError::payloadTooLarge(u"图片大小不能超过 2MB"_s);
    }
    if (!logo.isEmpty() && !logo.startsWith(u"data:image/png;base64,"_s) &&
        !logo.startsWith(u"data:image/jpeg;base64,"_s) &&
        !logo.startsWith(u"data:image/webp;base64,"_s) && !logo.startsWith(u"http"_s)) {
        throw ApiError::invalid(u"只能上传图片文件"_s);
    }
    // Print settings are replaced as a whole, and only when an object is sent; any other value is
    // ignored.
    const QJsonValue settings = body.value(u"receipt_print_settings"_s);
    if (settings.isObject()) {
        record.insert(u"receipt_print_settings"_s, settings);
    }
    record.insert(u"updated_at"_s, nowText());
    ensureTable(ctx.database());
    // OR REPLACE on the fixed id 1 overwrites the single row instead of failing on the primary
    // key.
    ctx.database().run(u"INSERT OR REPLACE INTO enterprise_info (id, body) VALUES (1, ?)"_s,
                       {QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact))});
    return ApiResponse::ok(record);
}

}  // namespace

void registerEnterpriseRoutes(ServiceContext& ctx) {
    ensureTable(ctx.database());
    Router& router = ctx.router();
    // Every signed-in user reads it: receipts print the enterprise's name, phone and address.
    router.add(HttpMethod::Get, u"enterprises/info"_s, bindEndpoint(ctx, getInfo),
               {.access = Access::SignedIn});
    router.add(HttpMethod::Put, u"enterprises/info"_s, bindEndpoint(ctx, putInfo),
               {.access = Access::SignedIn, .anyPermission = {u"settings.update"_s}});
}

}  // namespace xianyue::service
