#pragma once

// The enterprise's receipt print settings: how the order payment receipt is laid out on the
// 58 mm YiDa YD583 and what the printer command receives. Whatever the service stores, the record
// is read through normalizeReceiptSettings, so every member is valid and the field list always
// holds the sixteen receipt fields.

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

namespace xianyue::enterprise {

// The position marks a divider may take besides a field id.
inline constexpr QStringView kHeaderMark = u"__header__";
inline constexpr QStringView kFooterMark = u"__footer__";
inline constexpr int kMaxDividers = 8;

struct ReceiptField {
    QString id;
    QString label;
    QString parameter;
    QString prefix;
    QString suffix;
    QString align = QStringLiteral("right");  // "left" or "right"
    bool bold = false;
    int sort = 0;
    bool visible = true;

    friend bool operator==(const ReceiptField&, const ReceiptField&) = default;
};

struct ReceiptDivider {
    QString id;
    QString afterFieldId = kFooterMark.toString();
    QString style = QStringLiteral("dashed");  // "dashed", "solid" or "double"
    bool visible = true;

    friend bool operator==(const ReceiptDivider&, const ReceiptDivider&) = default;
};

struct ReceiptSettings {
    int lineWidth = 32;
    QString fontMode = QStringLiteral("normal");
    int lineSpacing = 30;
    int leftMargin = 0;
    int feedLines = 4;
    int copies = 1;
    bool cutPaper = false;
    QString title = QStringLiteral("订单收款小票");
    QString titleAlign = QStringLiteral("center");
    bool titleBold = true;
    QString footer = QStringLiteral("请妥善保管本小票");
    bool showDivider = true;
    bool amountBold = true;
    // The sixteen show flags by field id, as stored.
    QHash<QString, bool> showFlags;
    QList<ReceiptField> fields;
    QList<ReceiptDivider> dividers;

    // The stored show flag of a field (true when unknown).
    bool shows(const QString& fieldId) const { return showFlags.value(fieldId, true); }

    friend bool operator==(const ReceiptSettings&, const ReceiptSettings&) = default;
};

// The sixteen receipt parameters (also the field ids), in the editor's order.
const QStringList& receiptParameters();
bool isReceiptParameter(const QString& id);
// "企业名称" for `enterprise_name`, ...; empty for an unknown id.
QString parameterLabel(const QString& id);
// "show_enterprise_name" for `enterprise_name`, "show_sales" for `sales_name`, ...
QString showFlagName(const QString& fieldId);

// The default fields in their default order, and the three default dividers.
QList<ReceiptField> defaultReceiptFields();
QList<ReceiptDivider> defaultReceiptDividers(bool visible);
ReceiptSettings defaultReceiptSettings();

// Reads a stored record (an object, or a JSON text of one; anything else gives the defaults).
ReceiptSettings normalizeReceiptSettings(const QJsonValue& stored);
// Orders fields by sort, equal sorts by id.
void sortReceiptFields(QList<ReceiptField>& fields);

// The record as it is saved. Each show flag follows its field's visibility, so the order detail's
// receipt card and the printed receipt agree; an empty divider list saves the default dividers.
QJsonObject receiptSettingsToJson(const ReceiptSettings& settings);

// The six members the printer command takes.
QJsonObject receiptPrinterConfig(const ReceiptSettings& settings);

}  // namespace xianyue::enterprise
