#pragma once

#include "client/finance/finance_rows.h"
#include "client/finance/finance_voucher.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QGridLayout;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QVBoxLayout;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::finance {

class FinanceGateway;

// The detail of one finance row: hero, key figures, the document's fields and its processing
// record. For a ledger record it also fetches the full record (only the latest fetch counts) and
// prints the income/expense voucher on A4 or A5 landscape through the system print dialog.
class FinanceDetailDialog : public QWidget {
    Q_OBJECT

public:
    // `ownHeader`: show the heading and its close button (a dialog window has no other).
    FinanceDetailDialog(core::WindowContext& context, FinanceRow row, bool ownHeader,
                        QWidget* parent = nullptr);
    ~FinanceDetailDialog() override;

    void setRow(FinanceRow row);
    const FinanceRow& row() const { return m_row; }
    bool recordLoaded() const { return !m_record.isEmpty(); }
    QString recordStateText() const;
    QPushButton* printButton() const { return m_print; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* closeButton() const { return m_close; }
    QComboBox* paperSelect() const { return m_paper; }
    VoucherPaper paper() const;

    QCoro::Task<void> loadRecord();
    // Lays the voucher of the loaded record on `printer` (page size and orientation set here).
    bool printVoucherTo(QPrinter& printer);

    // Replaces the system print dialog (tests); it answers whether to print.
    using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;
    void setPrintDialogRunner(PrintDialogRunner runner) { m_runPrintDialog = std::move(runner); }

Q_SIGNALS:
    void closeRequested();
    void recordLoadFinished();

private:
    void rebuild();
    void showRecordState();
    void printVoucher();

    core::WindowContext& m_context;
    std::unique_ptr<FinanceGateway> m_gateway;
    FinanceRow m_row;
    QJsonObject m_record;
    QString m_recordError;
    bool m_loading = false;
    quint64 m_fetchCounter = 0;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QLabel* m_recordState = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_print = nullptr;
    QComboBox* m_paper = nullptr;
    PrintDialogRunner m_runPrintDialog;
};

// Paints a voucher sheet on a page of `pageWidthMm` × the painter's height, in millimetres scaled
// by `dotsPerMm`.
void paintVoucherSheet(QPainter& painter, const VoucherSheet& sheet, const VoucherLayout& layout,
                       double dotsPerMm);

}  // namespace xianyue::finance
