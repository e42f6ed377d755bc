// The approvals page and its windows against the local service, through the host's real event
// hub: a staff member submits a request with an uploaded attachment from the create window and
// it lists as pending; the administrator approves it from its detail window; the main window
// refuses what a role may not do; a window without its data says so.
#include "client/core/session/session_store.h"
#include "client/office/approval_store.h"
#include "client/office/views/approval_attachments.h"
#include "client/office/views/approval_create_dialog.h"
#include "client/office/views/approval_detail_dialog.h"
#include "client/office/views/approval_management_view.h"
#include "client/office/views/approval_type_setting_dialog.h"
#include "client/office/views/approval_window_view.h"
#include "client/office/views/decision_prompt.h"
#include "client/ui/form_builder.h"
#include "client/ui/inputs.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/upload_control.h"
#include "tests/customers/customer_windows.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::office;

namespace {

// Presses the control through its accessibility action, as a screen reader would. If the control
// exposes no action interface, QVERIFY returns from this helper only and the calling test carries
// on.
void press(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Lists the messages currently held by the toast stack found for the anchor widget.
QStringList toasts(QWidget* anchor) {
    return ui::ToastStack::of(anchor)->messages();
}

// Saves a picture of a view when XIANYUE_SNAPSHOTS names a folder (to look at, not to compare).
void snapshot(QWidget& view, const QString& name, QSize size = {1368, 900}) {
    // The picture is taken only when the variable is set; the 100 ms wait lets layout and painting
    // settle before the grab.
    if (const QByteArray folder = qgetenv("XIANYUE_SNAPSHOTS"); !folder.isEmpty()) {
        view.resize(size);
        view.show();
        QTest::qWait(100);
        view.grab().save(QString::fromLocal8Bit(folder) + u'/' + name + u".png"_s);
    }
}

// Returns the id of the type with the given code, or an empty string when none matches.
QString typeIdByCode(const QList<ApprovalType>& types, const QString& code) {
    for (const ApprovalType& type : types) {
        if (type.code == code)
            return type.id;
    }
    return {};
}

// Searches the whole top-level window for children of type T and prefers a visible one. Otherwise
// it returns the last one found, or null when there are none.
template <class T>
T* findOpen(QWidget* within) {
    const QList<T*> found = within->window()->findChildren<T*>();
    for (T* widget : found) {
        if (widget->isVisible())
            return widget;
    }
    return found.isEmpty() ? nullptr : found.last();
}

}  // namespace

// One running service and one set of customer windows are shared by all slots. Qt Test runs the
// slots in declaration order, and adminApprovesFromTheWindow relies on the request that
// staffSubmitsWithAnAttachment created under m_title.
class ApprovalPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void staffSubmitsWithAnAttachment();
    void adminApprovesFromTheWindow();
    void mainWindowRefuses_data();
    void mainWindowRefuses();
    void typeSettingsSaveThroughTheWindow();
    void windowWithoutDataSaysSo();

private:
    // Opens a dialog window context and restores its session.
    core::WindowContext* signedInDialog();

    std::unique_ptr<testing::RunningService> m_service;
    std::unique_ptr<CustomerWindows> m_windows;
    // The title links the request submitted by staff to the approval step that follows.
    QString m_title = u"客户答谢会场地租赁报销"_s;
};

// The approval window is registered before any window opens, and the service starts before the
// windows receive its API base.
void ApprovalPagesTest::initTestCase() {
    registerApprovalWindow();
    m_service = std::make_unique<testing::RunningService>();
    QVERIFY(m_service->started());
    m_windows = std::make_unique<CustomerWindows>(m_service->apiBase());
}

// Returns null when the dialog cannot open, or when the session restore does not finish or fails.
core::WindowContext* ApprovalPagesTest::signedInDialog() {
    core::WindowContext* dialog = m_windows->openDialog();
    if (!dialog)
        return nullptr;
    const auto restored = testing::finish(dialog->store<core::SessionStore>().restoreSession());
    return restored.finished && !restored.failed ? dialog : nullptr;
}

void ApprovalPagesTest::staffSubmitsWithAnAttachment() {
    QVERIFY(m_windows->login(u"staff"_s));
    core::WindowContext& main = m_windows->main();
    ApprovalManagementView page(main, {});
    // The page loads asynchronously, so QTRY keeps the event loop running for up to 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!page.records().isEmpty(), 15000);
    QVERIFY(page.createButton());
    snapshot(page, u"approvals"_s);
    {
        // A load hands out the types and keeps them.
        const auto loaded = testing::finish(main.store<ApprovalStore>().loadTypes());
        QVERIFY2(loaded.finished && !loaded.failed, qPrintable(loaded.message));
        QVERIFY(!loaded.value->isEmpty());
        QCOMPARE(main.store<ApprovalStore>().types().size(), loaded.value->size());
    }
    // Staff may start requests but neither decide them nor keep the types.
    QVERIFY(!page.typesButton());

    core::WindowContext* dialog = signedInDialog();
    QVERIFY(dialog);
    ApprovalStore& store = main.store<ApprovalStore>();
    // Only the types returned by offeredApprovalTypes are passed to the create window, each
    // serialised to JSON.
    const QJsonArray types = [&store] {
        QJsonArray list;
        for (const ApprovalType& type : offeredApprovalTypes(store.types()))
            list.append(type.toJson());
        return list;
    }();
    // The window is driven by a JSON parameter object; create mode opens the create dialog with
    // the applicant and contact phone filled in.
    ApprovalWindowView window(*dialog, QJsonObject{{u"mode"_s, u"create"_s},
                                                   {u"approvalTypes"_s, types},
                                                   {u"applicant"_s, u"许知夏"_s},
                                                   {u"contactPhone"_s, u"13957100003"_s}});
    window.show();
    ApprovalCreateDialog* form = window.createDialog();
    QVERIFY(form);
    QCOMPARE(form->form()->value(u"applicant"_s).toString(), u"许知夏"_s);
    // type_id is filled by looking up the reimbursement type's id in the store.
    form->form()->setValue(u"type_id"_s, typeIdByCode(store.types(), u"reimbursement"_s));

    form->form()->setValue(u"title"_s, m_title);
    form->form()->setValue(u"description"_s, u"含场地与布置费用"_s);
    // Without an amount the form refuses and sends nothing.
    press(form->submitButton());
    QTRY_VERIFY2(toasts(form).contains(u"请填写大于 0 的申请金额"_s),
                 qPrintable(toasts(form).join(u" | "_s)));
    form->form()->setValue(u"amount"_s, 1880.5);
    // The attachment is a 15-byte in-memory file, so its size and bytes can be checked after
    // upload.
    QVERIFY(form->attachments()->addFile(
        ui::ChosenFile{u"场地报价单.txt"_s, u"text/plain"_s, QByteArray("quote: 1880.50\n")}));
    snapshot(window, u"approval-create"_s, {900, 800});
    press(form->submitButton());

    // The new record reaches the page asynchronously and is found by its title.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(page.records().cbegin(), page.records().cend(),
                    [this](const ApprovalRecord& record) { return record.title == m_title; }),
        15000);
    const ApprovalRecord created =
        *std::find_if(page.records().cbegin(), page.records().cend(),
                      [this](const ApprovalRecord& record) { return record.title == m_title; });
    QCOMPARE(created.status, u"pending"_s);
    // approvalAmountCell shows the full-width yen sign with no grouping: 1880.5 appears as
    // ￥1880.5.
    QCOMPARE(approvalAmountCell(created), u"￥1880.5"_s);
    QCOMPARE(created.attachments.size(), 1);
    QCOMPARE(created.attachments.first().name, u"场地报价单.txt"_s);
    QCOMPARE(created.attachments.first().size, 15);
    // The file was really stored: its address gives back its bytes.
    QVERIFY(!created.attachments.first().url.isEmpty());
    // Everything up to and including /api/ is cut from the URL to get the path the API client
    // takes; the downloaded bytes must equal the uploaded ones.
    const auto stored =
        testing::finish(main.api().binary(created.attachments.first().url.section(u"/api/"_s, 1)));
    QVERIFY2(stored.finished && !stored.failed, qPrintable(stored.message));
    QCOMPARE(*stored.value, QByteArray("quote: 1880.50\n"));
}

void ApprovalPagesTest::adminApprovesFromTheWindow() {
    QVERIFY(m_windows->login(u"admin"_s));
    core::WindowContext& main = m_windows->main();
    ApprovalManagementView page(main, {});
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(page.records().cbegin(), page.records().cend(),
                    [this](const ApprovalRecord& record) { return record.title == m_title; }),
        15000);
    const ApprovalRecord record =
        *std::find_if(page.records().cbegin(), page.records().cend(),
                      [this](const ApprovalRecord& entry) { return entry.title == m_title; });
    // Card 2 has a value only once the statistics have loaded.
    QTRY_COMPARE(page.frame()->statisticCards().at(2)->value().isEmpty(), false);

    core::WindowContext* dialog = signedInDialog();
    QVERIFY(dialog);
    ApprovalWindowView window(*dialog,
                              QJsonObject{{u"mode"_s, u"detail"_s}, {u"record"_s, record.raw}});
    window.show();
    ApprovalDetailDialog* detail = window.detailDialog();
    QVERIFY(detail);
    // The submit step's text may sit in one label or be split across several, so both are
    // accepted.
    QVERIFY(detail->shownTexts().contains(u"提交审批申请"_s) ||
            detail->shownTexts().join(u' ').contains(u"提交审批申请"_s));
    QVERIFY(detail->approveButton()->isVisible());
    press(detail->approveButton());
    // A screen reader's press clicks the way an animated click does, a moment later.
    DecisionPrompt* prompt = nullptr;
    QTRY_VERIFY((prompt = findOpen<DecisionPrompt>(&window)) != nullptr);
    // The remark is typed with surrounding spaces and must be stored trimmed.
    prompt->input()->setPlainText(u"  票据齐全  "_s);
    press(prompt->confirmButton());

    QTRY_VERIFY_WITH_TIMEOUT(detail->record().status == u"approved"_s, 15000);
    QTRY_VERIFY(toasts(&window).contains(u"审批通过成功"_s));
    QCOMPARE(detail->record().remark, u"票据齐全"_s);
    QVERIFY(!detail->approveButton()->isVisible());
    // The rebuilt content is shown by the layout from the event loop.
    QTRY_VERIFY(detail->shownTexts().join(u' ').contains(u"审批通过"_s));
    snapshot(window, u"approval-detail"_s, {900, 800});
    // The main window's page must also see the decision, although nothing in the test reloads it.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(page.records().cbegin(), page.records().cend(),
                                         [&record](const ApprovalRecord& entry) {
                                             return entry.id == record.id &&
                                                    entry.status == u"approved"_s;
                                         }),
                             15000);
}

// Each row runs a labelled action from the main page and expects a refusal message. The rows cover
// role permissions, a blank reject reason, a missing or unknown id, and an unknown label.
void ApprovalPagesTest::mainWindowRefuses_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<QString>("message");
    QTest::newRow("staff may not decide")
        << u"staff"_s << u"审批通过"_s << QJsonObject{{u"recordID"_s, u"x"_s}}
        << u"当前账号暂无审批处理权限"_s;
    QTest::newRow("staff may not keep types")
        << u"staff"_s << u"删除审批类型"_s << QJsonObject{{u"typeID"_s, u"x"_s}}
        << u"当前账号暂无审批类型设置权限"_s;
    QTest::newRow("reject needs a reason")
        << u"admin"_s << u"审批驳回"_s
        << QJsonObject{{u"recordID"_s, u"x"_s}, {u"remark"_s, u" "_s}} << u"请填写驳回原因"_s;
    QTest::newRow("missing record")
        << u"admin"_s << u"审批撤回"_s << QJsonObject{} << u"未找到审批记录"_s;
    QTest::newRow("unknown type") << u"admin"_s << u"切换审批类型状态"_s
                                  << QJsonObject{{u"typeID"_s, u"nope"_s}} << u"未找到审批类型"_s;
    QTest::newRow("unknown label")
        << u"admin"_s << u"批量删除"_s << QJsonObject{} << u"不支持的审批操作"_s;
}

void ApprovalPagesTest::mainWindowRefuses() {
    QFETCH(QString, account);
    QFETCH(QString, label);
    QFETCH(QJsonObject, values);
    QFETCH(QString, message);
    QVERIFY(m_windows->login(account));
    ApprovalManagementView page(m_windows->main(), {});
    QTRY_VERIFY_WITH_TIMEOUT(!page.records().isEmpty(), 15000);
    // The action must finish without failing; the refusal is carried in the result's success flag
    // and message, not as an error.
    const auto result = testing::finish(page.runAction(label, values, true));
    QVERIFY(result.finished && !result.failed);
    QVERIFY(!result.value->success);
    QCOMPARE(result.value->message, message);
}

// The code is typed in mixed case and comes back lower-case, as a non-system type with sort 60.
void ApprovalPagesTest::typeSettingsSaveThroughTheWindow() {
    QVERIFY(m_windows->login(u"admin"_s));
    core::WindowContext& main = m_windows->main();
    ApprovalManagementView page(main, {});
    QTRY_VERIFY_WITH_TIMEOUT(!main.store<ApprovalStore>().types().isEmpty(), 15000);
    core::WindowContext* dialog = signedInDialog();
    QVERIFY(dialog);
    QJsonArray types;
    for (const ApprovalType& type : main.store<ApprovalStore>().types())
        types.append(type.toJson());
    ApprovalWindowView window(
        *dialog, QJsonObject{{u"mode"_s, u"type-settings"_s}, {u"approvalTypes"_s, types}});
    window.show();
    ApprovalTypeSettingDialog* settings = window.typeDialog();
    QVERIFY(settings);
    snapshot(window, u"approval-types"_s, {980, 760});
    settings->form()->setValue(u"name"_s, u"用车申请"_s);
    settings->form()->setValue(u"code"_s, u"Vehicle_Apply"_s);
    press(settings->saveButton());
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(settings->types().cbegin(), settings->types().cend(),
                                         [](const ApprovalType& type) {
                                             return type.code == u"vehicle_apply"_s &&
                                                    !type.system && type.sort == 60;
                                         }),
                             15000);
    QVERIFY(toasts(settings).contains(u"审批类型已保存"_s));
    // The main window's page hears of it too: the new type is a filter choice there.
    QTRY_VERIFY(typeIdByCode(main.store<ApprovalStore>().types(), u"vehicle_apply"_s) != QString());
}

// A detail window opened without a record shows no detail dialog, only the page title and a
// no-data label.
void ApprovalPagesTest::windowWithoutDataSaysSo() {
    core::WindowContext* dialog = m_windows->openDialog();
    QVERIFY(dialog);
    ApprovalWindowView window(*dialog, QJsonObject{{u"mode"_s, u"detail"_s}});
    QVERIFY(!window.detailDialog());
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts.append(label->text());
    QVERIFY(texts.contains(u"审批管理"_s));
    QVERIFY(texts.contains(u"未找到窗口数据"_s));
}

QTEST_MAIN(ApprovalPagesTest)
#include "tst_approval_pages.moc"
