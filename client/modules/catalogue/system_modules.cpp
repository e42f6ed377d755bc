/*
 * Describes the message-notification module: seven tabs, three stat cards, keyword, category and
 * status filters, two placeholder messages, a timeline and a notification form. messagesModule
 * passes a single draft to defineModule, which adds the frame path "/frame/messages".
 */
#include "client/modules/catalogue/catalogue_parts.h"
#include "client/modules/definition_builders.h"

namespace xianyue::modules::catalogue {

using namespace Qt::StringLiterals;

ModuleDefinition messagesModule() {
    // Only three stat cards are given, so statCards appends its default fourth card. Both sample
    // rows sit in the "inbox" tab, so the other six tabs show no placeholder rows. The key
    // "category" is shared by the filter, the list column, the rows' extra fields and the form's
    // select. No default is passed to the select, so it starts on its first value, "系统通知".
    return defineModule({
        .key = u"messages"_s,
        .route = u"/messages"_s,
        .title = u"消息通知"_s,
        .section = u"系统中心"_s,
        .description = u"集中查看业务通知，维护消息模板、自动规则与短信服务"_s,
        .primaryAction = u"新建通知"_s,
        .secondaryActions = QStringList{u"规则设置"_s, u"全部已读"_s},
        .tabs = {{u"消息中心"_s, u"inbox"_s},
                 {u"消息类型"_s, u"types"_s},
                 {u"消息模板"_s, u"templates"_s},
                 {u"短信服务"_s, u"sms"_s},
                 {u"发送日志"_s, u"logs"_s},
                 {u"自动规则"_s, u"rules"_s},
                 {u"统计概览"_s, u"statistics"_s}},
        .stats =
            statCards({u"未读消息"_s, u"6"_s, u"今日新增"_s, u"3"_s, Tone::Info},
                      {u"待处理提醒"_s, u"4"_s, u"需今日处理"_s, u"2"_s, Tone::Warn},
                      {u"短信余额"_s, u"¥320.00"_s, u"预计可发"_s, u"4,000 条"_s, Tone::Success}),
        .filters = {keywordFilter(u"关键词"_s, u"搜索标题、内容或发送人"_s),
                    categoryFilter(u"消息类型"_s, {u"系统通知"_s, u"业务提醒"_s, u"审批消息"_s}),
                    statusFilter({u"未读"_s, u"已读"_s})},
        .columns = {{u"title"_s, u"标题"_s},
                    {u"category"_s, u"消息类型"_s},
                    {u"sender"_s, u"发送人"_s},
                    {u"sent_at"_s, u"发送时间"_s},
                    {u"status"_s, u"状态"_s}},
        .rows = {sampleRecord(u"sample-message-1"_s, u"团期即将截止报名"_s,
                              u"示例线路团期剩余 3 个名额"_s, u"未读"_s, u"inbox"_s, Tone::Warn,
                              {u"业务提醒"_s}, u"周宁"_s,
                              {{u"category"_s, u"业务提醒"_s},
                               {u"sender"_s, u"系统"_s},
                               {u"sent_at"_s, u"2024-06-03 09:30:00"_s}}),
                 sampleRecord(u"sample-message-2"_s, u"报销审批已通过"_s, u"差旅报销单已完成审批"_s,
                              u"已读"_s, u"inbox"_s, Tone::Success, {u"审批消息"_s}, u"林晓"_s,
                              {{u"category"_s, u"审批消息"_s},
                               {u"sender"_s, u"审批中心"_s},
                               {u"sent_at"_s, u"2024-06-02 16:05:00"_s}})},
        .timelineTitle = u"今日消息"_s,
        .timelineDesc = u"按发送时间排列的最新通知"_s,
        .timeline = {{u"09:30"_s, u"团期提醒"_s, u"示例团期名额不足"_s, u"未读"_s, Tone::Warn},
                     {u"08:45"_s, u"系统通知"_s, u"夜间数据同步完成"_s, u"已读"_s, Tone::Info}},
        .formTitle = u"新建通知"_s,
        .formFields = {textField(u"title"_s, u"通知标题"_s, u"请输入通知标题"_s),
                       selectField(u"category"_s, u"消息类型"_s,
                                   {u"系统通知"_s, u"业务提醒"_s, u"审批消息"_s}),
                       textareaField(u"content"_s, u"通知内容"_s, u"请输入通知内容"_s)},
        .insights = insights(u"未读提醒较多时，先处理与出团和收款相关的消息"_s,
                             u"短信余额不足会导致自动提醒发送失败"_s),
    });
}

}  // namespace xianyue::modules::catalogue
