/*
 * Builds the sample payloads that the dialog tests and the snapshot program share: two action
 * forms and two detail payloads. Each builder returns a new value, so a test can change its copy
 * without touching the others. The action forms are lists of FormField made through field(), and
 * each builder then sets extra properties on the fields it needs. The detail builders fill
 * DetailPayload sections, tabs, tables and summary rows with brace-initialised aggregates.
 * paymentForm and orderDetail use the orders page key and the same default record id, so they
 * describe the same order.
 */
#pragma once

// Realistic payloads shared by the dialog tests and the snapshot program.

#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/modules/dialogs/detail_payload.h"

#include <QJsonArray>
#include <QJsonObject>

namespace dialog_samples {

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::modules;

// Sets only key, label and type. Every other FormField property keeps its default until a builder
// sets it, such as min, value, options or visibleWhen.
inline FormField field(const QString& key, const QString& label, FieldType type) {
    FormField f;
    f.key = key;
    f.label = label;
    f.type = type;
    return f;
}

// The order page's payment form.
inline ActionDialogPayload paymentForm(const QString& recordId = u"ord-1001"_s) {
    ActionDialogPayload payload;
    payload.title = u"新增收款"_s;
    payload.width = u"760px"_s;
    payload.primaryText = u"提交"_s;
    payload.pageKey = u"orders"_s;
    payload.actionLabel = u"新增收款"_s;
    payload.actionKind = u"finance"_s;
    payload.recordId = recordId;

    // The amount starts at 12800 with two decimals. The tests read it back as the initial value
    // and expect the handler to receive 12800 unchanged.
    FormField amount = field(u"amount"_s, u"金额"_s, FieldType::Number);
    amount.min = 0;
    amount.precision = 2;
    amount.value = 12800;
    FormField date = field(u"record_date"_s, u"日期"_s, FieldType::Date);
    FormField method = field(u"payment_method"_s, u"支付方式"_s, FieldType::Select);
    // Each payment method is used as both its label and its value. That is why method.value can be
    // set to a displayed name below.
    for (const QString& name :
         {u"现金"_s, u"微信"_s, u"支付宝"_s, u"刷卡"_s, u"转账"_s, u"客户余额"_s}) {
        method.options.append({name, name});
    }
    method.value = u"微信"_s;
    FormField ticket = field(u"ticket_no"_s, u"票号/流水号"_s, FieldType::Text);
    ticket.placeholder = u"请输入票号或流水号"_s;
    FormField remark = field(u"remark"_s, u"备注"_s, FieldType::Textarea);
    remark.placeholder = u"请输入备注"_s;
    remark.value = u"客户要求开具电子发票"_s;
    // record_date and ticket_no get no value, so they start empty in the dialog's values. The
    // tests expect an empty string for record_date.
    payload.fields = {amount, date, method, ticket, remark};
    return payload;
}

// A form with every kind of control and a field that shows only while a switch is on.
inline ActionDialogPayload activityForm() {
    ActionDialogPayload payload;
    payload.title = u"新建活动"_s;
    payload.subtitle = u"填写活动基础信息，保存后可继续添加邀约客户。"_s;
    payload.width = u"820px"_s;
    payload.primaryText = u"保存活动"_s;
    payload.secondaryText = u"稍后填写"_s;
    payload.pageKey = u"marketing-activities"_s;
    payload.actionLabel = u"新建活动"_s;

    FormField name = field(u"activity_name"_s, u"活动名称"_s, FieldType::Text);
    name.placeholder = u"请输入活动名称"_s;
    // This is the only field marked required. An empty submit of this form is stopped on it.
    name.required = true;
    FormField category = field(u"category"_s, u"活动类型"_s, FieldType::Select);
    category.options = {{u"旅游说明会"_s, u"briefing"_s}, {u"客户答谢会"_s, u"thanks"_s}};
    FormField channels = field(u"channels"_s, u"邀约渠道"_s, FieldType::MultiSelect);
    channels.options = {{u"电话"_s, u"phone"_s}, {u"微信"_s, u"wechat"_s}, {u"短信"_s, u"sms"_s}};
    // The multi-select starts with two of its three option values, given as a JSON array of the
    // option values rather than the labels.
    channels.value = QJsonArray{u"phone"_s, u"wechat"_s};
    FormField day = field(u"activity_date"_s, u"活动日期"_s, FieldType::Date);
    FormField time = field(u"start_time"_s, u"开始时间"_s, FieldType::Time);
    FormField seats = field(u"seats"_s, u"席位数"_s, FieldType::Number);
    // seats runs from 1 to 500 in steps of 10. It has no value, so the form starts it at the
    // minimum of 1, and the whole-number step leaves the editor with zero decimals.
    seats.min = 1;
    seats.max = 500;
    seats.step = 10;
    FormField password = field(u"check_in_code"_s, u"签到口令"_s, FieldType::Password);
    // Holds the need_bus switch that pickup_point's visibility condition names below.
    FormField invoice = field(u"need_bus"_s, u"安排接送"_s, FieldType::Switch);
    FormField pickup = field(u"pickup_point"_s, u"接送地点"_s, FieldType::Text);
    // pickup_point shows only while the field keyed need_bus holds true. The key in the condition
    // must match the switch's key exactly.
    pickup.visibleWhen = VisibleWhen{u"need_bus"_s, true};
    // A CustomFields field, which the tests expect to get a name/value editor that starts with one
    // entry.
    FormField products = field(u"activity_products"_s, u"活动产品"_s, FieldType::CustomFields);
    FormField remark = field(u"remark"_s, u"活动说明"_s, FieldType::Textarea);
    remark.rows = 3;
    payload.fields = {name,     category, channels, day,      time,  seats,
                      password, invoice,  pickup,   products, remark};
    return payload;
}

// A read-only detail with sections and tabs.
inline DetailPayload supplierDetail() {
    DetailPayload payload;
    payload.pageKey = u"tour-ground-agents"_s;
    payload.title = u"云南山水地接社 · 供应商详情"_s;
    payload.pageTitle = u"供应商详情"_s;
    payload.subtitle = u"合作资质、结算方式与近期出团记录"_s;
    payload.actionLabel = u"查看"_s;
    payload.recordId = u"GA-20240312"_s;
    payload.tone = u"success"_s;
    payload.tags = {u"合作中"_s, u"A 级供应商"_s};
    payload.secondaryActions = {u"编辑资料"_s};
    // One section whose rows are key, label, value and tone, where an empty QString means no tone.
    // This payload sets no summaryFields, so the first four rows of this section also serve as the
    // summary.
    payload.sections = {
        {u"基础信息"_s,
         u"供应商登记时填写的资料"_s,
         {{u"name"_s, u"供应商名称"_s, u"云南山水地接社"_s, QString()},
          {u"contact"_s, u"联系人"_s, u"段思远"_s, QString()},
          {u"phone"_s, u"联系电话"_s, u"0871-6532 8899"_s, QString()},
          {u"rating"_s, u"合作评级"_s, u"A"_s, u"success"_s},
          {u"settlement"_s, u"结算方式"_s, u"月结"_s, QString()},
          {u"balance"_s, u"未结金额"_s, u"￥38,600.00"_s, u"danger"_s}}},
    };
    DetailTab tours;
    tours.key = u"tours"_s;
    tours.title = u"出团记录"_s;
    tours.description = u"最近三个月由该供应商接待的团期"_s;
    DetailTable table;
    table.title = u"近期团期"_s;
    table.columns = {{u"departure"_s, u"出发日期"_s},
                     {u"route"_s, u"线路"_s},
                     {u"guests"_s, u"人数"_s},
                     {u"guide"_s, u"导游"_s}};
    // The second row has no guide key, so a row does not have to fill every column.
    table.rows = {
        QJsonObject{{u"departure"_s, u"2024-05-02"_s},
                    {u"route"_s, u"昆明大理丽江六日游"_s},
                    {u"guests"_s, 32},
                    {u"guide"_s, u"杨晓岚"_s}},
        QJsonObject{{u"departure"_s, u"2024-05-18"_s},
                    {u"route"_s, u"西双版纳雨林五日游"_s},
                    {u"guests"_s, 18}},
    };
    tours.tables = {table};
    DetailTab notes;
    notes.key = u"notes"_s;
    notes.title = u"合作备注"_s;
    notes.fields = {{u"remark"_s, u"备注"_s, u"旺季需提前 15 天确认车辆"_s, u"warn"_s}};
    payload.tabs = {tours, notes};
    return payload;
}

// The order detail as the order page builds it.
inline DetailPayload orderDetail(const QString& recordId = u"ord-1001"_s) {
    DetailPayload payload;
    payload.pageKey = u"orders"_s;
    payload.title = u"XY202405180012 · 订单详情"_s;
    payload.pageTitle = u"订单详情"_s;
    payload.subtitle = u"订单信息、游客资料与收款登记"_s;
    payload.actionLabel = u"详情"_s;
    payload.recordId = recordId;
    payload.tags = {u"确认订单"_s, u"已付定金"_s};
    payload.primaryText = u"新增收款"_s;
    payload.secondaryActions = {u"新增退款"_s};
    // Both flags are set explicitly here. For the orders page, fromJson's defaults would give
    // readOnly false but showRecordId true.
    payload.showRecordId = false;
    payload.readOnly = false;
    // Explicit summary rows take the place of the summary that would otherwise come from the first
    // section.
    payload.summaryFields = {{u"order_no"_s, u"订单编号"_s, u"XY202405180012"_s, QString()},
                             {u"customer_name"_s, u"客户姓名"_s, u"陈嘉禾"_s, QString()},
                             {u"total_amount"_s, u"订单金额"_s, u"￥12,800.00"_s, QString()},
                             {u"order_status"_s, u"订单状态"_s, u"已付定金"_s, u"info"_s}};
    return payload;
}

}  // namespace dialog_samples
