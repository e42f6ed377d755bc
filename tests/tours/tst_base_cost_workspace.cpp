// The base-cost workspace against a scripted service: the ready chain of "确认叠加并分摊", the
// mismatch and empty-order refusals, a 409 dropping the preview, refusals before any prompt for
// a sheet a final settlement uses, a long draft saved whole; and the main window's relay answers.
#include "client/core/api/api_config.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/tours/base_cost_requests.h"
#include "client/tours/views/base_cost_item_editor.h"
#include "client/tours/views/base_cost_void_prompt.h"
#include "client/tours/views/product_base_cost_window.h"
#include "client/tours/views/product_base_cost_workspace.h"
#include "client/ui/confirm_box.h"
#include "client/ui/toast.h"
#include "tests/core/session/task_outcome.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::tours;
using namespace xianyue::tours::views;

namespace {

// One gateway call as the service received it: the action name and the whole payload, so a test
// can find a call's position in actions() and read back what was sent.
struct RecordedCall {
    QString action;
    QJsonObject payload;
};

// A small stand-in for the service, keeping one sheet.
struct FakeService {
    // Every answer() appends here before it dispatches, so calls that then throw are still
    // recorded in order: a failing confirm, or an unknown action.
    QList<RecordedCall> calls;
    // Also drives list-pools: while this is empty, the listing has no rows and the workspace opens
    // with no sheet.
    QJsonObject sheet;  // empty: none yet
    // Replaced as a whole by create-pool and update-draft, and served one page at a time by
    // get-pool.
    QJsonArray items;
    // The count of valid orders the preview reports. A value of 0 makes the workspace refuse to
    // confirm, as in the "no orders" row.
    int eligible = 3;
    // A total that differs from the items' sum makes the preview disagree with the draft. For
    // example, "99.00" against one item of 100 is the "mismatch" row.
    QString previewTotal;   // empty: the items' sum
    // A nonzero value makes both confirm and reallocate throw an ApiRequestError with this status.
    // 409 is the conflict case.
    int confirmStatus = 0;  // a failure status for confirm, 0: success
    // Read by settlement-impact: true reports has_settled_impact, with a reason naming order
    // DD001.
    bool referenced = false;

    // The recorded action names in call order, for contains and indexOf checks on the order of
    // requests.
    QStringList actions() const {
        QStringList list;
        for (const RecordedCall& call : calls)
            list.append(call.action);
        return list;
    }

    // Adds the amounts in whole fen rather than as decimals, then turns the sum back into text
    // with BaseCostAmount. For example, "0.10" and "0.2" give 10 + 20 = 30 fen.
    QString itemsSum() const {
        qint64 fen = 0;
        for (const QJsonValue& item : items)
            fen += BaseCostAmount::parse(item.toObject().value(u"amount"_s).toString())->fen();
        return BaseCostAmount::fromFen(fen).text();
    }

    // Copies the stored sheet and adds one page of items. items_total and total_amount still cover
    // every item, not just the slice. With 25 items and size 10, page 2 holds indexes 10 to 19,
    // and page 3 stops at 24 through the items.size() bound.
    QJsonObject sheetAnswer(int page, int size) const {
        QJsonObject answer = sheet;
        QJsonArray slice;
        for (int i = (page - 1) * size; i < items.size() && i < page * size; ++i)
            slice.append(items.at(i));
        answer.insert(u"items"_s, slice);
        answer.insert(u"items_total"_s, int(items.size()));
        answer.insert(u"total_amount"_s, itemsSum());
        return answer;
    }

    // Dispatches on the action name. The query's page and per_page default to 1 and 10 when they
    // are absent. An action not matched below falls through to a thrown 500 error.
    QJsonValue answer(const QString& action, const QJsonObject& payload) {
        calls.append({action, payload});
        const QJsonObject query = payload.value(u"query"_s).toObject();
        const int page = query.value(u"page"_s).toInt(1);
        const int size = query.value(u"per_page"_s).toInt(10);
        // Answers with at most one summary row, wrapped in data and total like a paged listing.
        if (action == u"list-pools") {
            QJsonArray rows;
            if (!sheet.isEmpty())
                rows.append(QJsonObject{{u"pool_id"_s, sheet.value(u"pool_id"_s)},
                                        {u"pool_no"_s, u"JCCB0001"_s},
                                        {u"status"_s, sheet.value(u"status"_s)},
                                        {u"item_count"_s, int(items.size())}});
            return QJsonObject{{u"data"_s, rows}, {u"total"_s, int(rows.size())}};
        }
        if (action == u"get-pool")
            return sheetAnswer(page, size);
        // Both actions replace the items and rebuild the sheet as a fresh draft. Fields set
        // earlier, such as current_run_no, are dropped.
        if (action == u"create-pool" || action == u"update-draft") {
            const QJsonObject draft = payload.value(u"draft"_s).toObject();
            items = draft.value(u"items"_s).toArray();
            // With no sheet the version reads 0, so the first save yields version 1, the value the
            // confirm test expects back. A sheet seeded at version 4 would become 5.
            const int version = sheet.value(u"version"_s).toInt() + 1;
            sheet = {{u"pool_id"_s, u"pool-1"_s},
                     {u"pool_no"_s, u"JCCB0001"_s},
                     {u"status"_s, u"draft"_s},
                     {u"version"_s, version}};
            return sheetAnswer(1, 10);
        }
        // Echoes the sheet's version with the fixed fingerprint fp-1 and token token-1. The
        // confirm test expects all three back in the confirm payload. The allocation page is
        // always empty.
        if (action == u"preview") {
            return QJsonObject{
                {u"eligible_order_count"_s, eligible},
                {u"total_amount"_s, previewTotal.isEmpty() ? itemsSum() : previewTotal},
                {u"version"_s, sheet.value(u"version"_s)},
                {u"order_fingerprint"_s, u"fp-1"_s},
                {u"preview_token"_s, u"token-1"_s},
                {u"allocation_page"_s, QJsonObject{{u"data"_s, QJsonArray()}, {u"total"_s, 0}}}};
        }
        // When confirmStatus is set, the throw comes before any change, so the sheet stays a
        // draft. Otherwise the sheet becomes active and its run number goes up by one, from 0 when
        // absent.
        if (action == u"confirm" || action == u"reallocate") {
            if (confirmStatus)
                throw core::ApiRequestError(u"分摊预览已失效"_s, confirmStatus);
            sheet.insert(u"status"_s, u"active"_s);
            sheet.insert(u"current_run_no"_s, sheet.value(u"current_run_no"_s).toInt() + 1);
            return sheetAnswer(1, 10);
        }
        // A fixed page: one completed order DD001 with a single allocation of 33.34.
        if (action == u"list-allocations")
            return QJsonObject{
                {u"data"_s, QJsonArray{QJsonObject{
                                {u"order_id"_s, u"o1"_s},
                                {u"order_no"_s, u"DD001"_s},
                                {u"status"_s, u"completed"_s},
                                {u"item_allocations"_s,
                                 QJsonArray{QJsonObject{{u"category_name"_s, u"推广"_s},
                                                        {u"allocated_amount"_s, u"33.34"_s}}}}}}},
                {u"total"_s, 1}};
        // The reason is an empty string unless the sheet is referenced.
        if (action == u"settlement-impact")
            return QJsonObject{{u"has_settled_impact"_s, referenced},
                               {u"reason"_s, referenced ? u"订单 DD001 已最终结算"_s : QString()}};
        // A fixed answer saying the sheet is stale: 3 current orders against 4 eligible, version
        // 5, with the new fingerprint fp-2 and token token-2.
        if (action == u"reallocation-preview")
            return QJsonObject{{u"is_stale"_s, true},
                               {u"current_order_count"_s, 3},
                               {u"eligible_order_count"_s, 4},
                               {u"version"_s, 5},
                               {u"order_fingerprint"_s, u"fp-2"_s},
                               {u"preview_token"_s, u"token-2"_s}};
        // Marks the sheet voided and keeps its items.
        if (action == u"void") {
            sheet.insert(u"status"_s, u"voided"_s);
            return sheetAnswer(1, 10);
        }
        throw core::ApiRequestError(u"unexpected"_s, 500);
    }
};

// Sends every workspace call to the shared service and returns its answer. Because the service is
// shared, the test can still inspect it after the workspace takes ownership of this gateway. An
// ApiRequestError thrown by answer() leaves through the task to whoever awaits it.
class ScriptedGateway : public BaseCostGateway {
public:
    explicit ScriptedGateway(std::shared_ptr<FakeService> service)
        : m_service(std::move(service)) {}

    QCoro::Task<QJsonValue> call(QString action, QJsonObject payload) override {
        co_return m_service->answer(action, payload);
    }

private:
    std::shared_ptr<FakeService> m_service;
};

// Answers every confirmation box and void prompt that opens in `window`, and counts them.
class PromptAnswerer : public QObject {
public:
    // Polls every 20 ms. The timer is a child of this object, so polling stops when the answerer
    // goes out of scope at the end of a test.
    PromptAnswerer(QWidget* window, bool accept) : m_window(window), m_accept(accept) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &PromptAnswerer::answer);
        timer->start(20);
    }
    // The number of prompts answered. Refusal tests expect 0, which proves the workspace refused
    // before showing any prompt.
    int asked = 0;
    QStringList titles;

private:
    // A dynamic "answered" property marks each handled box, so a box still open on the next tick
    // is neither counted nor clicked again. Finished boxes are skipped.
    void answer() {
        for (ui::ConfirmBox* box : m_window->findChildren<ui::ConfirmBox*>()) {
            if (box->isFinished() || box->property("answered").toBool())
                continue;
            box->setProperty("answered", true);
            ++asked;
            titles.append(box->accessibleName());
            (m_accept ? box->confirmButton() : box->cancelButton())->click();
        }
        // Void prompts get the reason "录入错误" typed in before the click.
        // voidingAsksForAReasonAndSendsIt reads that text back from the void payload.
        for (BaseCostVoidPrompt* prompt : m_window->findChildren<BaseCostVoidPrompt*>()) {
            if (prompt->isFinished() || prompt->property("answered").toBool())
                continue;
            prompt->setProperty("answered", true);
            ++asked;
            titles.append(prompt->accessibleName());
            prompt->reasonEdit()->setPlainText(u"录入错误"_s);
            (m_accept ? prompt->confirmButton() : prompt->cancelButton())->click();
        }
    }
    QWidget* m_window;
    bool m_accept;
};

// Presses through the accessibility action interface, as assistive technology would, rather than
// by a mouse click. If the button has no press action, QVERIFY records the failure and returns
// from this helper only, not from the calling test.
void press(QPushButton* button) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Types as an input method does, so that Chinese text arrives as a user's edit.
void typeInto(QWidget* field, const QString& text) {
    // Focus comes first so that the field is the one editing when the committed text arrives.
    // sendEvent delivers the event synchronously.
    field->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

// The texts currently in the toast stack that serves this widget.
QStringList toastTexts(QWidget* anchor) {
    return ui::ToastStack::of(anchor)->messages();
}

}  // namespace

// Drives one ProductBaseCostWorkspace per test against a freshly scripted service, and exercises
// the main window's relay checks on their own.
class BaseCostWorkspaceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<core::WindowContext> m_context;
    // Owns the workspace through Qt parenting. Resetting it in cleanup destroys both, which is why
    // m_workspace is cleared there too.
    std::unique_ptr<QWidget> m_window;
    ProductBaseCostWorkspace* m_workspace = nullptr;
    // Replaced in init, so no test sees another test's sheet, items or recorded calls.
    std::shared_ptr<FakeService> m_service;

    // Adds rows until the index exists: typing into index 1 of a one-row editor clicks add once.
    void typeItem(int index, const QString& name, const QString& amount) {
        BaseCostItemEditor* editor = m_workspace->editor();
        while (editor->items().size() <= index)
            editor->addButton()->click();
        typeInto(editor->nameField(index), name);
        typeInto(editor->amountField(index), amount);
    }

    // True when the open task ran to completion, whether or not it failed.
    bool opened() { return testing::finish(m_workspace->open()).finished; }

private Q_SLOTS:
    // One window context serves every test. Only the workspace and the service are rebuilt per
    // test.
    void initTestCase() {
        m_context = std::make_unique<core::WindowContext>(u"dialog-test-base-cost"_s,
                                                          core::ApiConfig{}, nullptr);
    }

    // The gateway is installed before the window is shown and before any test opens the workspace,
    // so every request goes to this test's service.
    void init() {
        m_service = std::make_shared<FakeService>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1240, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        m_workspace = new ProductBaseCostWorkspace(*m_context, m_window.get());
        m_workspace->setProductId(u"product-1"_s);
        m_workspace->setProductName(u"云南大理丽江6日游"_s);
        m_workspace->setGateway(std::make_unique<ScriptedGateway>(m_service));
        layout->addWidget(m_workspace);
        m_window->show();
    }

    void cleanup() {
        m_window.reset();
        m_workspace = nullptr;
    }

    // 0.10 + 0.2 totals ¥0.30. Previewing saves the draft first, which normalises 0.2 to 0.20. Any
    // later edit, even to a remark, drops the preview.
    void showsExactTotalsAndClearsThePreviewOnEdit() {
        QVERIFY(opened());
        QCOMPARE(m_workspace->sheet().has_value(), false);
        QCOMPARE(m_workspace->statusLineText(),
                 u"保存草稿后可预览；点击确认会自动保存并生成预览。"_s);
        typeItem(0, u"推广"_s, u"0.10"_s);
        typeItem(1, u"物料"_s, u"0.2"_s);
        QCOMPARE(m_workspace->totalText(), u"¥0.30"_s);
        QVERIFY(testing::finish(m_workspace->previewAllocation()).finished);
        QVERIFY(m_workspace->preview());
        QCOMPARE(m_workspace->statusLineText(), u"预览已完成：3 笔有效订单可参与分摊。"_s);
        // The amount was normalised on saving: the editor shows what the service holds.
        QCOMPARE(m_workspace->editor()->amountField(1)->text(), u"0.20"_s);
        typeInto(m_workspace->editor()->remarkField(0), u"备注"_s);
        QVERIFY(!m_workspace->preview());
        QCOMPARE(m_workspace->statusLineText(),
                 u"尚未生成分摊预览；点击确认会先按当前有效订单生成预览。"_s);
    }

    // One press on an unsaved draft must save, preview, ask once and confirm, in that order. The
    // confirm request must carry the preview's fingerprint, token and the version from the first
    // save.
    void confirmingAnUnsavedDraftSavesPreviewsAsksAndConfirms() {
        QVERIFY(opened());
        typeItem(0, u"线路推广费"_s, u"100"_s);
        PromptAnswerer answerer(m_window.get(), true);
        press(m_workspace->button(u"确认叠加并分摊"_s));
        QTRY_VERIFY(m_service->actions().contains(u"confirm"_s));
        QTRY_COMPARE(m_workspace->sheet()->status, u"active"_s);
        const QStringList actions = m_service->actions();
        // Both indexes exist because confirm was already seen, and confirm comes only after a
        // draft and a preview.
        QVERIFY(actions.indexOf(u"create-pool"_s) < actions.indexOf(u"preview"_s));
        QVERIFY(actions.indexOf(u"preview"_s) < actions.indexOf(u"confirm"_s));
        QCOMPARE(answerer.titles, QStringList{u"确认叠加并分摊"_s});
        const QJsonObject sent = m_service->calls.at(actions.indexOf(u"confirm"_s))
                                     .payload.value(u"confirm"_s)
                                     .toObject();
        QCOMPARE(sent.value(u"order_fingerprint"_s).toString(), u"fp-1"_s);
        QCOMPARE(sent.value(u"preview_token"_s).toString(), u"token-1"_s);
        QCOMPARE(sent.value(u"version"_s).toInt(), 1);
        QTRY_VERIFY(toastTexts(m_workspace).contains(u"线路基础成本已确认并完成分摊"_s));
        // The confirmed sheet shows its allocations and offers no editor.
        QTRY_VERIFY(m_service->actions().contains(u"list-allocations"_s));
        // Once confirmed, the confirm button is no longer offered.
        QVERIFY(m_workspace->button(u"确认叠加并分摊"_s) == nullptr);
    }

    // Mismatch: the preview's 99.00 against a draft of 100, which also raises the banner. No
    // orders: 0 eligible orders, with no banner.
    void confirmationIsRefused_data() {
        QTest::addColumn<int>("eligible");
        QTest::addColumn<QString>("previewTotal");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("mismatchBanner");
        QTest::newRow("mismatch") << 3 << u"99.00"_s << u"当前预览已失效，请检查成本项后重新预览"_s
                                  << true;
        QTest::newRow("no orders")
            << 0 << QString() << u"当前线路没有可参与分摊的有效订单，不能确认分摊"_s << false;
    }
    // In both rows the refusal comes after the preview but before any prompt: nothing is asked and
    // confirm is never sent.
    void confirmationIsRefused() {
        QFETCH(int, eligible);
        QFETCH(QString, previewTotal);
        QFETCH(QString, warning);
        QFETCH(bool, mismatchBanner);
        m_service->eligible = eligible;
        m_service->previewTotal = previewTotal;
        QVERIFY(opened());
        typeItem(0, u"线路推广费"_s, u"100"_s);
        PromptAnswerer answerer(m_window.get(), true);
        QVERIFY(testing::finish(m_workspace->confirmAllocation()).finished);
        QVERIFY(toastTexts(m_workspace).contains(warning));
        QCOMPARE(answerer.asked, 0);
        QVERIFY(!m_service->actions().contains(u"confirm"_s));
        QCOMPARE(m_workspace->showsMismatchBanner(), mismatchBanner);
    }

    // The prompt is answered once and confirm then fails with 409. The workspace must drop the
    // preview, explain why, and keep the draft the service left unchanged.
    void conflictOnConfirmDropsThePreview() {
        m_service->confirmStatus = 409;
        QVERIFY(opened());
        typeItem(0, u"线路推广费"_s, u"100"_s);
        PromptAnswerer answerer(m_window.get(), true);
        QVERIFY(testing::finish(m_workspace->confirmAllocation()).finished);
        QCOMPARE(answerer.asked, 1);
        QVERIFY(!m_workspace->preview());
        QVERIFY(toastTexts(m_workspace)
                    .contains(u"分摊预览已失效，订单集合或草稿已变化，请重新预览"_s));
        QCOMPARE(m_workspace->sheet()->status, u"draft"_s);
    }

    void referencedSheetRefusesBeforeAnyPrompt_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("void") << u"void"_s;
        QTest::newRow("reallocate") << u"reallocate"_s;
    }
    // A stale sheet that a final settlement uses. Both voiding and reallocating must stop before
    // any prompt and before their request, and the service's reason appears as a toast.
    void referencedSheetRefusesBeforeAnyPrompt() {
        QFETCH(QString, action);
        m_service->items = {
            QJsonObject{{u"category_name"_s, u"推广"_s}, {u"amount"_s, u"100.00"_s}}};
        m_service->sheet = {{u"pool_id"_s, u"pool-1"_s},
                            {u"status"_s, u"stale"_s},
                            {u"version"_s, 4},
                            {u"current_run_no"_s, 1}};
        m_service->referenced = true;
        QVERIFY(opened());
        QCOMPARE(m_workspace->sheet()->status, u"stale"_s);
        QVERIFY(m_workspace->bannerTitles().contains(u"线路基础成本待重新分摊"_s));
        QVERIFY(m_workspace->bannerTitles().contains(u"当前成本单已被最终结算引用"_s));
        // The banner names the service's reason.
        bool reasonShown = false;
        // Counts only labels that are visible within the workspace, so hidden banner text does not
        // pass the check.
        for (QLabel* label : m_workspace->findChildren<QLabel*>())
            reasonShown = reasonShown || (label->isVisibleTo(m_workspace) &&
                                          label->text() == u"订单 DD001 已最终结算"_s);
        QVERIFY(reasonShown);
        PromptAnswerer answerer(m_window.get(), true);
        if (action == u"void") {
            QVERIFY(testing::finish(m_workspace->voidSheet()).finished);
        } else {
            QVERIFY(testing::finish(m_workspace->previewReallocation()).finished);
            QVERIFY(m_workspace->reallocation());
            QVERIFY(testing::finish(m_workspace->confirmReallocation()).finished);
        }
        QCOMPARE(answerer.asked, 0);
        QVERIFY(!m_service->actions().contains(action));
        QVERIFY(toastTexts(m_workspace).contains(u"订单 DD001 已最终结算"_s));
    }

    // The void request carries the reason typed into the prompt, and the answer turns the sheet
    // voided.
    void voidingAsksForAReasonAndSendsIt() {
        m_service->items = {
            QJsonObject{{u"category_name"_s, u"推广"_s}, {u"amount"_s, u"100.00"_s}}};
        m_service->sheet = {{u"pool_id"_s, u"pool-1"_s},
                            {u"status"_s, u"active"_s},
                            {u"version"_s, 4},
                            {u"current_run_no"_s, 1}};
        QVERIFY(opened());
        PromptAnswerer answerer(m_window.get(), true);
        QVERIFY(testing::finish(m_workspace->voidSheet()).finished);
        QCOMPARE(answerer.titles, QStringList{u"作废线路基础成本单"_s});
        const int at = int(m_service->actions().indexOf(u"void"_s));
        QVERIFY(at >= 0);
        QCOMPARE(m_service->calls.at(at).payload.value(u"void"_s).toObject().value(u"reason"_s),
                 QJsonValue(u"录入错误"_s));
        QCOMPARE(m_workspace->sheet()->status, u"voided"_s);
        QVERIFY(toastTexts(m_workspace).contains(u"线路基础成本单已作废"_s));
    }

    // 25 items, while get-pool returns per_page items, 10 unless the query asks otherwise. The
    // editor must still hold all 25, and the update must send them all along with the version
    // held, 2.
    void aLongDraftIsSavedWhole() {
        for (int i = 1; i <= 25; ++i)
            m_service->items.append(QJsonObject{{u"category_name"_s, u"成本项%1"_s.arg(i)},
                                                {u"amount"_s, u"%1.00"_s.arg(i)}});
        m_service->sheet = {
            {u"pool_id"_s, u"pool-1"_s}, {u"status"_s, u"draft"_s}, {u"version"_s, 2}};
        QVERIFY(opened());
        QCOMPARE(m_workspace->editor()->items().size(), 25);
        QVERIFY(testing::finish(m_workspace->saveDraft()).finished);
        const int at = int(m_service->actions().indexOf(u"update-draft"_s));
        QVERIFY(at >= 0);
        const QJsonObject draft = m_service->calls.at(at).payload.value(u"draft"_s).toObject();
        QCOMPARE(draft.value(u"items"_s).toArray().size(), 25);
        QCOMPARE(draft.value(u"version"_s).toInt(), 2);
        QVERIFY(toastTexts(m_workspace).contains(u"基础成本草稿已保存"_s));
    }

    // Without the manage right, editing is disabled and no new draft is offered. Pressing confirm
    // only toasts a refusal. Opening a product with no sheet makes exactly one call.
    void withoutManageItIsReadOnly() {
        m_workspace->setCanManage(false);
        QVERIFY(opened());
        QVERIFY(!m_workspace->editor()->nameField(0)->isEnabled());
        QVERIFY(!m_workspace->button(u"保存草稿"_s)->isEnabled());
        QVERIFY(m_workspace->button(u"新建草稿"_s) == nullptr);
        press(m_workspace->button(u"确认叠加并分摊"_s));
        QTRY_VERIFY(toastTexts(m_workspace).contains(u"当前账号暂无确认线路基础成本分摊权限"_s));
        QVERIFY(m_service->actions() == QStringList{u"list-pools"_s});
    }

    // Removing the only item is refused with a toast. Once a second row exists, one row can be
    // removed. QTRY waits because the accessible press clicks after a delay.
    void removingTheLastItemIsRefused() {
        QVERIFY(opened());
        // A screen reader's press clicks a little later, as a click would.
        press(m_workspace->editor()->removeButton(0));
        QTRY_VERIFY(toastTexts(m_workspace).contains(u"基础成本单至少需要一条成本项"_s));
        QCOMPARE(m_workspace->editor()->items().size(), 1);
        press(m_workspace->editor()->addButton());
        QTRY_COMPARE(m_workspace->editor()->items().size(), 2);
        press(m_workspace->editor()->removeButton(1));
        QTRY_COMPARE(m_workspace->editor()->items().size(), 1);
    }

    // An empty product object builds no workspace and shows the label telling the user where to
    // reopen the window.
    void windowWithoutProductSaysWhereToOpenIt() {
        ProductBaseCostWindowView view(*m_context, QJsonObject{});
        QVERIFY(view.workspace() == nullptr);
        bool found = false;
        for (QLabel* label : view.findChildren<QLabel*>())
            found = found || label->text() == u"未找到线路信息，请关闭后从旅游线路列表重新打开。"_s;
        QVERIFY(found);
    }

    // Rows for missing parts answer with status 0. Permission rows answer 403: view alone cannot
    // confirm, manage alone cannot reallocate, manage with reallocate cannot void, and with no
    // base-cost permission even listing is refused.
    void relayChecksShapeAndAnswersMissingParts_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        const QStringList all = {
            u"finance.product_base_cost.view"_s, u"finance.product_base_cost.manage"_s,
            u"finance.product_base_cost.reallocate"_s, u"finance.product_base_cost.void"_s};
        QTest::newRow("no product")
            << u"list-pools"_s << QJsonObject() << all << u"缺少线路编号"_s << 0;
        QTest::newRow("no sheet") << u"get-pool"_s << QJsonObject() << all << u"缺少成本单编号"_s
                                  << 0;
        QTest::newRow("no draft") << u"create-pool"_s << QJsonObject() << all
                                  << u"缺少基础成本草稿"_s << 0;
        QTest::newRow("no token") << u"preview-allocations"_s << QJsonObject{{u"poolID"_s, u"p"_s}}
                                  << all << u"缺少预览令牌"_s << 0;
        QTest::newRow("no confirmation") << u"reallocate"_s << QJsonObject{{u"poolID"_s, u"p"_s}}
                                         << all << u"缺少分摊确认参数"_s << 0;
        QTest::newRow("no void body")
            << u"void"_s << QJsonObject{{u"poolID"_s, u"p"_s}} << all << u"缺少作废参数"_s << 0;
        const QString refusal = u"当前账号没有线路基础成本操作权限"_s;
        QTest::newRow("view only confirms")
            << u"confirm"_s << QJsonObject{{u"poolID"_s, u"p"_s}}
            << QStringList{u"finance.product_base_cost.view"_s} << refusal << 403;
        QTest::newRow("manage reallocates")
            << u"reallocate"_s << QJsonObject{{u"poolID"_s, u"p"_s}}
            << QStringList{u"finance.product_base_cost.manage"_s} << refusal << 403;
        QTest::newRow("manage voids") << u"void"_s << QJsonObject{{u"poolID"_s, u"p"_s}}
                                      << QStringList{u"finance.product_base_cost.manage"_s,
                                                     u"finance.product_base_cost.reallocate"_s}
                                      << refusal << 403;
        QTest::newRow("nothing reads") << u"list-pools"_s << QJsonObject{{u"productID"_s, u"x"_s}}
                                       << QStringList{u"customer.view"_s} << refusal << 403;
    }
    // The main context's session user carries just the row's permissions. The relay answer must
    // finish without throwing and report success false with the expected message and status.
    void relayChecksShapeAndAnswersMissingParts() {
        QFETCH(QString, action);
        QFETCH(QJsonObject, payload);
        QFETCH(QStringList, permissions);
        QFETCH(QString, message);
        QFETCH(int, status);
        core::WindowContext main(u"dialog-relay-main"_s, core::ApiConfig{}, nullptr);
        main.store<core::SessionStore>().updateCurrentUser(
            QJsonObject{{u"user_id"_s, u"u1"_s},
                        {u"role"_s, u"finance"_s},
                        {u"permissions"_s, QJsonArray::fromStringList(permissions)}});
        core::RelayCall call{&main, u"r1"_s, u"dialog-x"_s, action,
                             QJsonObject{{u"action"_s, action}, {u"payload"_s, payload}}};
        const auto answer = testing::finish(answerBaseCostRequest(call));
        QVERIFY(answer.finished && !answer.failed);
        QCOMPARE(answer.value->value(u"success"_s).toBool(), false);
        QCOMPARE(answer.value->value(u"message"_s).toString(), message);
        QCOMPARE(answer.value->value(u"status"_s).toInt(), status);
    }

    // One well-formed request, then three variants that each break one rule: no requestID, the
    // unknown action delete-pool, or a payload sent as text instead of an object.
    void relayIgnoresMisshapenRequests_data() {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<bool>("accepted");
        const QJsonObject good{{u"requestID"_s, u"product-base-cost-1"_s},
                               {u"replyTo"_s, u"dialog-x"_s},
                               {u"action"_s, u"get-pool"_s},
                               {u"payload"_s, QJsonObject{{u"poolID"_s, u"p"_s}}}};
        QTest::newRow("good") << good << true;
        QJsonObject noId = good;
        noId.remove(u"requestID"_s);
        QTest::newRow("no id") << noId << false;
        QJsonObject unknown = good;
        unknown.insert(u"action"_s, u"delete-pool"_s);
        QTest::newRow("unknown action") << unknown << false;
        QJsonObject textPayload = good;
        textPayload.insert(u"payload"_s, u"{}"_s);
        QTest::newRow("payload not an object") << textPayload << false;
    }
    // Registers the relay, finds its route by the request topic, and expects checkRequest to
    // return a value only for the accepted row.
    void relayIgnoresMisshapenRequests() {
        QFETCH(QJsonObject, request);
        QFETCH(bool, accepted);
        registerBaseCostRelay();
        std::optional<core::RelayRoute> route;
        for (const core::RelayRoute& candidate : core::shellRelays()) {
            if (candidate.requestTopic == u"product-base-cost:request")
                route = candidate;
        }
        QVERIFY(route);
        QCOMPARE(core::MainWindowRelays::checkRequest(*route, request, u"dialog-x"_s).has_value(),
                 accepted);
    }
};

// QTEST_MAIN builds the QApplication that the widgets and the event loop in these tests need.
QTEST_MAIN(BaseCostWorkspaceTest)
#include "tst_base_cost_workspace.moc"
