#pragma once

#include "client/customers/customer_associations.h"
#include "client/customers/customer_record.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace xianyue::customers {

// What the detail is opened with, in the page or handed to its window as the payload.
struct CustomerDetailInput {
    CustomerRecord customer;
    QString title = QStringLiteral("客户详情");
    QList<ReferenceOption> tagOptions;
    QList<ReferenceOption> categoryOptions;
    QList<OwnerCandidate> ownerOptions;
    bool mayAssignOwner = false;
    bool mayMerge = false;
    bool showPoolActions = false;
    QString poolReason;
    QString poolDays;
    QString followUpNote;
    std::optional<CustomerAssociations> associations;

    QJsonObject toJson() const;
    // Nothing when the object carries no customer with an id.
    static std::optional<CustomerDetailInput> fromJson(const QJsonObject& json);
};

}  // namespace xianyue::customers
