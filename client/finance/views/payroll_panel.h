#pragma once

#include "client/finance/payroll.h"

#include "client/modules/dialogs/action_dialog_payload.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QWidget>

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class ListPageFrame;
struct SelectOption;
}  // namespace xianyue::ui

namespace xianyue::finance {

class FinanceStore;

// The salaries page: one salary record per employee and month, with filters, the page's net pay
// figures, create and edit forms, payment confirmation, deletion and export.
class PayrollManagementPanel : public QWidget {
    Q_OBJECT

public:
    explicit PayrollManagementPanel(core::WindowContext& context, QWidget* parent = nullptr);

    ui::ListPageFrame* frame() const { return m_frame; }
    const QList<SalaryRecord>& records() const { return m_records; }
    QCoro::Task<void> exportSalaries();
    QCoro::Task<void> pay(SalaryRecord record);
    QCoro::Task<void> remove(SalaryRecord record);
    void openForm(std::optional<SalaryRecord> record);

private:
    void buildFilters();
    void reload();
    QCoro::Task<void> loadOptions();
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    void showRecords();
    void onRowAction(const QString& key, int row);
    void openDetail(const SalaryRecord& record);
    // Saves the salary form's values, from its window or from the page.
    QCoro::Task<modules::ActionResult> saveSalary(modules::ActionDialogPayload dialog,
                                                  QJsonObject values);
    enum class SalaryDecision { Pay, Delete };
    QCoro::Task<void> decide(SalaryRecord record, SalaryDecision decision);
    bool userMay(const QString& code) const;
    QList<std::pair<QString, QString>> filterQuery(bool paging) const;

    core::WindowContext& m_context;
    FinanceStore& m_store;
    ui::ListPageFrame* m_frame = nullptr;
    QList<std::pair<QString, QString>> m_employees;
    QList<std::pair<QString, QString>> m_departments;
    QList<SalaryRecord> m_records;
    qint64 m_total = 0;
    quint64 m_loads = 0;
};

}  // namespace xianyue::finance
