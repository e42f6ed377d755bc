#pragma once

#include "client/customers/detail/customer_portrait.h"

#include <QWidget>

class QVBoxLayout;

namespace xianyue::customers {

// `CustomerProfilePanel`, the tab 画像: the portrait's sections and charts. Estimated figures
// carry the mark "估算".
class CustomerProfilePanel : public QWidget {
    Q_OBJECT

public:
    explicit CustomerProfilePanel(QWidget* parent = nullptr);

    void setPortrait(const CustomerPortrait& portrait, const QJsonObject& customer, QDate today);

    static QString estimateMark() { return QStringLiteral("估算"); }

private:
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_;
};

}  // namespace xianyue::customers
