#pragma once

#include "client/finance/finance_rows.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class FormBuilder;
}

namespace xianyue::finance {

class FinanceGateway;

// Corrects the order snapshot behind a reconciliation row: loads the order, edits its sales
// fields with a reason, and sends only what changed. The main window's order list and ledger
// follow the correction.
class FinanceOrderCorrectionDialog : public QWidget {
    Q_OBJECT

public:
    FinanceOrderCorrectionDialog(core::WindowContext& context, FinanceRow row,
                                 QWidget* parent = nullptr);
    ~FinanceOrderCorrectionDialog() override;

    ui::FormBuilder* form() const { return m_form; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString stateText() const;
    bool isLoaded() const { return !m_snapshot.isEmpty(); }

    QCoro::Task<void> load();
    QCoro::Task<void> save();

Q_SIGNALS:
    void loaded();
    void completed();
    void cancelled();

private:
    void buildForm();
    void updateCounters();

    core::WindowContext& m_context;
    std::unique_ptr<FinanceGateway> m_gateway;
    FinanceRow m_row;
    QString m_orderId;
    QJsonObject m_snapshot;
    double m_paidAmount = 0;
    bool m_saving = false;
    QLabel* m_state = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_description = nullptr;
    ui::FormBuilder* m_form = nullptr;
    QLabel* m_remarkCounter = nullptr;
    QLabel* m_reasonCounter = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace xianyue::finance
