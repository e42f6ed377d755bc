#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace xianyue::service {

// A one-sheet .xlsx workbook built in memory: a bold, frozen header row, then rows of text,
// numbers and money ("#,##0.00"). Texts are always written as strings, never as formulas.
// Written with QuaZip, the zip library the desktop side reads workbooks with, so the service
// and the client can share one process (tests do) without two zip libraries clashing.
class XlsxSheetWriter {
public:
    struct Column {
        QString title;
        double width = 12;
    };

    XlsxSheetWriter(const QString& sheetName, const QList<Column>& columns);

    void beginRow();
    void addText(const QString& text);  // an empty text leaves the cell empty
    void addNumber(double value);
    void addMoney(double yuan);

    // The finished workbook. Throws std::runtime_error when it cannot be written.
    QByteArray finish() const;

private:
    void addCell(const QString& xml);

    QString sheetName_;
    QList<Column> columns_;
    QString rowsXml_;
    int row_ = 1;
    int column_ = 0;
};

}  // namespace xianyue::service
