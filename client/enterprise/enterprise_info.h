#pragma once

// The enterprise information record (GET/PUT enterprises/info) and its requests.

#include "client/enterprise/receipt_settings.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class ApiClient;
}

namespace xianyue::enterprise {

struct EnterpriseInfo {
    QString enterpriseId;
    QString name;
    QString shortName;
    QString contactPhone;
    QString contactEmail;
    QString address;
    QString description;
    QString logo;
    ReceiptSettings receiptSettings;
};

// Every member as text ("" when missing); `name` falls back to `enterprise_name`; the receipt
// settings are normalised.
EnterpriseInfo readEnterpriseInfo(const QJsonObject& record);
// The body of PUT enterprises/info: the trimmed texts and the normalised receipt settings.
QJsonObject enterpriseInfoBody(const EnterpriseInfo& info);

// Local part, "@", domain, ".", ending; none of them empty or holding blanks or "@".
bool isPlausibleEmail(const QString& text);

// GET enterprises/info as the service sent it; throws ApiRequestError.
QCoro::Task<QJsonObject> fetchEnterpriseInfo(core::ApiClient& api);
// PUT enterprises/info; the saved record as the service sent it.
QCoro::Task<QJsonObject> saveEnterpriseInfo(core::ApiClient& api, QJsonObject body);

}  // namespace xianyue::enterprise
