#pragma once

// The printable income/expense voucher of a ledger record: the texts of every line, built from
// the full record at print time. Laying it on paper is the detail dialog's job.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace xianyue::finance {

struct VoucherLine {
    QString label;
    QString value;
};

struct VoucherSheet {
    QString heading;       // "收支凭证"
    QString numberLine;    // "凭证编号：{record_id}"
    QString amountLabel;   // "收入金额" / "支出金额"
    QString signedAmount;  // "+¥1280.00" / "-¥300.00"
    QList<VoucherLine> fields;
    QString summary;  // "摘要说明"
    QString handlerLine;
    QString auditorLine;
    QString createdLine;
    QString printedLine;
};

// "现金", "银行转账", ...; empty for an unknown method.
QString paymentMethodLabel(const QString& method);
// The label of a known method, else the text as the service wrote it.
QString paymentMethodText(const QString& method);

// A "YYYY-MM-DD" text as it is; any other time as its Shanghai day; unreadable as it is; empty
// as "-".
QString voucherDay(const QString& value);
// The same with "YYYY-MM-DD HH:mm:ss" for a time.
QString voucherMoment(const QString& value);

VoucherSheet buildVoucherSheet(const QJsonObject& record, const QDateTime& now);

enum class VoucherPaper { A4, A5 };

// Page geometry in millimetres: landscape page width, padding (top, right, bottom, left) and the
// voucher's size.
struct VoucherLayout {
    double pageWidth;
    double top, right, bottom, left;
    double width, minHeight;
};
VoucherLayout voucherLayout(VoucherPaper paper);

}  // namespace xianyue::finance
