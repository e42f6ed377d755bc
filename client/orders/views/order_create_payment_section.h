#pragma once

#include "client/orders/order_form_rules.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace xianyue::ui {
class NumberInput;
class SelectInput;
}  // namespace xianyue::ui

namespace xianyue::orders::views {

// The first collection of the order form: collection status, deposit, payment method (offline
// methods, the customer's balance, online channels and balance plus another method), the split
// between balance and the other method, receipt numbers, notes and the amount summary.
class OrderCreatePaymentSection : public QWidget {
    Q_OBJECT

public:
    OrderCreatePaymentSection(bool editMode, QList<OnlineChannel> channels, bool mayCollectOnline,
                              QWidget* parent = nullptr);

    QString collection() const;
    core::Fen deposit() const;
    QString method() const;
    QString otherMethod() const;
    BalanceSplit split() const { return split_; }
    QString depositTicket() const;
    QString groupFeeTicket() const;
    bool onlineRequested() const;
    core::Fen onlineAmount() const;
    QString onlineChannelLabel() const;
    QString methodLabel(const QString& method) const;

    bool balanceLoading() const { return balanceLoading_; }
    std::optional<core::Fen> balanceAvailable() const { return balance_; }
    QString balanceError() const { return balanceError_; }
    void setBalanceLoading();
    void setBalance(std::optional<core::Fen> available, const QString& error);
    // Enables the balance methods only for an existing customer with an id.
    void setBalanceAllowed(bool allowed);

    void setCollection(const QString& value);
    void setDeposit(core::Fen deposit);
    void setMethod(const QString& method);
    void setOtherMethod(const QString& method);
    void setTickets(const QString& deposit, const QString& groupFee);
    void typeBalancePart(core::Fen amount);
    void typeOtherPart(core::Fen amount);

    // The registered amount changed: the split follows it.
    void setRegistered(core::Fen registered);
    void showAmounts(const OrderAmounts& amounts);

    ui::SelectInput* methodSelect() const { return method_; }
    ui::SelectInput* collectionSelect() const { return collection_; }

Q_SIGNALS:
    void changed();
    void balanceRequested();

private:
    void refreshMethods();
    void refreshState();

    bool editMode_;
    QList<OnlineChannel> channels_;
    bool mayCollectOnline_;
    bool balanceAllowed_ = false;
    bool balanceLoading_ = false;
    std::optional<core::Fen> balance_;
    QString balanceError_;
    core::Fen registered_ = 0;
    BalanceSplit split_;
    bool updating_ = false;

    ui::SelectInput* collection_ = nullptr;
    ui::NumberInput* deposit_ = nullptr;
    QWidget* depositBox_ = nullptr;
    ui::SelectInput* method_ = nullptr;
    QWidget* balanceBox_ = nullptr;
    QLabel* balanceText_ = nullptr;
    QWidget* mixedBox_ = nullptr;
    ui::SelectInput* other_ = nullptr;
    ui::NumberInput* balancePart_ = nullptr;
    ui::NumberInput* otherPart_ = nullptr;
    QLabel* splitTotal_ = nullptr;
    QLineEdit* depositTicket_ = nullptr;
    QLineEdit* groupFeeTicket_ = nullptr;
    QLabel* notes_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* registeredText_ = nullptr;
    QLabel* remainingText_ = nullptr;
};

}  // namespace xianyue::orders::views
