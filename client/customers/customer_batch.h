#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The four batch operations of the customer list and how their outcome is told.
namespace xianyue::customers {

enum class BatchOperation { None, Delete, Assign, Store, Pool };

struct BatchOperationInfo {
    BatchOperation operation;
    QString code;        // delete, assign, store, pool
    QString label;       // "批量删除", ...
    QString permission;  // the code that enables it
    QString verb;        // "删除", "分配", "修改门店", "转入公海"
    QString confirmText;
    QString requestFailure;  // shown when the call fails without a message
};

const QList<BatchOperationInfo>& batchOperations();
const BatchOperationInfo* batchOperationInfo(BatchOperation operation);

// The line under the choice for `count` distinct customers.
QString batchDescription(BatchOperation operation, int count);
// "确认批量删除", ... or "开始处理" without a choice.
QString batchConfirmText(BatchOperation operation);

// The distinct non-empty ids of a selection.
QStringList distinctCustomerIds(const QStringList& ids);

// A count the service reported, kept within 0..selected.
int clampBatchCount(qint64 reported, int selected);

enum class MessageTone { Success, Warning, Error };
struct BatchResultMessage {
    QString text;
    MessageTone tone;
};
// All done: "已{verb} {n} 位客户"; some failed: "已{verb} {ok} 位客户，{failed} 位操作失败"
// (warning); none: "{verb}失败，请稍后重试" (error). `succeeded` is clamped first.
BatchResultMessage batchResultMessage(BatchOperation operation, qint64 succeeded, int selected);

}  // namespace xianyue::customers
