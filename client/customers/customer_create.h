#pragma once

#include "client/customers/customer_record.h"
#include "client/modules/dialogs/action_dialog_payload.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

// The "新增客户" form of the customer list: its fields, the generic action form that carries
// them, and the checks and body of POST customers.
namespace xianyue::customers {

// The page key the form's submissions carry, in both modes of the list.
inline constexpr QStringView kCustomerFormPageKey = u"premium-customers";
inline constexpr QStringView kCreateCustomerAction = u"新增客户";

struct CustomerFormReferences {
    QList<ReferenceOption> stores;
    QList<ReferenceOption> customerTypes;
    QList<ReferenceOption> categories;
    QList<ReferenceOption> tags;
    QList<OwnerCandidate> owners;
    OwnerCandidate currentUser;  // added first to the owners when missing
};

// The owner choices: the current user first when missing, then the owners, unique by id.
QList<OwnerCandidate> ownerChoices(const QList<OwnerCandidate>& owners,
                                   const OwnerCandidate& currentUser);

QList<modules::FormField> customerCreateFields(const CustomerFormReferences& references);
// Title "新增客户", width "760px", primary text "保存", key premium-customers, kind edit.
modules::ActionDialogPayload customerCreatePayload(const CustomerFormReferences& references);

struct CreateCustomerRequest {
    QString refusal;  // the first failed check; empty when the body may be sent
    QJsonObject body;
    QString customerName;
};

// Checks in order (name, phone present, phone shape, type, identity number shape, owner) and
// builds the body. The owner is the chosen one, else `currentUserId`.
CreateCustomerRequest customerCreateRequest(const QJsonObject& values,
                                            const CustomerFormReferences& references,
                                            const QString& currentUserId);

}  // namespace xianyue::customers
