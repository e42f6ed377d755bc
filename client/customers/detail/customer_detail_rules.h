#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace xianyue::customers {

struct CustomerRecord;

// The body of PUT customers/{id} (or customer-pool/{id}) for the record as the edit form shows
// it: identity numbers included, the level as `category_id` (only a service UUID), a cleared
// birthday as null. Owner and store are not part of it: they change through their own actions.
QJsonObject customerUpdateBody(const CustomerRecord& record);
// customer-pool/{id} for a customer in the pool, else customers/{id}.
QString customerUpdatePath(const CustomerRecord& record);

// "保存详情": the missing required field's message, else empty.
QString editFormProblem(const QString& name, const QString& phone);

struct CustomField {
    QString name;
    QString value;
    bool operator==(const CustomField&) const = default;
};

// The custom fields of a record (its own `extra_fields` and `field_values`, and those kept in
// `custom_fields`), without the names the detail shows elsewhere; later duplicates of a name
// dropped.
QList<CustomField> collectCustomFields(const QJsonObject& record);
QJsonArray customFieldsJson(const QList<CustomField>& fields);

// Full years at `today` from a "YYYY-MM-DD" birthday, with " 岁"; "-" otherwise.
QString ageText(const QString& birthday, QDate today);

// "YYYY-MM-DD HH:mm:ss" (seconds "00" when missing), "-" when empty.
QString detailDateTimeText(const QString& value);

QString orderStatusLabel(const QString& status);
QString ledgerTypeLabel(const QString& type);
QString benefitTypeLabel(const QString& type);
QString issueMethodLabel(const QString& method);
QString genderLabel(const QString& gender);
QString customerTypeLabel(const QString& type);
// Chinese yuan without decimals: "¥75,000".
QString wholeYuan(double yuan);

// A balance adjustment as the form holds it; the key is made when the form opens and kept across
// its retries, so a resent request adjusts once.
struct BalanceAdjustment {
    QString customerId;
    QString direction;  // increase or decrease
    QString amount;
    QString reason;
    QString clientRequestId;
};
QString balanceAdjustmentProblem(const BalanceAdjustment& adjustment);
QJsonObject balanceAdjustmentBody(const BalanceAdjustment& adjustment);
QString newBalanceRequestId();

}  // namespace xianyue::customers
