#pragma once

#include <QString>
#include <QStringList>

// The permission codes of the customer register, as the permission catalogue names them.
namespace xianyue::customers::permission {

inline const QString kView = QStringLiteral("customer.view");
inline const QString kCreate = QStringLiteral("customer.create");
inline const QString kUpdate = QStringLiteral("customer.update");
inline const QString kDelete = QStringLiteral("customer.delete");
inline const QString kImport = QStringLiteral("customer.import");
inline const QString kExport = QStringLiteral("customer.export");
inline const QString kFollowUp = QStringLiteral("customer.follow_up");
inline const QString kBatchDelete = QStringLiteral("customer.batch_delete");
inline const QString kBatchAssign = QStringLiteral("customer.batch_assign");
inline const QString kBatchUpdateStore = QStringLiteral("customer.batch_update_store");
inline const QString kMarketingView = QStringLiteral("huixiao.view");

// Who may choose an owner, and so needs the owner list: batch assignment, editing a customer
// (the detail's owner assignment) and creating one (the form's 负责员工). The catalogue has no
// separate "assign" code.
inline QStringList ownerChoiceCodes() {
    return {kBatchAssign, kUpdate, kCreate};
}

// The batch bar shows when the user holds any batch operation.
inline QStringList batchCodes() {
    return {kBatchDelete, kBatchAssign, kBatchUpdateStore, kCreate};
}

}  // namespace xianyue::customers::permission
