#pragma once

#include "client/orders/order_form_rules.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace xianyue::orders::views {

// The tourist rows of the order form: selection, name, phone, identity card, relation, type,
// price option and manual price, "删除", and the line under each row. Only selected tourists
// count. Rows are rebuilt when tourists come or go; edits change the list in place.
class OrderTouristsSection : public QWidget {
    Q_OBJECT

public:
    explicit OrderTouristsSection(QWidget* parent = nullptr);

    const QList<FormTourist>& tourists() const { return tourists_; }
    void setTourists(const QList<FormTourist>& tourists);
    // New options reprice every tourist (keeping options still offered).
    void setPriceOptions(const QList<FormPriceOption>& options, bool customOrder);
    void setEmptyText(const QString& text);
    void setCustomerIdCard(const QString& idCard);

    // "新增游客": an adult, priced by default and selected.
    void addTourist();
    // "删除"; refused for the last tourist ("至少保留一位游客").
    bool removeTourist(int index);
    void setSelected(int index, bool selected);
    void setTouristType(int index, const QString& type);
    void setTouristOption(int index, const QString& option);
    void setTouristPrice(int index, core::Fen price);
    // Updates the tourist with relation `self` (else the first; else a new one) from the typed
    // new customer; selects it alone when it was not selected.
    void applyNewCustomer(const QString& name, const QString& phone, const QString& idCard);

    QWidget* row(int index) const;

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    QWidget* buildRow(int index);

    QList<FormTourist> tourists_;
    QList<FormPriceOption> options_;
    bool customOrder_ = false;
    QVBoxLayout* rows_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* customerCard_ = nullptr;
    QList<QWidget*> rowWidgets_;
};

}  // namespace xianyue::orders::views
