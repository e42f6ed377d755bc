#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class FormBuilder;
}

namespace xianyue::finance {

class FinanceGateway;

// Registers a manual income or expense record. The user's stores are read when the form opens;
// a user with several stores chooses the store of the record. The idempotency key is made when
// the form opens and kept across retries; one submission runs at a time.
class FinanceRecordCreateForm : public QWidget {
    Q_OBJECT

public:
    explicit FinanceRecordCreateForm(core::WindowContext& context, QWidget* parent = nullptr);
    ~FinanceRecordCreateForm() override;

    ui::FormBuilder* form() const { return m_form; }
    QPushButton* submitButton() const { return m_submit; }
    QString idempotencyKey() const { return m_idempotencyKey; }
    QCoro::Task<void> submit();
    QCoro::Task<void> loadStores();

Q_SIGNALS:
    void completed();
    void cancelled();

private:
    void buildFields();

    core::WindowContext& m_context;
    std::unique_ptr<FinanceGateway> m_gateway;
    QString m_idempotencyKey;
    QList<QPair<QString, QString>> m_stores;
    ui::FormBuilder* m_form = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_submitting = false;
};

}  // namespace xianyue::finance
