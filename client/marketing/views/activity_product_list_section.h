#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QVBoxLayout;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::marketing {

// "活动线路": each route of the event with its price and order, and its departures (10 a page)
// for those who may see departures.
class ActivityProductListSection : public QWidget {
    Q_OBJECT

public:
    ActivityProductListSection(core::WindowContext& context, QWidget* parent = nullptr);

    // `products`: {product_id, product_name, price, sort}.
    void setProducts(const QList<QJsonObject>& products, bool mayViewDepartures);
    QLabel* stateLabel() const { return m_state; }

Q_SIGNALS:
    void departuresShown(const QString& productId);

private:
    QWidget* productCard(const QJsonObject& product, bool mayViewDepartures);

    core::WindowContext& m_context;
    QVBoxLayout* m_cards = nullptr;
    QWidget* m_cardsHost = nullptr;
    QLabel* m_state = nullptr;
};

}  // namespace xianyue::marketing
