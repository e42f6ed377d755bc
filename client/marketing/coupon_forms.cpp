/*
 * Converts coupon batches, gifts and coupon packages between service rows, editable form structs,
 * form-window payloads and request bodies, and validates each form. A batch is read into a
 * BatchForm by batchFormFromRow or batchFormFromWindowValues, normalised and validated by
 * checkBatchForm, then sent as batchBody. batchWindowPayload builds a dialog whose money fields
 * are keyed by a type prefix, and batchFormFromWindowValues reads those keys back. Gifts and
 * packages follow the same order of reading, checking and building a body, with their own structs.
 */
#include "client/marketing/coupon_forms.h"

#include "client/core/common/json_read.h"
#include "client/marketing/coupon_rows.h"

#include <QJsonArray>
#include <QUuid>

#include <cmath>

namespace xianyue::marketing {

using namespace Qt::StringLiterals;
namespace json = core::json;
using modules::FieldType;
using modules::FormField;

namespace {

// Trims each id, drops blanks and keeps only the first of each duplicate, in order; for example, "
// a", "b", "a", "" becomes a, b.
QStringList tidyIds(const QStringList& ids) {
    QStringList tidy;
    for (const QString& id : ids) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !tidy.contains(trimmed))
            tidy.append(trimmed);
    }
    return tidy;
}

bool isWhole(double value) {
    // Fails for NaN and infinities as well as for fractions; for example, 3 passes and 2.5 fails.
    return std::isfinite(value) && std::floor(value) == value;
}

double numberValue(const QJsonValue& value) {
    // Anything unreadable counts as 0.
    return json::toNumber(value).value_or(0);
}

QList<modules::Option> batchTypeOptions() {
    return {{u"满减券"_s, u"fixed"_s}, {u"折扣券"_s, u"percentage"_s}, {u"直减券"_s, u"direct"_s}};
}

QList<modules::Option> batchStatusOptions() {
    return {{u"可发放"_s, u"active"_s}, {u"待审核"_s, u"pending"_s}, {u"已停用"_s, u"inactive"_s}};
}

// Every money field has two decimals and is tied to the type field's value, so each coupon type
// shows only its own pair of fields.
FormField moneyField(const QString& key, const QString& label, const QString& type,
                     const QString& placeholder, double min, std::optional<double> max, double step,
                     double value) {
    FormField field;
    field.key = key;
    field.label = label;
    field.type = FieldType::Number;
    field.placeholder = placeholder;
    field.min = min;
    field.max = max;
    field.step = step;
    field.precision = 2;
    field.value = value;
    field.visibleWhen = modules::VisibleWhen{u"type"_s, type};
    return field;
}

}  // namespace

// --- batches

BatchForm batchFormFromRow(const QJsonObject& row) {
    BatchForm form;
    form.name = json::firstText(row, {u"name"});
    form.type = couponTypeCode(json::firstText(row, {u"coupon_type"}));
    // The discount falls back to face_value and the quantity to stock when the main member is
    // missing.
    form.discount = json::firstNumber(row, {u"discount_value", u"face_value"}).value_or(0);
    form.threshold = json::firstNumber(row, {u"min_order_amount"}).value_or(0);
    form.quantity = json::firstNumber(row, {u"total_count", u"stock"}).value_or(0);
    // The first 10 characters keep the YYYY-MM-DD part of a longer timestamp.
    form.startDate = json::firstText(row, {u"start_date"}).left(10);
    form.endDate = json::firstText(row, {u"end_date"}).left(10);
    form.status = json::firstText(row, {u"coupon_status_code", u"status"}, u"active"_s);
    form.routes = json::toTextList(row.value(u"route_ids"));
    // The scope is specified when route ids exist, when scope_mode says specified, or when the
    // scope text is anything other than an all-routes wording. For example, a scope of "ALL"
    // lowercases to "all" and stays all.
    const QString scopeText = json::firstText(row, {u"scope"}).toLower();
    const bool namedScope = !scopeText.isEmpty() && scopeText != u"全部" &&
                            scopeText != u"全部线路" && scopeText != u"all";
    form.scope =
        !form.routes.isEmpty() || row.value(u"scope_mode").toString() == u"specified" || namedScope
            ? u"specified"_s
            : u"all"_s;
    form.description = json::firstText(row, {u"description", u"subtitle"});
    return form;
}

// Changes the form as it checks: the type is normalised and the specified routes are tidied.
// Checks run in order and the first failure's message is returned.
std::optional<QString> checkBatchForm(BatchForm& form, bool creating) {
    form.type = couponTypeCode(form.type);
    if (form.name.trimmed().isEmpty() || form.quantity < 0 || form.startDate.isEmpty() ||
        form.endDate.isEmpty())
        return u"请补齐优惠券名称、库存和有效期"_s;
    // Only creation needs at least 1; an edit may keep a quantity of 0.
    if (creating && form.quantity < 1)
        return u"创建数量至少为 1"_s;
    if (form.type == u"percentage") {
        // A rate must lie strictly between 0 and 1; for example, 0.85 passes and 1 fails. Writing
        // !(x > 0) also rejects NaN.
        if (!(form.discount > 0 && form.discount < 1))
            return u"折扣率需大于 0 且小于 1，例如 0.85 表示 8.5 折"_s;
    } else if (!(form.discount > 0)) {
        return form.type == u"direct" ? u"请输入有效的直减金额"_s : u"请输入有效的减免金额"_s;
    }
    if (form.type == u"fixed" && !(form.threshold > 0))
        return u"满减券请填写订单满额条件"_s;
    // Comparing the strings is enough because both dates are in YYYY-MM-DD form.
    if (form.startDate > form.endDate)
        return u"开始日期不能晚于结束日期"_s;
    if (form.scope == u"specified") {
        form.routes = tidyIds(form.routes);
        if (form.routes.isEmpty())
            return u"请选择至少一条适用线路"_s;
    }
    return std::nullopt;
}

QJsonObject batchBody(const BatchForm& form, bool creating) {
    // Routes are sent only for a specified scope, and the same id array goes to both applicable
    // members at the top level and inside rules.
    const QStringList routes = form.scope == u"specified" ? tidyIds(form.routes) : QStringList();
    const QJsonArray ids = QJsonArray::fromStringList(routes);
    const QString description = form.description.trimmed();
    QJsonObject body{
        {u"name"_s, form.name.trimmed()},
        {u"type"_s, form.type},
        {u"discount_value"_s, form.discount},
        {u"min_order_amount"_s, form.threshold},
        {u"start_date"_s, form.startDate},
        {u"end_date"_s, form.endDate},
        {u"status"_s, form.status},
        {u"applicable_products"_s, ids},
        {u"applicable_routes"_s, ids},
        {u"rules"_s, QJsonObject{{u"scope_mode"_s, form.scope},
                                 {u"scope"_s, routes.isEmpty() ? u"全部线路"_s : u"指定线路"_s},
                                 {u"applicable_products"_s, ids},
                                 {u"applicable_routes"_s, ids},
                                 {u"description"_s, description}}},
        {u"description"_s, description}};
    // total_count is sent only on creation, which matches the stock field being disabled while
    // editing.
    if (creating)
        body.insert(u"total_count"_s, form.quantity);
    return body;
}

void changeBatchType(BatchForm& form, const QString& type) {
    const QString code = couponTypeCode(type);
    // Switching between a rate and an amount clears the discount; for example, fixed 20 becomes 0
    // under percentage, but fixed 20 stays 20 under direct.
    if ((form.type == u"percentage") != (code == u"percentage"))
        form.discount = 0;
    form.type = code;
}

modules::ActionDialogPayload batchWindowPayload(const BatchForm& form, const QString& recordId) {
    // A non-empty record id makes this an edit window.
    const bool editing = !recordId.isEmpty();
    modules::ActionDialogPayload payload;
    payload.title = editing ? u"编辑优惠券"_s : u"新增优惠券"_s;
    payload.subtitle = u"优惠券规则保存后将实时同步至营销服务。"_s;
    payload.width = u"780px"_s;
    payload.primaryText = u"保存"_s;
    payload.pageKey = kCouponPageKey.toString();
    payload.actionLabel = (editing ? actions::kEditBatch : actions::kCreateBatch).toString();
    payload.actionKind = editing ? u"edit"_s : u"list"_s;
    if (editing)
        payload.recordId = recordId;

    QList<FormField>& fields = payload.fields;
    FormField name{
        .key = u"name"_s, .label = u"优惠券名称"_s, .placeholder = u"请输入优惠券名称"_s};
    name.value = form.name;
    name.required = true;
    fields.append(name);
    FormField type{.key = u"type"_s, .label = u"券类型"_s, .type = FieldType::Select};
    type.options = batchTypeOptions();
    type.value = form.type;
    type.required = true;
    fields.append(type);
    // Only the current type's fields get the form's values and every other type starts at 0. For
    // example, a fixed form with discount 20 shows 20 only in fixed_discount_value.
    const auto own = [&form](const QString& type, double value) {
        return form.type == type ? value : 0.0;
    };
    fields.append(moneyField(u"fixed_min_order_amount"_s, u"订单满额（元）"_s, u"fixed"_s,
                             u"请输入满额条件"_s, 0.01, std::nullopt, 1,
                             own(u"fixed"_s, form.threshold)));
    fields.append(moneyField(u"fixed_discount_value"_s, u"减免金额（元）"_s, u"fixed"_s,
                             u"请输入减免金额"_s, 0.01, std::nullopt, 1,
                             own(u"fixed"_s, form.discount)));
    fields.append(moneyField(u"percentage_min_order_amount"_s, u"使用门槛（元）"_s, u"percentage"_s,
                             u"不设门槛请填 0"_s, 0, std::nullopt, 1,
                             own(u"percentage"_s, form.threshold)));
    // The rate is limited to 0.01–0.99 in steps of 0.01, matching checkBatchForm's open interval.
    fields.append(moneyField(u"percentage_discount_value"_s, u"折扣率（0-1）"_s, u"percentage"_s,
                             u"例如 0.85（即 8.5 折）"_s, 0.01, 0.99, 0.01,
                             own(u"percentage"_s, form.discount)));
    fields.append(moneyField(u"direct_min_order_amount"_s, u"使用门槛（元）"_s, u"direct"_s,
                             u"不设门槛请填 0"_s, 0, std::nullopt, 1,
                             own(u"direct"_s, form.threshold)));
    fields.append(moneyField(u"direct_discount_value"_s, u"直减金额（元）"_s, u"direct"_s,
                             u"请输入直减金额"_s, 0.01, std::nullopt, 1,
                             own(u"direct"_s, form.discount)));
    FormField stock{.key = u"stock"_s, .label = u"创建数量"_s, .type = FieldType::Number};
    stock.min = 1;
    stock.precision = 0;
    stock.value = form.quantity;
    stock.disabled = editing;
    fields.append(stock);
    FormField status{.key = u"status"_s, .label = u"状态"_s, .type = FieldType::Select};
    status.options = batchStatusOptions();
    status.value = form.status;
    fields.append(status);
    FormField start{.key = u"start_date"_s, .label = u"生效日期"_s, .type = FieldType::Date};
    start.value = form.startDate;
    start.required = true;
    fields.append(start);
    FormField end{.key = u"end_date"_s, .label = u"失效日期"_s, .type = FieldType::Date};
    end.value = form.endDate;
    end.required = true;
    fields.append(end);
    FormField scope{.key = u"scope_mode"_s, .label = u"适用线路"_s, .type = FieldType::Select};
    scope.options = {{u"全部线路"_s, u"all"_s}, {u"指定线路"_s, u"specified"_s}};
    scope.value = form.scope;
    scope.required = true;
    fields.append(scope);
    // The route picker appears only when scope_mode is specified and is filled from the product
    // catalogue.
    FormField routes{.key = u"applicable_product_ids"_s,
                     .label = u"选择适用线路"_s,
                     .type = FieldType::MultiSelect};
    routes.remoteSource = modules::RemoteSource::Products;
    routes.value = QJsonArray::fromStringList(form.routes);
    routes.visibleWhen = modules::VisibleWhen{u"scope_mode"_s, u"specified"_s};
    fields.append(routes);
    FormField description{.key = u"description"_s,
                          .label = u"说明"_s,
                          .type = FieldType::Textarea,
                          .placeholder = u"请输入说明"_s};
    description.rows = 3;
    description.value = form.description;
    fields.append(description);
    return payload;
}

BatchForm batchFormFromWindowValues(const QJsonObject& values) {
    BatchForm form;
    form.name = json::firstText(values, {u"name"});
    form.type = couponTypeCode(json::firstText(values, {u"type"}));
    // Discount and threshold are read from the keys prefixed with the chosen type; for example,
    // percentage reads percentage_discount_value. A missing value gives 0.
    form.discount = numberValue(values.value(form.type + u"_discount_value"_s));
    form.threshold = numberValue(values.value(form.type + u"_min_order_amount"_s));
    // A missing or unreadable stock becomes -1, which checkBatchForm rejects as incomplete.
    form.quantity = json::toNumber(values.value(u"stock")).value_or(-1);
    form.startDate = json::firstText(values, {u"start_date"}).left(10);
    form.endDate = json::firstText(values, {u"end_date"}).left(10);
    form.status = json::firstText(values, {u"status"}, u"active"_s);
    form.scope =
        json::firstText(values, {u"scope_mode"}) == u"specified" ? u"specified"_s : u"all"_s;
    form.routes = tidyIds(json::toTextList(values.value(u"applicable_product_ids")));
    form.description = json::firstText(values, {u"description"});
    return form;
}

// --- gifts

GiftForm giftFormFromRow(const QJsonObject& row) {
    GiftForm form;
    form.name = json::firstText(row, {u"name"});
    form.type = giftTypeCode(json::firstText(row, {u"gift_type"}));
    // Stock comes from available_quantity, else stock.
    form.stock = json::firstNumber(row, {u"available_quantity", u"stock"}).value_or(0);
    form.points = json::firstNumber(row, {u"points_cost"}).value_or(0);
    form.claimEnd = json::firstText(row, {u"claim_end_at"}).left(10);
    form.status = json::firstText(row, {u"gift_status_code", u"status"}, u"active"_s);
    form.description = json::firstText(row, {u"description"});
    return form;
}

std::optional<QString> checkGiftForm(const GiftForm& form) {
    // Stock must be a whole number of at least 0, so 2.5 fails; points are not checked.
    if (form.name.trimmed().isEmpty() || form.type.trimmed().isEmpty() || form.stock < 0 ||
        !isWhole(form.stock))
        return u"请补齐礼品名称、类型和库存"_s;
    return std::nullopt;
}

QJsonObject giftBody(const GiftForm& form) {
    QJsonObject body{
        {u"name"_s, form.name.trimmed()}, {u"type"_s, form.type},
        {u"stock_count"_s, form.stock},   {u"points_cost"_s, form.points},
        {u"status"_s, form.status},       {u"description"_s, form.description.trimmed()}};
    // claim_end_at is sent only when set.
    if (!form.claimEnd.isEmpty())
        body.insert(u"claim_end_at"_s, form.claimEnd);
    return body;
}

// --- packages

PackageForm packageFormFromRow(const QJsonObject& row) {
    PackageForm form;
    form.name = json::firstText(row, {u"name"});
    form.status = packageIsOn(row) ? u"active"_s : u"inactive"_s;
    form.startDate = json::firstText(row, {u"start_date"}).left(10);
    form.endDate = json::firstText(row, {u"end_date"}).left(10);
    // Only a positive maximum is kept. Otherwise maxIssue stays unset and packageBody sends null.
    if (const double maximum = json::firstNumber(row, {u"max_issue_count"}).value_or(0);
        maximum > 0)
        form.maxIssue = maximum;
    // The per-customer limit is at least 1; for example, a stored 0 becomes 1.
    form.customerLimit = std::max(1.0, json::firstNumber(row, {u"customer_limit"}).value_or(1));
    form.description = json::firstText(row, {u"description"});
    for (const QJsonValue& value : json::toArray(row.value(u"items"))) {
        const QJsonObject item = value.toObject();
        PackageItem line;
        line.key = json::firstText(item, {u"item_id"});
        // A line without an item_id gets a generated PKI- key, so each line still has a key.
        if (line.key.isEmpty())
            line.key = u"PKI-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Any item_type other than gift is read as a coupon.
        line.type = json::firstText(item, {u"item_type"}) == u"gift" ? u"gift"_s : u"coupon"_s;
        line.itemId = json::firstText(item, {u"item_uuid"});
        line.itemName = json::firstText(item, {u"item_name"});
        line.quantity = json::firstNumber(item, {u"quantity"}).value_or(1);
        line.sort = int(json::firstNumber(item, {u"sort_order"}).value_or(0));
        form.items.append(line);
    }
    return form;
}

void addPackageItem(PackageForm& form) {
    PackageItem line;
    // A random id: two lines added within the same millisecond stay apart.
    line.key = u"PKI-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The sort is the line's 1-based position when added, so a third line gets 3.
    line.sort = int(form.items.size()) + 1;
    form.items.append(line);
}

std::optional<QString> checkPackageForm(const PackageForm& form) {
    if (form.name.trimmed().isEmpty() || form.startDate.isEmpty() || form.endDate.isEmpty() ||
        form.items.isEmpty())
        return u"请补齐券包名称、有效期和券包内容"_s;
    if (form.startDate > form.endDate)
        return u"开始日期不能晚于结束日期"_s;
    for (const PackageItem& item : form.items) {
        // Each line needs an item id and a whole quantity of at least 1; for example, 0 or 1.5
        // fails.
        if (item.itemId.trimmed().isEmpty() || item.quantity < 1 || !isWhole(item.quantity))
            return u"请完整填写券包内容"_s;
    }
    return std::nullopt;
}

QJsonObject packageBody(const PackageForm& form) {
    QJsonArray items;
    // The line key is not sent; each item carries only its type, uuid, quantity and sort.
    for (const PackageItem& item : form.items) {
        items.append(QJsonObject{{u"item_type"_s, item.type},
                                 {u"item_uuid"_s, item.itemId},
                                 {u"quantity"_s, item.quantity},
                                 {u"sort_order"_s, item.sort}});
    }
    return {{u"name"_s, form.name.trimmed()},
            {u"status"_s, form.status},
            {u"start_date"_s, form.startDate},
            {u"end_date"_s, form.endDate},
            {u"max_issue_count"_s, form.maxIssue ? QJsonValue(*form.maxIssue) : QJsonValue()},
            {u"customer_limit"_s, form.customerLimit},
            {u"description"_s, form.description.trimmed()},
            {u"items"_s, items}};
}

}  // namespace xianyue::marketing
