/*
 * Maps the enterprise information record between service JSON and EnterpriseInfo, checks e-mail
 * shape, and sends the GET and PUT requests for it through ApiClient. enterpriseInfoBody mirrors
 * readEnterpriseInfo for every field except enterpriseId, which is never sent.
 */
#include "client/enterprise/enterprise_info.h"

#include "client/core/api/api_client.h"
#include "client/core/common/json_read.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::enterprise {

namespace {

// Every value goes through json::toText, so a missing key gives "".
QString text(const QJsonObject& record, QStringView key) {
    return core::json::toText(record.value(key)).value_or(QString());
}

}  // namespace

EnterpriseInfo readEnterpriseInfo(const QJsonObject& record) {
    EnterpriseInfo info;
    info.enterpriseId = text(record, u"enterprise_id");
    // Whether the key "name" is present decides, not its content: a record with an empty name
    // never falls back to enterprise_name.
    info.name =
        record.contains(u"name"_s) ? text(record, u"name") : text(record, u"enterprise_name");
    info.shortName = text(record, u"short_name");
    info.contactPhone = text(record, u"contact_phone");
    info.contactEmail = text(record, u"contact_email");
    info.address = text(record, u"address");
    info.description = text(record, u"description");
    info.logo = text(record, u"logo");
    info.receiptSettings = normalizeReceiptSettings(record.value(u"receipt_print_settings"_s));
    return info;
}

QJsonObject enterpriseInfoBody(const EnterpriseInfo& info) {
    // Texts go out trimmed, so stray blanks typed in the form are not saved.
    return QJsonObject{
        {u"name"_s, info.name.trimmed()},
        {u"short_name"_s, info.shortName.trimmed()},
        {u"contact_phone"_s, info.contactPhone.trimmed()},
        {u"contact_email"_s, info.contactEmail.trimmed()},
        {u"address"_s, info.address.trimmed()},
        {u"description"_s, info.description.trimmed()},
        {u"logo"_s, info.logo.trimmed()},
        {u"receipt_print_settings"_s, receiptSettingsToJson(info.receiptSettings)},
    };
}

bool isPlausibleEmail(const QString& value) {
    static const QRegularExpression shape(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"_s);
    return shape.match(value).hasMatch();
}

QCoro::Task<QJsonObject> fetchEnterpriseInfo(core::ApiClient& api) {
    const QJsonValue data = co_await api.json(u"enterprises/info"_s);
    co_return core::json::toObject(data);
}

// body is taken by value so the coroutine owns it while it is suspended.
QCoro::Task<QJsonObject> saveEnterpriseInfo(core::ApiClient& api, QJsonObject body) {
    core::RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    options.body = core::jsonBody(body);
    const QJsonValue data = co_await api.json(u"enterprises/info"_s, std::move(options));
    co_return core::json::toObject(data);
}

}  // namespace xianyue::enterprise
