/*
 * Answers the coupon page's action windows and builds those windows. answerCouponWindowAction
 * dispatches on the payload's action label to a handler. Each handler reads the submitted values,
 * checks them and the user's permissions, awaits a MarketingStore call, and turns each refusal
 * into a failed ActionResult with a message. The window builders set the same action labels,
 * record id and idempotency key that the handlers later read back. distribute and issuePackage
 * build the POST bodies, while revokePath, canRevoke and canRedeem decide from a record row which
 * follow-up actions apply.
 */
#include "client/marketing/coupon_operations.h"

#include "client/core/access/current_user.h"
#include "client/core/access/permissions.h"
#include "client/core/common/ids.h"
#include "client/core/common/json_read.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/marketing/coupon_forms.h"
#include "client/marketing/coupon_rows.h"
#include "client/marketing/marketing_store.h"

#include <QJsonArray>
#include <QPointer>
#include <QUrl>

#include <cmath>

namespace xianyue::marketing {

using namespace Qt::StringLiterals;
namespace json = core::json;
using modules::ActionDialogPayload;
using modules::ActionResult;
using modules::FieldType;
using modules::FormField;

namespace {

// Every id placed into a path passes through here; percent-encoding keeps a slash or space in an
// id from changing the route's segments.
QString escaped(const QString& segment) {
    return QString::fromUtf8(QUrl::toPercentEncoding(segment));
}

ActionResult failure(const QString& message) {
    return {false, message, {}};
}

ActionResult success(const QString& message) {
    return {true, message, {}};
}

bool userMay(core::WindowContext& context, const QString& code) {
    return core::hasPermission(context.store<core::SessionStore>().user(), code);
}

// Checks run in this order: form validation, then the create or update permission, then a missing
// id when editing. The form is not const because checkBatchForm tidies its route ids before
// batchBody reads them. Editing is decided only by the label, so any other label that reaches here
// creates.
QCoro::Task<ActionResult> answerBatchForm(core::WindowContext& context, ActionDialogPayload payload,
                                          QJsonObject values) {
    const bool editing = payload.actionLabel == actions::kEditBatch;
    const QString id = payload.recordId.value_or(QString());
    BatchForm form = batchFormFromWindowValues(values);
    if (const std::optional<QString> problem = checkBatchForm(form, !editing))
        co_return failure(*problem);
    if (editing && !userMay(context, u"coupon.update"_s))
        co_return failure(u"当前账号暂无编辑权限"_s);
    if (!editing && !userMay(context, u"coupon.create"_s))
        co_return failure(u"当前账号暂无新增权限"_s);
    if (editing && id.isEmpty())
        co_return failure(u"未找到优惠券批次"_s);
    QJsonObject body = batchBody(form, !editing);
    QString path = u"coupon-batches"_s;
    QString target = editing ? id : QString();
    // The path is the same for both cases; an empty target marks a new batch and the record id
    // marks an update.
    co_await context.store<MarketingStore>().save(std::move(path), std::move(target),
                                                  std::move(body));
    co_return success(editing ? u"优惠券已更新"_s : u"优惠券已创建"_s);
}

// Permission is checked before the id, so a user without coupon.delete gets the permission message
// even when the id is missing.
QCoro::Task<ActionResult> answerDelete(core::WindowContext& context, ActionDialogPayload payload) {
    if (!userMay(context, u"coupon.delete"_s))
        co_return failure(u"当前账号暂无删除权限"_s);
    const QString id = payload.recordId.value_or(QString()).trimmed();
    if (id.isEmpty())
        co_return failure(u"未找到优惠券批次"_s);
    QString path = u"coupon-batches/"_s + escaped(id);
    co_await context.store<MarketingStore>().remove(std::move(path));
    co_return success(u"已删除"_s);
}

QCoro::Task<ActionResult> answerDistribution(core::WindowContext& context,
                                             ActionDialogPayload payload, QJsonObject values) {
    // Gift or coupon is decided by the label alone; both need coupon.distribute.
    const bool gift = payload.actionLabel == actions::kDistributeGift;
    const core::CurrentUser user = context.store<core::SessionStore>().user();
    if (!core::hasPermission(user, u"coupon.distribute"_s))
        co_return failure(u"当前账号暂无发放权限"_s);
    const QString id = payload.recordId.value_or(QString()).trimmed();
    if (id.isEmpty())
        co_return failure(u"未找到优惠券批次"_s);
    // Any scope value other than "all", including a missing one, is treated as "specified".
    const QString scope = json::firstText(values, {u"scope"}) == u"all" ? u"all"_s : u"specified"_s;
    // This repeats the window's own gate: only users passing mayDistributeToAll are offered the
    // all option.
    if (scope == u"all" && !mayDistributeToAll(user))
        co_return failure(u"当前账号仅支持发放给指定客户"_s);
    const QStringList customers = json::toTextList(values.value(u"customer_ids"));
    if (scope == u"specified" && customers.isEmpty())
        co_return failure(u"请至少选择一位客户"_s);
    // The quantity must read as an integer of at least 1; a missing value, text, or 0 all give the
    // same message.
    const std::optional<qint64> quantity = json::toInteger(values.value(u"quantity"));
    if (!quantity || *quantity < 1)
        co_return failure(u"请输入有效的发放数量"_s);
    // Only gift distribution refuses an empty idempotency key. A coupon distribution without one
    // still proceeds, and its body simply omits the key.
    if (gift && payload.idempotencyKey.trimmed().isEmpty())
        co_return failure(u"礼品发放标识缺失，请重新打开窗口"_s);
    // With scope "all", any customer ids still submitted are dropped here.
    Distribution distribution{gift ? u"gift"_s : u"coupon"_s,
                              id,
                              scope,
                              scope == u"all" ? QStringList() : customers,
                              *quantity,
                              payload.idempotencyKey};
    co_await distribute(context.store<MarketingStore>(), std::move(distribution));
    co_return success(u"发放成功"_s);
}

QCoro::Task<ActionResult> answerPackageIssue(core::WindowContext& context,
                                             ActionDialogPayload payload, QJsonObject values) {
    // Permission comes first; a missing package id and an empty customer list share one message.
    if (!userMay(context, u"coupon_package.issue"_s))
        co_return failure(u"当前账号暂无发放券包权限"_s);
    const QString id = payload.recordId.value_or(QString()).trimmed();
    const QStringList customers = json::toTextList(values.value(u"customer_ids"));
    if (id.isEmpty() || customers.isEmpty())
        co_return failure(u"请选择券包和至少一位客户"_s);
    const QString remark = json::firstText(values, {u"remark"});
    co_await issuePackage(context.store<MarketingStore>(), id, customers, remark,
                          payload.idempotencyKey);
    co_return success(u"券包发放成功"_s);
}

// A disabled field that only displays a value in the window.
FormField readOnlyText(const QString& key, const QString& label, const QString& value) {
    FormField field{.key = key, .label = label};
    field.value = value;
    field.disabled = true;
    return field;
}

// A multi-select of customers fetched from the remote customer source, starting as an empty array
// so nothing is preselected.
FormField customerField() {
    FormField field{
        .key = u"customer_ids"_s, .label = u"选择客户"_s, .type = FieldType::MultiSelect};
    field.remoteSource = modules::RemoteSource::Customers;
    field.value = QJsonArray();
    return field;
}

}  // namespace

// Both conditions are required. For example, a root user lacking coupon.distribute gets false, and
// so does a non-admin role holding it.
bool mayDistributeToAll(const core::CurrentUser& user) {
    const bool administrator = user.is_root || user.role_code == u"admin";
    return administrator && core::hasPermission(user, u"coupon.distribute"_s);
}

// Takes available_quantity, falling back to stock. A missing value counts as 0 and a negative one
// is clamped to 0.
double remainingQuantity(const QJsonObject& row) {
    return std::max(0.0, json::firstNumber(row, {u"available_quantity", u"stock"}).value_or(0));
}

// The prefix is chosen by kind; any kind other than gift or package gets the coupon prefix. The
// trailing colon separates the id from whatever makeIdempotencyKey adds.
QString distributionKey(const QString& kind, const QString& id) {
    const QString prefix = kind == u"gift"      ? u"gift-distribution:"_s
                           : kind == u"package" ? u"package-issue:"_s
                                                : u"coupon-distribution:"_s;
    return core::makeIdempotencyKey(QString(prefix + id + u":"_s));
}

// The all option and its default exist only when allowAll is true; otherwise the scope starts at
// "specified". The customer field shows only for "specified". The quantity is a whole number of at
// least 1 per customer.
ActionDialogPayload distributionWindowPayload(const QJsonObject& row, const QString& kind,
                                              bool allowAll, const QString& idempotencyKey) {
    const bool gift = kind == u"gift";
    const QString name = rowName(row);
    const double remaining = remainingQuantity(row);
    ActionDialogPayload payload;
    payload.title = gift ? u"发放礼品"_s : u"发放优惠券"_s;
    // For example, a gift with 12 remaining shows its name, countText of 12, and the unit 份.
    payload.subtitle = u"正在发放「%1」，可发放 %2 %3。"_s.arg(name, countText(remaining),
                                                               gift ? u"份"_s : u"张"_s);
    payload.width = u"620px"_s;
    payload.primaryText = u"确认发放"_s;
    payload.pageKey = kCouponPageKey.toString();
    payload.actionLabel = (gift ? actions::kDistributeGift : actions::kDistributeBatch).toString();
    payload.actionKind = u"list"_s;
    payload.recordId = json::firstText(row, {u"id"});
    payload.idempotencyKey = idempotencyKey;
    payload.fields.append(
        readOnlyText(u"coupon_name"_s, gift ? u"礼品名称"_s : u"优惠券名称"_s, name));
    FormField remainingField{
        .key = u"remaining_count"_s, .label = u"剩余可发放数量"_s, .type = FieldType::Number};
    remainingField.value = remaining;
    remainingField.precision = 0;
    remainingField.disabled = true;
    payload.fields.append(remainingField);
    FormField scope{.key = u"scope"_s, .label = u"发放对象"_s, .type = FieldType::Select};
    if (allowAll)
        scope.options.append({u"所有客户"_s, u"all"_s});
    scope.options.append({u"指定客户"_s, u"specified"_s});
    scope.value = allowAll ? u"all"_s : u"specified"_s;
    scope.required = true;
    payload.fields.append(scope);
    FormField customers = customerField();
    customers.visibleWhen = modules::VisibleWhen{u"scope"_s, u"specified"_s};
    payload.fields.append(customers);
    FormField quantity{.key = u"quantity"_s,
                       .label = gift ? u"每位客户发放份数"_s : u"每位客户发放张数"_s,
                       .type = FieldType::Number};
    quantity.value = 1;
    quantity.min = 1;
    quantity.precision = 0;
    quantity.required = true;
    payload.fields.append(quantity);
    return payload;
}

// Unlike distribution, this window has no scope or quantity: the package goes to each selected
// customer, with an optional three-row remark.
ActionDialogPayload packageIssueWindowPayload(const QJsonObject& row,
                                              const QString& idempotencyKey) {
    ActionDialogPayload payload;
    payload.title = u"发放券包"_s;
    payload.width = u"540px"_s;
    payload.primaryText = u"确认发放"_s;
    payload.pageKey = kCouponPageKey.toString();
    payload.actionLabel = actions::kIssuePackage.toString();
    payload.actionKind = u"list"_s;
    payload.recordId = json::firstText(row, {u"id"});
    payload.idempotencyKey = idempotencyKey;
    payload.fields.append(readOnlyText(u"package_name"_s, u"券包"_s, rowName(row)));
    payload.fields.append(customerField());
    FormField remark{.key = u"remark"_s, .label = u"备注"_s, .type = FieldType::Textarea};
    remark.rows = 3;
    payload.fields.append(remark);
    return payload;
}

// Carries no idempotency key and no fields beyond the confirmation. The danger flag and "review"
// kind set it apart from the list actions.
ActionDialogPayload deleteBatchWindowPayload(const QJsonObject& row) {
    ActionDialogPayload payload;
    payload.title = u"确认删除优惠券"_s;
    payload.subtitle = u"确认删除「%1」吗？删除后不可恢复。"_s.arg(rowName(row));
    payload.width = u"480px"_s;
    payload.primaryText = u"删除"_s;
    payload.danger = true;
    payload.pageKey = kCouponPageKey.toString();
    payload.actionLabel = actions::kDeleteBatch.toString();
    payload.actionKind = u"review"_s;
    payload.recordId = json::firstText(row, {u"id"});
    return payload;
}

// customer_ids is always present and is an empty array for scope "all". The idempotency key is
// added only when non-empty. The id goes into the gift or batch path by kind.
QCoro::Task<void> distribute(MarketingStore& store, Distribution distribution) {
    QJsonObject body{{u"scope"_s, distribution.scope},
                     {u"customer_ids"_s,
                      QJsonArray::fromStringList(
                          distribution.scope == u"all" ? QStringList() : distribution.customerIds)},
                     {u"quantity_per_customer"_s, double(distribution.quantity)}};
    if (!distribution.idempotencyKey.isEmpty())
        body.insert(u"idempotency_key"_s, distribution.idempotencyKey);
    const QString path =
        (distribution.kind == u"gift" ? u"coupon-gifts/"_s : u"coupon-batches/"_s) +
        escaped(distribution.id) + u"/distribute"_s;
    co_await store.post(std::move(path), std::move(body));
}

// The remark is trimmed before sending; customer ids are sent as given.
QCoro::Task<void> issuePackage(MarketingStore& store, QString packageId, QStringList customerIds,
                               QString remark, QString idempotencyKey) {
    QJsonObject body{{u"customer_ids"_s, QJsonArray::fromStringList(customerIds)},
                     {u"remark"_s, remark.trimmed()}};
    if (!idempotencyKey.isEmpty())
        body.insert(u"idempotency_key"_s, idempotencyKey);
    QString path = u"coupon-packages/"_s + escaped(packageId) + u"/issue"_s;
    co_await store.post(std::move(path), std::move(body));
}

// Package issue records are cancelled through record_id, falling back to id; every other row is
// cancelled through its coupon_id. An empty string means there is no path to call.
QString revokePath(const QJsonObject& row) {
    if (row.value(u"record_type").toString() == u"券包") {
        const QString id = json::firstText(row, {u"record_id", u"id"});
        return id.isEmpty() ? QString() : u"coupon-packages/issues/"_s + escaped(id) + u"/cancel"_s;
    }
    const QString coupon = json::firstText(row, {u"coupon_id"});
    return coupon.isEmpty() ? QString() : u"coupons/"_s + escaped(coupon) + u"/cancel"_s;
}

// Only rows from the issue-record list qualify, so gift records never do. A package needs
// can_cancel set and a status other than cancelled.
bool canRevoke(const QJsonObject& row) {
    if (row.value(u"list").toString() != lists::kIssueRecords)
        return false;
    const QString type = row.value(u"record_type").toString();
    if (type == u"券包")
        return json::isSet(row.value(u"can_cancel")) &&
               row.value(u"status").toString() != u"cancelled";
    // A coupon already used or lapsed cannot be taken back; the service refuses it too.
    static const QStringList settled = {u"cancelled"_s, u"used"_s, u"redeemed"_s, u"completed"_s,
                                        u"expired"_s};
    return type == u"优惠券" && !json::firstText(row, {u"coupon_id"}).isEmpty() &&
           !settled.contains(row.value(u"status").toString());
}

// A gift can be redeemed only from a pending issue record.
bool canRedeem(const QJsonObject& row) {
    return row.value(u"list").toString() == lists::kIssueRecords &&
           row.value(u"record_type").toString() == u"礼品" &&
           row.value(u"status").toString() == u"pending";
}

// Labels are compared against the same constants the window builders set. An unknown label returns
// the shared fallback failure without calling the service.
QCoro::Task<ActionResult> answerCouponWindowAction(core::WindowContext& context,
                                                   ActionDialogPayload payload,
                                                   QJsonObject values) {
    const QString label = payload.actionLabel;
    if (label == actions::kCreateBatch || label == actions::kEditBatch) {
        const ActionResult result = co_await answerBatchForm(context, payload, values);
        co_return result;
    }
    if (label == actions::kDeleteBatch) {
        const ActionResult result = co_await answerDelete(context, payload);
        co_return result;
    }
    if (label == actions::kDistributeBatch || label == actions::kDistributeGift) {
        const ActionResult result = co_await answerDistribution(context, payload, values);
        co_return result;
    }
    if (label == actions::kIssuePackage) {
        const ActionResult result = co_await answerPackageIssue(context, payload, values);
        co_return result;
    }
    co_return failure(windowActionFallbackText());
}

}  // namespace xianyue::marketing
