// The approval rules the page, its forms and its export share: the list query per tab and
// filter, leave days, the synthetic history, the type code rule and order, the reimbursement
// card and the export's cells.
#include "client/core/common/dates.h"
#include "client/office/approval_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::office;

using Pairs = QList<std::pair<QString, QString>>;
// Registers the list of key/value pairs as a metatype so QTest data columns can hold the expected
// query items; addColumn<Pairs> in listQuery_data depends on it.
Q_DECLARE_METATYPE(Pairs)

class ApprovalRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each x_data slot fills a table, and QtTest runs the slot of the same name once per newRow
    // with that row's values.
    void listQuery_data();
    void listQuery();
    void leaveDays_data();
    void leaveDays();
    void draftRefusal_data();
    void draftRefusal();
    void leaveBodySendsInclusiveDays();
    void syntheticHistory_data();
    void syntheticHistory();
    void serviceHistoryIsKept();
    void typeCode_data();
    void typeCode();
    void offeredTypesAreEnabledAndSorted();
    void nextSortStartsAfterTheLargest();
    void reimbursementCard_data();
    void reimbursementCard();
    void amountCells_data();
    void amountCells();
    void recordReadsAlternativeFields();
    void timeText_data();
    void timeText();
    void draftTravelsThroughTheRelay();
};

// Every expected list begins with the two paging pairs, in the order page then per_page, so
// listQuery can drop exactly those two with mid(2) when it checks the export form of the same
// query.
void ApprovalRulesTest::listQuery_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("typeId");
    QTest::addColumn<QString>("status");
    QTest::addColumn<Pairs>("expected");
    // These values match the page 2 and 20 per page that listQuery sets on the query, so they
    // appear as text in the expected items.
    const Pairs paging = {{u"page"_s, u"2"_s}, {u"per_page"_s, u"20"_s}};
    QTest::newRow("all without filters")
        << u"all"_s << QString() << QString() << QString() << paging;
    // The pending tab adds two pairs, status=pending and view=pending_me, in that order; the
    // approved tab below adds only status.
    QTest::newRow("pending tab asks for mine")
        << u"pending"_s << QString() << QString() << QString()
        << paging + Pairs{{u"status"_s, u"pending"_s}, {u"view"_s, u"pending_me"_s}};
    QTest::newRow("approved tab") << u"approved"_s << QString() << QString() << QString()
                                  << paging + Pairs{{u"status"_s, u"approved"_s}};
    // The approved tab with status rejected yields status=rejected alone, so an explicit status
    // filter replaces the tab's status rather than adding a second status pair.
    QTest::newRow("status filter wins over the tab")
        << u"approved"_s << QString() << QString() << u"rejected"_s
        << paging + Pairs{{u"status"_s, u"rejected"_s}};
    // The keyword is sent trimmed ("  报销 " becomes "报销"), and type_id follows keyword in the
    // expected order.
    QTest::newRow("keyword trimmed, type kept")
        << u"all"_s << u"  报销 "_s << u"t-1"_s << QString()
        << paging + Pairs{{u"keyword"_s, u"报销"_s}, {u"type_id"_s, u"t-1"_s}};
    // A keyword of only spaces trims to empty and is left out entirely, so only the paging pairs
    // remain.
    QTest::newRow("blank keyword left out")
        << u"all"_s << u"   "_s << QString() << QString() << paging;
}

void ApprovalRulesTest::listQuery() {
    QFETCH(QString, tab);
    QFETCH(QString, keyword);
    QFETCH(QString, typeId);
    QFETCH(QString, status);
    QFETCH(Pairs, expected);
    ApprovalListQuery query;
    query.page = 2;
    query.perPage = 20;
    query.tab = tab;
    query.keyword = keyword;
    query.typeId = typeId;
    query.status = status;
    // items(true) includes paging; the line below checks the same call without it.
    QCOMPARE(query.items(true), expected);
    // The export sends the same filters without paging.
    QCOMPARE(query.items(false), expected.mid(2));
}

// Both ends count: 1 to 3 March is 3 days, and 27 February to 2 March 2026 is 4 days (27, 28, 1,
// 2, as 2026 has no 29 February). An end before the start, a missing end, or a day that does not
// exist (30 February) all give 0, never a negative count.
void ApprovalRulesTest::leaveDays_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("days");
    QTest::newRow("three days inclusive") << u"2026-03-01"_s << u"2026-03-03"_s << 3;
    QTest::newRow("one day") << u"2026-03-01"_s << u"2026-03-01"_s << 1;
    QTest::newRow("across a month end") << u"2026-02-27"_s << u"2026-03-02"_s << 4;
    QTest::newRow("end before start") << u"2026-03-03"_s << u"2026-03-01"_s << 0;
    QTest::newRow("missing end") << u"2026-03-03"_s << QString() << 0;
    QTest::newRow("no real day") << u"2026-02-30"_s << u"2026-03-01"_s << 0;
}

void ApprovalRulesTest::leaveDays() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, days);
    QCOMPARE(inclusiveLeaveDays(start, end), days);
}

// Each row starts from a complete draft and spoils the one field it names; an empty field name
// keeps the draft complete and expects no refusal. An amount of "0" and one of "abc" get the same
// refusal, so the amount must parse as a number above zero. Leave rows pass leave=true and are
// refused on their dates and handover instead.
void ApprovalRulesTest::draftRefusal_data() {
    QTest::addColumn<bool>("leave");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("complete amount draft") << false << QString() << QString() << QString();
    QTest::newRow("blank title") << false << u"title"_s << u"  "_s << u"请完整填写审批信息"_s;
    QTest::newRow("blank description")
        << false << u"description"_s << u" "_s << u"请完整填写审批信息"_s;
    QTest::newRow("custom type needs an amount")
        << false << u"amount"_s << u"0"_s << u"请填写大于 0 的申请金额"_s;
    QTest::newRow("amount not a number")
        << false << u"amount"_s << u"abc"_s << u"请填写大于 0 的申请金额"_s;
    QTest::newRow("complete leave draft") << true << QString() << QString() << QString();
    // An end of 28 February precedes the fixed start of 1 March, so the dates are refused with the
    // same message as a missing handover.
    QTest::newRow("leave ends before it starts")
        << true << u"end"_s << u"2026-02-28"_s << u"请完整填写请假日期和工作交接人"_s;
    QTest::newRow("leave without handover")
        << true << u"handover"_s << u" "_s << u"请完整填写请假日期和工作交接人"_s;
}

void ApprovalRulesTest::draftRefusal() {
    QFETCH(bool, leave);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    ApprovalDraft draft;
    draft.typeId = u"t-1"_s;
    draft.title = u"场地费用"_s;
    draft.applicant = u"许知夏"_s;
    draft.description = u"客户答谢会"_s;
    draft.amount = u"1280"_s;
    draft.startDate = u"2026-03-01"_s;
    draft.endDate = u"2026-03-03"_s;
    draft.handover = u"周映川"_s;
    // Only the named field is overwritten; any other value of field leaves the draft as filled
    // above.
    if (field == u"title")
        draft.title = value;
    else if (field == u"description")
        draft.description = value;
    else if (field == u"amount")
        draft.amount = value;
    else if (field == u"end")
        draft.endDate = value;
    else if (field == u"handover")
        draft.handover = value;
    // value_or(QString()) turns "no refusal" into an empty string so it compares equal to the
    // empty refusal column of complete rows.
    QCOMPARE(approvalDraftRefusal(draft, leave).value_or(QString()), refusal);
}

// For a leave draft the body has a trimmed title, the inclusive day count in content (1 to 3 March
// gives 3) and no amount key, and it copies each attachment's url and size.
void ApprovalRulesTest::leaveBodySendsInclusiveDays() {
    ApprovalDraft draft;
    draft.typeId = u"leave-type"_s;
    draft.title = u" 年假 "_s;
    draft.applicant = u"许知夏"_s;
    draft.description = u"调休"_s;
    draft.startDate = u"2026-03-01"_s;
    draft.endDate = u"2026-03-03"_s;
    draft.handover = u"周映川"_s;
    // The attachment is given as name, size and url, which the url and size checks at the end read
    // back.
    draft.attachments = {{u"票据.pdf"_s, 2048, u"/api/files/abc"_s}};
    // The third argument is the signed-in id; it is empty here, which is what the applicant_id
    // check below relies on.
    const QJsonObject body = approvalCreateBody(draft, true, QString());
    const QJsonObject content = body.value(u"content"_s).toObject();
    QCOMPARE(body.value(u"title"_s).toString(), u"年假"_s);
    QCOMPARE(content.value(u"leave_days"_s).toInt(), 3);
    QVERIFY(!content.contains(u"amount"_s));
    // Without a signed-in id the applicant id is left out, not sent empty.
    QVERIFY(!content.contains(u"applicant_id"_s));
    const QJsonObject file = body.value(u"attachments"_s).toArray().first().toObject();
    QCOMPARE(file.value(u"url"_s).toString(), u"/api/files/abc"_s);
    QCOMPARE(file.value(u"size"_s).toInt(), 2048);
}

// With no history field in the service data, every row gets a submit entry, and approved, rejected
// and cancelled records get one closing entry too. The closing actor is the approver for approval
// or rejection, a generic approver label when no approver name is given, and the applicant for a
// withdrawal.
void ApprovalRulesTest::syntheticHistory_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("approver");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("lastActor");
    QTest::newRow("pending") << u"pending"_s << u"林望舒"_s << QStringList{u"提交审批申请"_s}
                             << u"许知夏"_s;
    QTest::newRow("approved by the approver")
        << u"approved"_s << u"林望舒"_s << QStringList{u"提交审批申请"_s, u"审批通过"_s}
        << u"林望舒"_s;
    QTest::newRow("rejected without approver")
        << u"rejected"_s << QString() << QStringList{u"提交审批申请"_s, u"审批驳回"_s}
        << u"审批人"_s;
    QTest::newRow("withdrawn by the applicant")
        << u"cancelled"_s << u"林望舒"_s << QStringList{u"提交审批申请"_s, u"撤回审批"_s}
        << u"许知夏"_s;
}

void ApprovalRulesTest::syntheticHistory() {
    QFETCH(QString, status);
    QFETCH(QString, approver);
    QFETCH(QStringList, actions);
    QFETCH(QString, lastActor);
    const auto record = approvalFromService({{u"id"_s, u"r-1"_s},
                                             {u"status"_s, status},
                                             {u"applicant_name"_s, u"许知夏"_s},
                                             {u"approver_name"_s, approver},
                                             {u"approval_remark"_s, u"同意"_s},
                                             {u"created_at"_s, u"2026-03-01T01:00:00Z"_s},
                                             {u"updated_at"_s, u"2026-03-02T02:30:00Z"_s}});
    QVERIFY(record);
    QStringList shown;
    for (const ApprovalHistoryEntry& entry : record->history)
        shown.append(entry.action);
    QCOMPARE(shown, actions);
    // The submit entry takes its time from created_at; 01:00Z is expected as 09:00, eight hours
    // later, without seconds.
    QCOMPARE(record->history.first().time, u"2026-03-01 09:00"_s);
    QCOMPARE(record->history.last().actor, lastActor);
    // A pending record has only the submit entry, so the closing time, taken from updated_at
    // (02:30Z shown as 10:30), is checked only when a second entry exists.
    if (actions.size() > 1)
        QCOMPARE(record->history.last().time, u"2026-03-02 10:30"_s);
}

// The history arrives as JSON text inside a string field and is parsed and kept instead of being
// built from the status. The first entry has neither id nor action, so it gets the id history-0
// and a generic action; the second has no operator, so its actor falls back to the applicant name.
void ApprovalRulesTest::serviceHistoryIsKept() {
    const QJsonArray history{QJsonObject{{u"operator_name"_s, u"林望舒"_s}},
                             QJsonObject{{u"id"_s, u"h9"_s}, {u"action"_s, u"审批通过"_s}}};
    // The record's id is read from request_id here, as no id field is given.
    const auto record = approvalFromService(
        {{u"request_id"_s, u"r-2"_s},
         {u"applicant_name"_s, u"许知夏"_s},
         {u"history"_s, QString::fromUtf8(QJsonDocument(history).toJson(QJsonDocument::Compact))}});
    QVERIFY(record);
    QCOMPARE(record->history.size(), 2);
    QCOMPARE(record->history.at(0).id, u"history-0"_s);
    QCOMPARE(record->history.at(0).action, u"审批流转"_s);
    QCOMPARE(record->history.at(0).actor, u"林望舒"_s);
    QCOMPARE(record->history.at(1).actor, u"许知夏"_s);
}

// Capitals are accepted and an empty code is allowed. Otherwise the code must be 2 to 50
// characters and may not start with a digit: 'a' plus 49 'b' is 50 and passes, 'a' plus 50 'b' is
// 51 and is refused. A blank name gets its own refusal even with a valid code.
void ApprovalRulesTest::typeCode_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("capitals are lowered") << u"用车申请"_s << u"Vehicle_Apply"_s << QString();
    QTest::newRow("empty code is fine") << u"用车申请"_s << QString() << QString();
    QTest::newRow("starts with a digit")
        << u"用车申请"_s << u"1car"_s << u"类型编码请使用 2-50 位小写字母、数字、中划线或下划线"_s;
    QTest::newRow("one letter is too short")
        << u"用车申请"_s << u"a"_s << u"类型编码请使用 2-50 位小写字母、数字、中划线或下划线"_s;
    QTest::newRow("fifty characters") << u"x"_s << u"a"_s + QString(49, u'b') << QString();
    QTest::newRow("fifty-one characters")
        << u"x"_s << u"a"_s + QString(50, u'b')
        << u"类型编码请使用 2-50 位小写字母、数字、中划线或下划线"_s;
    QTest::newRow("blank name") << u"  "_s << u"car"_s << u"请输入审批类型名称"_s;
}

void ApprovalRulesTest::typeCode() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, refusal);
    QCOMPARE(approvalTypeRefusal(name, code).value_or(QString()), refusal);
    // Normalising trims and lower-cases; it does not depend on the row, so the same check repeats
    // for every row.
    QCOMPARE(normalisedApprovalTypeCode(u" Vehicle_Apply "_s), u"vehicle_apply"_s);
}

// Entries name their id as type_id or id and their name as name or type_name, and sort may be a
// number or numeric text. Five entries give four types, and the last kept one (b) has no name, so
// it gets a default name. offeredApprovalTypes keeps only enabled types (is_active false drops
// "off", is_enabled "true" keeps b) and orders them a, b, c, matching their sorts 10, 20, 30.
void ApprovalRulesTest::offeredTypesAreEnabledAndSorted() {
    const QList<ApprovalType> types = approvalTypesFromService(QJsonArray{
        QJsonObject{{u"type_id"_s, u"c"_s}, {u"name"_s, u"采购"_s}, {u"sort"_s, 30}},
        QJsonObject{{u"id"_s, u"a"_s}, {u"type_name"_s, u"请假"_s}, {u"sort"_s, u"10"_s}},
        QJsonObject{{u"type_id"_s, u"off"_s}, {u"sort"_s, 5}, {u"is_active"_s, false}},
        QJsonObject{{u"name"_s, u"无编号"_s}},
        QJsonObject{{u"type_id"_s, u"b"_s}, {u"sort"_s, 20}, {u"is_enabled"_s, u"true"_s}}});
    QCOMPARE(types.size(), 4);
    QStringList ids;
    for (const ApprovalType& type : offeredApprovalTypes(types))
        ids.append(type.id);
    QCOMPARE(ids, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    QCOMPARE(types.at(3).name, u"未命名类型"_s);
}

// An empty list and a list whose largest sort is negative both start at 10; otherwise the next
// sort is the largest plus 10, so 50 gives 60.
void ApprovalRulesTest::nextSortStartsAfterTheLargest() {
    QCOMPARE(nextApprovalTypeSort({}), 10.0);
    ApprovalType negative;
    negative.sort = -40;
    QCOMPARE(nextApprovalTypeSort({negative}), 10.0);
    ApprovalType high;
    high.sort = 50;
    QCOMPARE(nextApprovalTypeSort({negative, high}), 60.0);
}

// Type code reimbursement or expense, or a type name containing 报销, marks a reimbursement; only
// pending and approved records count, so rejected and cancelled reimbursements and an approved
// purchase do not.
void ApprovalRulesTest::reimbursementCard_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<bool>("counts");
    QTest::newRow("pending reimbursement")
        << u"pending"_s << u"reimbursement"_s << u"费用"_s << true;
    QTest::newRow("approved expense") << u"approved"_s << u"expense"_s << u"费用"_s << true;
    QTest::newRow("named 报销") << u"pending"_s << u"custom"_s << u"差旅报销"_s << true;
    QTest::newRow("rejected reimbursement")
        << u"rejected"_s << u"reimbursement"_s << u"费用报销"_s << false;
    QTest::newRow("cancelled reimbursement")
        << u"cancelled"_s << u"reimbursement"_s << u"费用报销"_s << false;
    QTest::newRow("purchase") << u"approved"_s << u"purchase"_s << u"采购申请"_s << false;
}

void ApprovalRulesTest::reimbursementCard() {
    QFETCH(QString, status);
    QFETCH(QString, code);
    QFETCH(QString, typeName);
    QFETCH(bool, counts);
    const auto record = approvalFromService({{u"id"_s, u"r"_s},
                                             {u"status"_s, status},
                                             {u"type_code"_s, code},
                                             {u"type_name"_s, typeName},
                                             {u"amount"_s, 12345.67}});
    QVERIFY(record);
    QCOMPARE(countsAsReimbursement(*record), counts);
    // This second record is an approved reimbursement whose amount, 4321.33, is read from content
    // given as JSON text; it counts in every row.
    const auto other = approvalFromService({{u"id"_s, u"o"_s},
                                            {u"status"_s, u"approved"_s},
                                            {u"type_code"_s, u"reimbursement"_s},
                                            {u"content"_s, u"{\"amount\": 4321.33}"_s}});
    const double sum = reimbursementSum({*record, *other});
    // When the first record counts, the sum is 12345.67 + 4321.33 = 16667.00, shown as ￥1.7万; when
    // it does not, only 4321.33 remains and it shows as ￥0.4万, in units of ten thousand with one
    // decimal.
    QCOMPARE(reimbursementCardText(sum), counts ? u"￥1.7万"_s : u"￥0.4万"_s);
}

void ApprovalRulesTest::amountCells_data() {
    QTest::addColumn<QJsonObject>("service");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("exported");
    QTest::newRow("amount") << QJsonObject{{u"amount"_s, 1280.5}} << u"￥1280.5"_s << u"￥1280.5"_s;
    QTest::newRow("amount from content")
        << QJsonObject{{u"content"_s, QJsonObject{{u"refund_amount"_s, u"86.456"_s}}}}
        << u"￥86.46"_s << u"￥86.46"_s;
    QTest::newRow("leave days") << QJsonObject{{u"amount"_s, 0},
                                               {u"content"_s,
                                                QJsonObject{{u"start_date"_s, u"2026-03-01"_s},
                                                            {u"end_date"_s, u"2026-03-02"_s}}}}
                                << u"2 天"_s << u"2 天"_s;
    QTest::newRow("nothing") << QJsonObject{{u"amount"_s, 0}} << u"-"_s << u"- 天"_s;
}

void ApprovalRulesTest::amountCells() {
    QFETCH(QJsonObject, service);
    QFETCH(QString, cell);
    QFETCH(QString, exported);
    // A record is only built when it has an id, so each row gets one before parsing.
    service.insert(u"id"_s, u"r"_s);
    const auto record = approvalFromService(service);
    QVERIFY(record);
    QCOMPARE(approvalAmountCell(*record), cell);
    QCOMPARE(approvalExportAmountCell(*record), exported);
    // Index 1 holds this record's exported row and column 5 its amount, which must equal
    // approvalExportAmountCell.
    QCOMPARE(approvalExportRows({*record}).at(1).at(5).toString(), exported);
}

void ApprovalRulesTest::recordReadsAlternativeFields() {
    // Data without any id yields no record at all.
    QVERIFY(!approvalFromService({{u"title"_s, u"no id"_s}}));
    // A numeric id 7 becomes the text "7", an unknown status falls back to pending, and absent
    // fields take default texts. Applicant, approver and description come from content given as
    // JSON text. A negative attachment size becomes 0 and an attachment without a name gets a
    // default one; a missing created_at shows as "-".
    const auto record = approvalFromService(
        {{u"id"_s, 7},
         {u"status"_s, u"unknown"_s},
         {u"content"_s,
          u"{\"applicant_name\":\"沈若溪\",\"approver_name\":\"财务组\","
          "\"description\":\"说明\"}"_s},
         {u"attachments"_s,
          QJsonArray{QJsonObject{{u"original_name"_s, u"a.pdf"_s}, {u"size"_s, -3}},
                     QJsonObject{}}}});
    QVERIFY(record);
    QCOMPARE(record->id, u"7"_s);
    QCOMPARE(record->status, u"pending"_s);
    QCOMPARE(record->requestNo, u"-"_s);
    QCOMPARE(record->title, u"未命名审批"_s);
    QCOMPARE(record->typeName, u"审批"_s);
    QCOMPARE(record->applicant, u"沈若溪"_s);
    QCOMPARE(record->approver, u"财务组"_s);
    QCOMPARE(record->department, u"未分配部门"_s);
    QCOMPARE(record->description, u"说明"_s);
    QCOMPARE(record->attachments.at(0).name, u"a.pdf"_s);
    QCOMPARE(record->attachments.at(0).size, 0);
    QCOMPARE(record->attachments.at(1).name, u"未命名附件"_s);
    QCOMPARE(record->createdAt, u"-"_s);
}

void ApprovalRulesTest::timeText_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    // 16:05:09Z is expected as 00:05 on the next day, eight hours later with seconds dropped.
    // Month 13 does not parse, so the text is kept with the T replaced by a space and the fraction
    // and offset cut off; blank text gives "-".
    QTest::newRow("utc time") << u"2026-03-01T16:05:09Z"_s << u"2026-03-02 00:05"_s;
    QTest::newRow("unreadable keeps its text")
        << u"2026-13-01T10:00:00.123+08:00"_s << u"2026-13-01 10:00:00"_s;
    QTest::newRow("empty") << u" "_s << u"-"_s;
}

void ApprovalRulesTest::timeText() {
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QCOMPARE(approvalTimeText(value), shown);
}

void ApprovalRulesTest::draftTravelsThroughTheRelay() {
    ApprovalDraft draft;
    draft.typeId = u"t"_s;
    draft.title = u"标题"_s;
    draft.attachments = {{u"a.pdf"_s, 12, u"/api/files/1"_s}, {u"b.png"_s, 34, QString()}};
    // toValues flattens the draft for the relay and fromValues rebuilds it; title, url and size
    // survive, including an attachment whose url is empty.
    const QJsonObject values = draft.toValues();
    // The relay carries only texts, numbers and flags: the attachments travel as a JSON text.
    QVERIFY(values.value(u"attachments"_s).isString());
    const ApprovalDraft back = ApprovalDraft::fromValues(values);
    QCOMPARE(back.title, draft.title);
    QCOMPARE(back.attachments.size(), 2);
    QCOMPARE(back.attachments.at(0).url, u"/api/files/1"_s);
    QCOMPARE(back.attachments.at(1).size, 34);
}

QTEST_GUILESS_MAIN(ApprovalRulesTest)
#include "tst_approval_rules.moc"
