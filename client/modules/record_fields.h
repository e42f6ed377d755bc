#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// How a record's values are found and written in tables, filters and exports of the generic
// module page.
namespace xianyue::modules {

struct RecordField {
    QString key;
    QString label;
    QStringList aliases;  // further record keys tried in order when `key` has no value
    QString fallback;     // shown instead of "-" when no key has a value
};

// The module's own field definitions, else the definitions every other module shares.
const QList<RecordField>& recordFields(QStringView moduleKey);

// The value under `key`, else under each alias in turn; an undefined value when all are empty.
QJsonValue recordFieldValue(const QJsonObject& record, const RecordField& field);

// True for a missing, null or blank text value and for an empty list; 0 and false are values.
bool isEmptyCellValue(const QJsonValue& value);

// A value as a cell shows it: a number under a key containing "days" followed by "天"; a number
// under a key containing amount, price, salary or payable (any case) as "¥" with zh-CN grouping;
// a list joined with "、"; anything else as its text.
QString formatCellValue(QStringView key, const QJsonValue& value);

// The display text of one cell. `rowNumber` is the row's 1-based position over all pages and is
// what the "row_no" column shows; a cell without a value shows "-".
QString cellDisplayText(const QList<RecordField>& fields, const QJsonObject& record,
                        QStringView columnKey, qsizetype rowNumber);

// The same, with the field definitions of the module.
QString cellDisplayText(QStringView moduleKey, const QJsonObject& record, QStringView columnKey,
                        qsizetype rowNumber);

}  // namespace xianyue::modules
