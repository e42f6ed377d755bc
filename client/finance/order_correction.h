#pragma once

// The order correction of the reconciliation page: the snapshot the form starts from, and the
// checks that turn the edited form into the fields to send.

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace xianyue::finance {

enum class CorrectionInput { Text, Date, Amount, LongText };

struct CorrectionField {
    QString key;
    QString label;
    CorrectionInput input = CorrectionInput::Text;
    bool required = false;
    int maxLength = 0;  // 0: no limit
};

// The form's fields in their order, without the reason.
const QList<CorrectionField>& correctionFields();
inline constexpr int kCorrectionReasonMaxLength = 200;

// The loaded order as the form starts from it: texts trimmed, dates cut to 10 characters,
// amounts as numbers.
QJsonObject correctionSnapshot(const QJsonObject& order);

struct CorrectionOutcome {
    std::optional<QString> refusal;  // the first failing check's warning
    QJsonObject update;              // the changed fields and `correction_reason`
};

// Checks in the form's order; on success `update` holds only the fields that differ from the
// snapshot (texts compared after trimming) plus the reason. `values` holds texts for text and
// date fields and numbers for amounts; `paidAmount` is the order's confirmed receipts.
CorrectionOutcome checkOrderCorrection(const QJsonObject& snapshot, const QVariantMap& values,
                                       const QString& reason, double paidAmount);

}  // namespace xianyue::finance
