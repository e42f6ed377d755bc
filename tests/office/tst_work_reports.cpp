// Work reports: the form's checks and the title it makes, then the page against the local
// service: staff write a weekly report, the administrator reads it among everyone's and deletes
// the single report of the last page, which brings the list back a page.
#include "client/core/common/dates.h"
#include "client/core/session/session_store.h"
#include "client/office/views/work_report_management_view.h"
#include "client/office/work_report.h"
#include "client/office/work_report_store.h"
#include "client/ui/confirm_box.h"
#include "client/ui/inputs.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/toast.h"
#include "tests/customers/customer_windows.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::office;

namespace {

// Triggers the accessibility press action, the same route a screen reader takes, so the control's
// own click handling runs without a synthetic mouse event. A failed QVERIFY here returns from
// press only, and the calling test goes on.
void press(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Reads the messages now held by the toast stack of the window that holds anchor. Toasts appear
// after asynchronous work, so callers poll this with QTRY_VERIFY unless a finished task has
// already waited.
QStringList toasts(QWidget* anchor) {
    return ui::ToastStack::of(anchor)->messages();
}

// Saves a picture of a view when XIANYUE_SNAPSHOTS names a folder (to look at, not to compare).
void snapshot(QWidget& view, const QString& name, QSize size = {1368, 900}) {
    // An unset or empty variable skips everything, so in ordinary runs the view is never resized
    // or shown.
    if (const QByteArray folder = qgetenv("XIANYUE_SNAPSHOTS"); !folder.isEmpty()) {
        view.resize(size);
        view.show();
        // Lets posted layout and paint events settle before the grab.
        QTest::qWait(100);
        view.grab().save(QString::fromLocal8Bit(folder) + u'/' + name + u".png"_s);
    }
}

}  // namespace

// QtTest runs the slots in declaration order against one shared service and one set of windows.
// The admin test looks for the weekly report that staffWriteAWeeklyReport submitted earlier, so
// that order matters.
class WorkReportsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void draftRefusal_data();
    void draftRefusal();
    void emptyTitleNamesTheWriter_data();
    void emptyTitleNamesTheWriter();
    void pageAfterDeletion_data();
    void pageAfterDeletion();
    void recordReadsAlternativeFields();
    void staffWriteAWeeklyReport();
    void adminReviewsAndDeletesTheLastPagesReport();

private:
    // Started once in initTestCase and kept for every test function; m_windows is built on its API
    // base, so it must exist first.
    std::unique_ptr<testing::RunningService> m_service;
    std::unique_ptr<CustomerWindows> m_windows;
};

void WorkReportsTest::initTestCase() {
    m_service = std::make_unique<testing::RunningService>();
    // If the service does not start, initTestCase fails and QtTest runs none of the other test
    // functions.
    QVERIFY(m_service->started());
    m_windows = std::make_unique<CustomerWindows>(m_service->apiBase());
}

// Each row gives the draft's type, date and summary with the refusal text expected. A null refusal
// means the draft is accepted.
void WorkReportsTest::draftRefusal_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("complete") << u"weekly"_s << u"2026-03-06"_s << u"带团"_s << QString();
    // A missing type and a missing date give one shared message.
    QTest::newRow("no type") << QString() << u"2026-03-06"_s << u"带团"_s
                             << u"请选择报表类型和报表日期"_s;
    QTest::newRow("no date") << u"daily"_s << QString() << u"带团"_s
                             << u"请选择报表类型和报表日期"_s;
    // A summary of spaces and a newline counts as empty content, so the check works on trimmed
    // text.
    QTest::newRow("content of spaces only")
        << u"daily"_s << u"2026-03-06"_s << u"  \n "_s << u"请输入工作内容"_s;
}

void WorkReportsTest::draftRefusal() {
    QFETCH(QString, type);
    QFETCH(QString, date);
    QFETCH(QString, summary);
    QFETCH(QString, refusal);
    WorkReportDraft draft;
    draft.type = type;
    draft.reportDate = date;
    draft.workSummary = summary;
    // value_or maps "no refusal" (std::nullopt) to an empty string, so one comparison covers both
    // accepted and refused rows.
    QCOMPARE(workReportDraftRefusal(draft).value_or(QString()), refusal);
}

// A blank or whitespace-only title is sent as the writer's name followed by the type's suffix. A
// title of the writer's own is sent trimmed.
void WorkReportsTest::emptyTitleNamesTheWriter_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("sent");
    QTest::newRow("weekly without title") << u"weekly"_s << u"  "_s << u"许知夏周报"_s;
    QTest::newRow("yearly without title") << u"yearly"_s << QString() << u"许知夏年报"_s;
    QTest::newRow("own title trimmed") << u"daily"_s << u" 门店日报 "_s << u"门店日报"_s;
}

void WorkReportsTest::emptyTitleNamesTheWriter() {
    QFETCH(QString, type);
    QFETCH(QString, title);
    QFETCH(QString, sent);
    WorkReportDraft draft;
    draft.type = type;
    draft.reportDate = u"2026-03-06"_s;
    draft.title = title;
    draft.workSummary = u" 回访客户 "_s;
    // The writer name passed here is used only when the draft's title is blank.
    const QJsonObject body = workReportBody(draft, u"许知夏"_s);
    QCOMPARE(body.value(u"title"_s).toString(), sent);
    // The summary is trimmed and sent twice, under both work_summary and content.
    QCOMPARE(body.value(u"work_summary"_s).toString(), u"回访客户"_s);
    QCOMPARE(body.value(u"content"_s).toString(), u"回访客户"_s);
}

// The inputs are the current page and the rows on it before a deletion; the result is the page to
// show afterwards. For example, page 2 with 1 row gives 1, page 2 with 3 rows stays at 2, and page
// 1 never goes below 1.
void WorkReportsTest::pageAfterDeletion_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("expected");
    QTest::newRow("single row on page 2") << 2 << 1 << 1;
    QTest::newRow("more rows on page 2") << 2 << 3 << 2;
    QTest::newRow("single row on page 1") << 1 << 1 << 1;
}

void WorkReportsTest::pageAfterDeletion() {
    QFETCH(int, page);
    QFETCH(int, rows);
    QFETCH(int, expected);
    QCOMPARE(office::pageAfterDeletion(page, rows), expected);
}

// The service record uses other keys: report_type, date, content and owner. The numeric id must
// come back as the string "4".
void WorkReportsTest::recordReadsAlternativeFields() {
    const auto report = workReportFromService({{u"id"_s, 4},
                                               {u"report_type"_s, u"quarterly"_s},
                                               {u"date"_s, u"2026-03-06"_s},
                                               {u"content"_s, u"内容"_s},
                                               {u"owner"_s, u"周映川"_s},
                                               {u"status"_s, u"submitted"_s}});
    QVERIFY(report);
    QCOMPARE(report->id, u"4"_s);
    // A type outside the known ones, here quarterly, is read as daily.
    QCOMPARE(report->type, u"daily"_s);
    QCOMPARE(report->reportDate, u"2026-03-06"_s);
    QCOMPARE(report->workSummary, u"内容"_s);
    QCOMPARE(report->submitter, u"周映川"_s);
    // The raw status is mapped to its display text, and a missing creation time shows as "-".
    QCOMPARE(report->status, u"已提交"_s);
    QCOMPARE(report->createdAt, u"-"_s);
    // A record without an id yields no report.
    QVERIFY(!workReportFromService({{u"title"_s, u"无编号"_s}}));
}

void WorkReportsTest::staffWriteAWeeklyReport() {
    QVERIFY(m_windows->login(u"staff"_s));
    WorkReportManagementView page(m_windows->main());
    // Waits up to 15 s for the view's first list load from the service.
    QTRY_VERIFY_WITH_TIMEOUT(!page.reports().isEmpty(), 15000);
    QCOMPARE(page.frame()->listTitle()->text(), u"我的工作报表"_s);
    // The date field starts on today's date as computed for the Shanghai time zone.
    QCOMPARE(page.dateInput()->value(), core::todayInShanghaiText());
    // A whitespace-only summary is refused by the form before anything is sent, with the
    // content-required toast.
    page.summaryInput()->setPlainText(u"   "_s);
    press(page.submitButton());
    QTRY_VERIFY(toasts(&page).contains(u"请输入工作内容"_s));

    press(page.typeButton(u"weekly"_s));
    QTRY_VERIFY(page.typeButton(u"weekly"_s)->isChecked());
    // No title is entered, so the report should come back titled with the staff member's name and
    // the weekly suffix.
    page.summaryInput()->setPlainText(u"  本周带团两次，回访客户 12 位。 "_s);
    page.planInput()->setPlainText(u"下周跟进 3 位意向客户"_s);
    press(page.submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(toasts(&page).contains(u"工作报表已提交"_s), 15000);
    // After the success toast, the list reloads, and the new report must appear with its generated
    // title and the weekly type.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(page.reports().cbegin(), page.reports().cend(),
                                         [](const WorkReport& report) {
                                             return report.title == u"许知夏周报"_s &&
                                                    report.type == u"weekly"_s;
                                         }),
                             15000);
    // The form is back to a fresh daily report.
    QVERIFY(page.typeButton(u"daily"_s)->isChecked());
    QVERIFY(page.summaryInput()->toPlainText().isEmpty());
    // Staff may not delete.
    testing::finish(page.remove(page.reports().first()));
    QVERIFY(toasts(&page).contains(u"当前账号暂无删除工作报表权限"_s));
}

void WorkReportsTest::adminReviewsAndDeletesTheLastPagesReport() {
    QVERIFY(m_windows->login(u"admin"_s));
    core::WindowContext& main = m_windows->main();
    // This uses the same store the view will use, so reports submitted here show up in the view's
    // list.
    WorkReportStore& store = main.store<WorkReportStore>();
    // Fill the list to eleven reports: the eleventh stands alone on page 2.
    WorkReportQuery all;
    // A default query is used only to read the total count across all pages.
    const auto counted = testing::finish(store.list(all));
    QVERIFY(counted.finished && !counted.failed);
    // Submits reports until the total reaches 11. With ten rows a page, the eleventh is the only
    // row on page 2. If the total is already 11 or more, nothing is added.
    for (qint64 n = counted.value->total; n < 11; ++n) {
        WorkReportDraft draft;
        // n % 9 + 1 keeps the day a single digit from 1 to 9, so it fits after the fixed "0". For
        // example, n = 9 gives 1 and n = 10 gives 2.
        draft.reportDate = u"2026-03-0%1"_s.arg(n % 9 + 1);
        draft.workSummary = u"核对第 %1 份报表"_s.arg(n);
        const QJsonObject body = workReportBody(draft, u"林望舒"_s);
        // Submitting through the store skips the form, so its checks and its reset do not run.
        QVERIFY(!testing::finish(store.submit(body)).failed);
    }
    WorkReportManagementView page(main);
    // The first page holds ten of the eleven reports.
    QTRY_VERIFY_WITH_TIMEOUT(page.reports().size() == 10, 15000);
    QCOMPARE(page.frame()->listTitle()->text(), u"员工工作报表列表"_s);
    snapshot(page, u"work-reports"_s);
    // Everyone's reports: the staff member's weekly report is among them, and its detail loads.
    WorkReportQuery everything;
    // Fifty rows a page brings every report into one answer, so the staff member's weekly report
    // is found whatever page it is on.
    everything.perPage = 50;
    const auto staffReports = testing::finish(store.list(everything));
    const auto weekly =
        std::find_if(staffReports.value->reports.cbegin(), staffReports.value->reports.cend(),
                     [](const WorkReport& report) { return report.title == u"许知夏周报"_s; });
    QVERIFY(weekly != staffReports.value->reports.cend());
    // The detail must carry the plan and submitter written in the staff test.
    const auto detail = testing::finish(store.get(weekly->id));
    QVERIFY(detail.finished && !detail.failed);
    QCOMPARE(detail.value->plan, u"下周跟进 3 位意向客户"_s);
    QCOMPARE(detail.value->submitter, u"许知夏"_s);

    page.frame()->controller()->goToPage(2);
    // Both conditions are needed: the controller's page changes before the new rows arrive.
    QTRY_VERIFY_WITH_TIMEOUT(page.reports().size() == 1 && page.frame()->controller()->page() == 2,
                             15000);
    const WorkReport last = page.reports().first();
    // The removal task is kept alive in removal while it waits for the confirmation box, which
    // must be pressed before the task can finish.
    auto removal = page.remove(last);
    ui::ConfirmBox* box = nullptr;
    QTRY_VERIFY((box = page.window()->findChild<ui::ConfirmBox*>()) != nullptr);
    press(box->confirmButton());
    QTRY_VERIFY_WITH_TIMEOUT(toasts(&page).contains(u"工作报表已删除"_s), 15000);
    // Deleting the only row on page 2 sends the controller back to page 1, as pageAfterDeletion(2,
    // 1) gives 1, and page 1 again shows ten rows.
    QTRY_VERIFY_WITH_TIMEOUT(page.frame()->controller()->page() == 1 && page.reports().size() == 10,
                             15000);
    // The deleted report's id must be gone from the reloaded list.
    QVERIFY(std::none_of(page.reports().cbegin(), page.reports().cend(),
                         [&last](const WorkReport& report) { return report.id == last.id; }));
}

QTEST_MAIN(WorkReportsTest)
#include "tst_work_reports.moc"
