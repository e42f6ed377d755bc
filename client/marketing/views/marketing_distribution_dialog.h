#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QFormLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::customers {
class CustomerRemoteMultiSelect;
}

namespace xianyue::marketing {

// `MarketingDistributionDialog`: hands a coupon batch ("coupon") or a gift ("gift") to chosen
// customers or to all customers, a number each. While 所有客户 is chosen it counts the customers
// (the total of an unfiltered customer lookup) for the expected total. "确认发放" checks in order
// and emits `submitted`; the page posts and closes it.
class MarketingDistributionDialog : public QWidget {
    Q_OBJECT

public:
    MarketingDistributionDialog(core::WindowContext& context, const QJsonObject& item, QString kind,
                                bool allowAllCustomers, QWidget* parent = nullptr);

    QString unit() const;
    QString scope() const;
    void setScope(const QString& scope);
    QStringList customerIds() const;
    void setQuantity(int quantity);
    QString estimateText() const;
    QRadioButton* allCustomersButton() const { return m_all; }
    QRadioButton* chosenCustomersButton() const { return m_chosen; }
    customers::CustomerRemoteMultiSelect* customerPicker() const { return m_customers; }
    QPushButton* confirmButton() const { return m_confirm; }
    QLabel* scopeNote() const { return m_note; }
    // The check of "确认发放": the warning it gives, or nothing when the values may go.
    std::optional<QString> check() const;

    static QString countingText() { return QStringLiteral("正在查询客户人数"); }

Q_SIGNALS:
    void submitted(const QString& scope, const QStringList& customerIds, int quantity);
    void cancelled();
    // The customer count arrived or failed (for tests).
    void countSettled();

private:
    void refresh();
    void confirm();
    QCoro::Task<void> countCustomers(quint64 sequence);

    core::WindowContext& m_context;
    QJsonObject m_item;
    QString m_kind;
    bool m_allowAll = false;
    double m_remaining = 0;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_chosen = nullptr;
    QLabel* m_note = nullptr;
    QWidget* m_customerBox = nullptr;
    QFormLayout* m_form = nullptr;
    customers::CustomerRemoteMultiSelect* m_customers = nullptr;
    QSpinBox* m_quantity = nullptr;
    QLabel* m_estimate = nullptr;
    QPushButton* m_confirm = nullptr;
    quint64 m_countSequence = 0;
    bool m_counting = false;
    std::optional<qint64> m_customerCount;
    QString m_countFailure;
};

// The page dialog "发放券包": chosen customers and a remark.
class PackageIssueDialog : public QWidget {
    Q_OBJECT

public:
    PackageIssueDialog(core::WindowContext& context, const QJsonObject& package,
                       QWidget* parent = nullptr);

    customers::CustomerRemoteMultiSelect* customerPicker() const { return m_customers; }
    QPushButton* confirmButton() const { return m_confirm; }
    QString remark() const;

Q_SIGNALS:
    void submitted(const QStringList& customerIds, const QString& remark);
    void cancelled();

private:
    customers::CustomerRemoteMultiSelect* m_customers = nullptr;
    QPlainTextEdit* m_remark = nullptr;
    QPushButton* m_confirm = nullptr;
};

}  // namespace xianyue::marketing
