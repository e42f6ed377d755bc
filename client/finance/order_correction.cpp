/*
 * Checks a finance correction of an order and reduces it to the fields that actually changed.
 * correctionFields lists the editable order fields in a fixed order. correctionSnapshot turns the
 * order as loaded into those same keys. checkOrderCorrection compares the form's values with that
 * snapshot and returns either a refusal message or an update object carrying the reason. The
 * snapshot must come from the unedited order, since every difference from it goes into the update.
 */
#include "client/finance/order_correction.h"

#include "client/core/common/json_read.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::finance {
namespace {

bool isDayText(const QString& text) {
    static const QRegularExpression pattern(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    return pattern.match(text).hasMatch();
}

// Non-negative, finite and with at most two decimals.
bool isCentAmount(double value) {
    // Allows float noise up to a millionth of a cent: 0.1 * 100 is 10.000000000000002 and passes,
    // while 12.345 leaves a half-cent remainder and fails.
    return std::isfinite(value) && value >= 0 &&
           std::abs(value * 100 - std::round(value * 100)) <= 0.000001;
}

// Accepts anything QVariant can convert to a double, numeric strings such as "12.5" included; a
// failed conversion gives nullopt.
std::optional<double> numberOf(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

}  // namespace

const QList<CorrectionField>& correctionFields() {
    using enum CorrectionInput;
    // List order decides which length refusal is reported first and the order in which changes are
    // compared. A maxLength of 0 means no limit, and only text fields are length-checked.
    static const QList<CorrectionField> fields = {
        {u"customer_name"_s, u"客户姓名"_s, Text, true, 100},
        {u"contact_person"_s, u"联系人"_s, Text, false, 100},
        {u"contact_phone"_s, u"联系电话"_s, Text, true, 30},
        {u"product_name"_s, u"线路名称"_s, Text, true, 200},
        {u"destination"_s, u"目的地"_s, Text, false, 200},
        {u"order_date"_s, u"下单日期"_s, Date, true, 0},
        {u"departure_date"_s, u"团期日期"_s, Date, false, 0},
        {u"return_date"_s, u"返程日期"_s, Date, false, 0},
        {u"total_amount"_s, u"订单总金额"_s, Amount, true, 0},
        {u"cost_amount"_s, u"结算成本"_s, Amount, false, 0},
        {u"deposit_amount"_s, u"定金金额"_s, Amount, false, 0},
        {u"deposit_ticket_no"_s, u"定金票号"_s, Text, false, 100},
        {u"group_fee_ticket_no"_s, u"团费票号"_s, Text, false, 100},
        {u"remark"_s, u"订单备注"_s, LongText, false, 1000},
    };
    return fields;
}

QJsonObject correctionSnapshot(const QJsonObject& order) {
    QJsonObject snapshot;
    for (const CorrectionField& field : correctionFields()) {
        const QJsonValue value = order.value(field.key);
        switch (field.input) {
            case CorrectionInput::Amount:
                // A missing or non-numeric amount becomes 0.
                snapshot.insert(field.key, core::json::toNumber(value).value_or(0));
                break;
            case CorrectionInput::Date:
                snapshot.insert(field.key,
                                core::json::toText(value).value_or(QString()).trimmed().left(10));
                break;
            default:
                snapshot.insert(field.key, core::json::toText(value).value_or(QString()).trimmed());
                break;
        }
    }
    return snapshot;
}

CorrectionOutcome checkOrderCorrection(const QJsonObject& snapshot, const QVariantMap& values,
                                       const QString& reason, double paidAmount) {
    CorrectionOutcome outcome;
    // Each refusal returns the outcome with only the message set and an empty update.
    const auto refuse = [&outcome](const QString& message) {
        outcome.refusal = message;
        return outcome;
    };
    const QString trimmedReason = reason.trimmed();
    if (trimmedReason.isEmpty())
        return refuse(u"请填写订单修正原因"_s);
    // Length counts QString units, as do the field limits below.
    if (trimmedReason.size() > kCorrectionReasonMaxLength)
        return refuse(u"修正原因不能超过 200 字"_s);
    // A key absent from values reads as empty text.
    const auto text = [&values](const QString& key) {
        return values.value(key).toString().trimmed();
    };
    if (text(u"customer_name"_s).isEmpty() || text(u"contact_phone"_s).isEmpty() ||
        text(u"product_name"_s).isEmpty())
        return refuse(u"客户姓名、联系电话和线路名称不能为空"_s);
    for (const CorrectionField& field : correctionFields()) {
        if ((field.input == CorrectionInput::Text || field.input == CorrectionInput::LongText) &&
            field.maxLength > 0 && text(field.key).size() > field.maxLength)
            return refuse(u"%1不能超过 %2 字"_s.arg(field.label).arg(field.maxLength));
    }
    if (!isDayText(text(u"order_date"_s)))
        return refuse(u"请选择下单日期"_s);
    if (const QString day = text(u"departure_date"_s); !day.isEmpty() && !isDayText(day))
        return refuse(u"团期日期格式无效"_s);
    if (const QString day = text(u"return_date"_s); !day.isEmpty() && !isDayText(day))
        return refuse(u"返程日期格式无效"_s);
    double amounts[3] = {0, 0, 0};
    const QString amountKeys[3] = {u"total_amount"_s, u"cost_amount"_s, u"deposit_amount"_s};
    for (int i = 0; i < 3; ++i) {
        const QVariant raw = values.value(amountKeys[i]);
        // Null or blank amounts count as 0, so an empty optional amount passes while an empty
        // total fails the greater-than-zero check below.
        const std::optional<double> number = raw.isNull() || raw.toString().trimmed().isEmpty()
                                                 ? std::optional<double>(0)
                                                 : numberOf(raw);
        if (!number || !isCentAmount(*number))
            return refuse(u"订单金额须为非负数，最多保留两位小数"_s);
        amounts[i] = *number;
    }
    const double total = amounts[0];
    if (!(total > 0))
        return refuse(u"订单总金额须大于 0"_s);
    // Compared in cents so that 0.1 + 0.2 style sums do not refuse an equal total.
    if (std::llround(total * 100) < std::llround(paidAmount * 100))
        return refuse(u"订单总金额不能低于已确认收款金额"_s);
    // The deposit may equal the total but not exceed it, compared in whole cents.
    if (std::llround(amounts[2] * 100) > std::llround(total * 100))
        return refuse(u"定金金额不能大于订单总金额"_s);
    for (const CorrectionField& field : correctionFields()) {
        if (field.input == CorrectionInput::Amount) {
            // Maps the field key back to its slot in amounts; any amount field other than total
            // and cost falls to the deposit slot.
            const double value = amounts[field.key == amountKeys[0]   ? 0
                                         : field.key == amountKeys[1] ? 1
                                                                      : 2];
            // An amount counts as changed only when it differs in whole cents: a snapshot of
            // 100.004 and an entered 100 both round to 10000 and count as unchanged.
            if (std::llround(value * 100) !=
                std::llround(snapshot.value(field.key).toDouble() * 100))
                outcome.update.insert(field.key, value);
        } else if (text(field.key) != snapshot.value(field.key).toString().trimmed()) {
            // Text and date fields are compared trimmed, so a field missing from values counts as
            // changed whenever the snapshot holds text, and is sent as empty.
            outcome.update.insert(field.key, text(field.key));
        }
    }
    // An edit that changes only whitespace, or nothing at all, is refused here.
    if (outcome.update.isEmpty())
        return refuse(u"请先修改需要修正的订单内容"_s);
    // The reason is added only after the empty check, so it never counts as a change itself.
    outcome.update.insert(u"correction_reason"_s, trimmedReason);
    return outcome;
}

}  // namespace xianyue::finance
