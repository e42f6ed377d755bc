/*
 * Describes the customer list's four batch operations in one static table and derives the texts
 * shown around them. Every lookup goes through batchOperations. The table's order is therefore
 * also the order in which the dialog lays out its choices. None has no entry and gets generic
 * texts. Counts reported by the service are clamped to the selection before any result message is
 * built.
 */
#include "client/customers/customer_batch.h"

#include "client/customers/customer_permissions.h"

#include <algorithm>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

const QList<BatchOperationInfo>& batchOperations() {
    // Moving customers to the pool is enabled by the create permission, not by a batch-specific
    // one.
    static const QList<BatchOperationInfo> operations = {
        {BatchOperation::Delete, u"delete"_s, u"批量删除"_s, permission::kBatchDelete, u"删除"_s,
         u"确认批量删除"_s, u"批量删除失败，请稍后重试"_s},
        {BatchOperation::Assign, u"assign"_s, u"批量分配"_s, permission::kBatchAssign, u"分配"_s,
         u"确认批量分配"_s, u"批量分配失败，请稍后重试"_s},
        {BatchOperation::Store, u"store"_s, u"批量修改门店"_s, permission::kBatchUpdateStore,
         u"修改门店"_s, u"确认修改门店"_s, u"批量修改门店失败，请稍后重试"_s},
        {BatchOperation::Pool, u"pool"_s, u"批量转入公海"_s, permission::kCreate, u"转入公海"_s,
         u"确认转入公海"_s, u"转入公海失败，请稍后重试"_s},
    };
    return operations;
}

// Returns a pointer into the static table, which stays valid for the program's life. Returns null
// for None.
const BatchOperationInfo* batchOperationInfo(BatchOperation operation) {
    for (const BatchOperationInfo& info : batchOperations()) {
        if (info.operation == operation)
            return &info;
    }
    return nullptr;
}

QString batchDescription(BatchOperation operation, int count) {
    switch (operation) {
        case BatchOperation::Delete:
            return u"将永久删除已选择的 %1 位客户及其关联资料，此操作不可撤销。"_s.arg(count);
        case BatchOperation::Assign:
            return u"将为已选择的 %1 位客户分配负责人，可同时指定归属门店。"_s.arg(count);
        case BatchOperation::Store:
            return u"将修改已选择的 %1 位客户的归属门店，不会变更负责人。"_s.arg(count);
        case BatchOperation::Pool:
            return u"将把已选择的 %1 位客户转入公海，后续可由具备权限的员工认领。"_s.arg(count);
        case BatchOperation::None:
            break;
    }
    // None, or any value not handled above, gets this generic prompt.
    return u"请选择要对 %1 位客户执行的操作。"_s.arg(count);
}

QString batchConfirmText(BatchOperation operation) {
    const BatchOperationInfo* info = batchOperationInfo(operation);
    return info ? info->confirmText : u"开始处理"_s;
}

QStringList distinctCustomerIds(const QStringList& ids) {
    QStringList result;
    for (const QString& id : ids) {
        // Ids are trimmed before comparing, so " 7" and "7" count once. Blank ids are dropped, and
        // the first-seen order is kept.
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !result.contains(trimmed))
            result.append(trimmed);
    }
    return result;
}

int clampBatchCount(qint64 reported, int selected) {
    // A negative selection is treated as 0. For example, reported 12 with 10 selected gives 10,
    // and reported -1 gives 0.
    return int(std::clamp<qint64>(reported, 0, std::max(0, selected)));
}

BatchResultMessage batchResultMessage(BatchOperation operation, qint64 succeeded, int selected) {
    const BatchOperationInfo* info = batchOperationInfo(operation);
    const QString verb = info ? info->verb : QString();
    const int ok = clampBatchCount(succeeded, selected);
    // With nothing selected, ok is always 0, so the message reports failure. For example, 7 of 10
    // gives the warning with 3 failed, and 10 of 10 gives success.
    if (ok <= 0)
        return {u"%1失败，请稍后重试"_s.arg(verb), MessageTone::Error};
    if (ok >= selected)
        return {u"已%1 %2 位客户"_s.arg(verb).arg(ok), MessageTone::Success};
    return {u"已%1 %2 位客户，%3 位操作失败"_s.arg(verb).arg(ok).arg(selected - ok),
            MessageTone::Warning};
}

}  // namespace xianyue::customers
