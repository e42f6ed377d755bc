/*
 * Describes the travel-order module: its route, four tabs, four stat cards, filters, list columns,
 * three placeholder orders, timeline, creation form and two insights. ordersModule passes one
 * designated-initializer draft to defineModule, which adds the frame path "/frame/orders". The
 * placeholder rows come from sampleOrder, which goes through the shared sampleRecord so the card
 * fields and the order fields end up in one JSON record. Each sample row's tab value is one of the
 * tab values declared here, with one row for each tab other than "all".
 */
#include "client/modules/catalogue/catalogue_parts.h"
#include "client/modules/definition_builders.h"

namespace xianyue::modules::catalogue {

using namespace Qt::StringLiterals;

namespace {

// The placeholder orders carry both the card fields and the order fields the list columns read,
// so that the list looks complete before the first load replaces them.
SampleRecord sampleOrder(const QString& number, const QString& customer, const QString& route,
                         double amount, const QString& status, const QString& tab, Tone tone,
                         const QString& orderType, const QString& owner, const QString& orderDate,
                         const QString& destination) {
    // The id takes the last three characters of the number, so "TO-SAMPLE-001" gives
    // "sample-order-001". Numbers must therefore differ in their last three characters to keep the
    // ids distinct.
    const QString id = u"sample-order-"_s + number.right(3);
    // The subtitle joins customer and route with " · ", the tag list holds only the order type,
    // and order_id repeats the record id. sampleRecord inserts these extra fields after its own
    // keys.
    return sampleRecord(id, number, customer + u" · "_s + route, status, tab, tone, {orderType},
                        owner,
                        {{u"order_id"_s, id},
                         {u"order_no"_s, number},
                         {u"customer"_s, customer},
                         {u"routeName"_s, route},
                         {u"amount"_s, amount},
                         {u"order_type"_s, orderType},
                         {u"store_name"_s, u"示例门店"_s},
                         {u"handler_name"_s, owner},
                         {u"order_date"_s, orderDate},
                         {u"destination"_s, destination}});
}

}  // namespace

ModuleDefinition ordersModule() {
    // The stat figures agree with the sample rows: three orders, 36800 + 18160 + 3680 = 58640 for
    // the total, and the one 3680 order as the payment awaiting confirmation. The status filter
    // offers exactly the three statuses the rows use, and the owner filter's placeholder staff
    // include all three row owners. Both secondary actions and the fourth card are given here, so
    // neither default from the builders applies.
    return defineModule({
        .key = u"orders"_s,
        .route = u"/orders"_s,
        .title = u"旅游订单"_s,
        .section = u"订单管理"_s,
        .description = u"处理旅游订单的单笔下单、批量下单、收款登记、游客资料和合同状态"_s,
        .primaryAction = u"新建旅游订单"_s,
        .secondaryActions = QStringList{u"批量下单"_s, u"导出订单"_s},
        .tabs = {{u"全部"_s, u"all"_s},
                 {u"确认订单"_s, u"confirmed"_s},
                 {u"预留订单"_s, u"reserved"_s},
                 {u"线下补录订单"_s, u"offline_adjustment"_s}},
        .stats =
            statCards({u"订单总数"_s, u"3"_s, u"订单总额"_s, u"￥58,640.00"_s, Tone::Info},
                      {u"待确认订单"_s, u"1"_s, u"今日新增"_s, u"1 单"_s, Tone::Warn},
                      {u"待财务确认"_s, u"1"_s, u"待确认收款"_s, u"￥3,680.00"_s, Tone::Vip},
                      StatCard{u"退款处理中"_s, u"0"_s, u"退款金额"_s, u"￥0.00"_s, Tone::Success}),
        .filters = {keywordFilter(u"订单/客户"_s, u"搜索订单号、客户或线路"_s),
                    statusFilter({u"待确认"_s, u"待收款"_s, u"出团中"_s}), ownerFilter()},
        .columns = {{u"title"_s, u"订单"_s},
                    {u"customer"_s, u"客户"_s},
                    {u"routeName"_s, u"线路"_s},
                    {u"amount"_s, u"订单金额"_s, ColumnAlign::Right},
                    {u"status"_s, u"状态"_s},
                    {u"owner"_s, u"负责人"_s}},
        .rows = {sampleOrder(u"TO-SAMPLE-001"_s, u"示例客户甲"_s, u"示例海滨五日游"_s, 36800,
                             u"待收款"_s, u"confirmed"_s, Tone::Info, u"确认订单"_s, u"周宁"_s,
                             u"2024-06-01 10:20:00"_s, u"海滨"_s),
                 sampleOrder(u"TO-SAMPLE-002"_s, u"示例客户乙"_s, u"示例古镇两日游"_s, 18160,
                             u"待确认"_s, u"reserved"_s, Tone::Warn, u"预留订单"_s, u"林晓"_s,
                             u"2024-06-02 15:45:00"_s, u"古镇"_s),
                 sampleOrder(u"TO-SAMPLE-003"_s, u"示例客户丙"_s, u"示例海滨五日游"_s, 3680,
                             u"出团中"_s, u"offline_adjustment"_s, Tone::Success, u"线下补录订单"_s,
                             u"陈默"_s, u"2024-05-28 09:00:00"_s, u"海滨"_s)},
        .timelineTitle = u"订单动态"_s,
        .timelineDesc = u"下单、收款与出团节点"_s,
        .timeline = {{u"10:20"_s, u"新订单"_s, u"TO-SAMPLE-001 已创建"_s, u"待收款"_s, Tone::Info},
                     {u"09:10"_s, u"收款登记"_s, u"TO-SAMPLE-003 登记尾款"_s, u"待财务确认"_s,
                      Tone::Vip},
                     {u"08:30"_s, u"出团"_s, u"TO-SAMPLE-003 游客已集合"_s, u"出团中"_s,
                      Tone::Success}},
        .formTitle = u"新建旅游订单"_s,
        .formFields = {textField(u"customer_name"_s, u"客户姓名"_s, u"请输入客户姓名"_s),
                       textField(u"product_name"_s, u"旅游线路"_s, u"请输入线路名称"_s),
                       FormField{.key = u"departure_date"_s,
                                 .label = u"出发日期"_s,
                                 .type = FieldType::Date},
                       FormField{.key = u"total_amount"_s,
                                 .label = u"订单金额"_s,
                                 .type = FieldType::Number,
                                 .min = 0,
                                 .precision = 2},
                       textareaField(u"remark"_s, u"备注"_s, u"请输入备注"_s)},
        .insights =
            insights(u"出发前 7 天仍未收齐尾款的订单优先跟进"_s, u"预留订单超过保留期会释放名额"_s),
    });
}

}  // namespace xianyue::modules::catalogue
