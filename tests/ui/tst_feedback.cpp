/*
 * Tests toasts, confirmation boxes, the drawer and modal detection against a real shown window.
 * Toast helpers post into a per-window ToastStack, reached through ToastStack::of, which merges
 * repeats, stacks toasts inside the window and empties itself when they expire. Confirmations run
 * through the askAndRecord coroutine, which writes 1 or 0 into a shared int. The tests poll that
 * int, so the box can answer after a click, a key or the window's destruction. Other checks read
 * accessible roles, names and descriptions, and query modalOpenIn.
 */
#include <QAccessible>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "client/ui/confirm_box.h"
#include "client/ui/drawer.h"
#include "client/ui/toast.h"

using namespace xianyue::ui;

namespace {

// Runs a confirmation the way a view does and records the answer. The answer lives on the heap:
// a failing check may leave the test before the box answers.
QCoro::Task<void> askAndRecord(QWidget* anchor, ConfirmOptions options,
                               std::shared_ptr<int> answer) {
    // The task runs until this await and then returns to its caller with the box already shown, so
    // the test can find and click the box while the answer is still pending.
    const bool confirmed = co_await ConfirmBox::ask(anchor, options);
    *answer = confirmed ? 1 : 0;
}

}  // namespace

class FeedbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void identicalToastsMerge();
    void toastsLeaveByThemselves();
    void confirmAnswers_data();
    void confirmAnswers();
    void confirmAnswersFalseWhenWindowCloses();
    void drawerCloseButtonIsNamedAfterTitle();
    void toastsAreAnnounced();
    void questionIsReadWithTheFocusedAnswer();
    void openModalIsSeenByThePage();
};

void FeedbackTest::identicalToastsMerge() {
    QWidget window;
    window.resize(800, 600);
    window.show();
    toastError(&window, QStringLiteral("加载客户数据失败"));
    toastError(&window, QStringLiteral("加载客户数据失败"));
    toastWarning(&window, QStringLiteral("加载客户数据失败"));
    toastSuccess(&window, QStringLiteral("订单创建成功"));
    ToastStack* stack = ToastStack::of(&window);
    // The two identical errors merge into one entry, but the warning with the same text stays
    // separate because its kind differs, so three messages remain.
    QCOMPARE(stack->messages(),
             (QStringList{QStringLiteral("加载客户数据失败"), QStringLiteral("加载客户数据失败"),
                          QStringLiteral("订单创建成功")}));
    // The merged first toast counts its two posts.
    QCOMPARE(stack->toasts().first()->count(), 2);
    QCOMPARE(stack->toasts().at(1)->kind(), ToastKind::Warning);
    // Stacked, not on top of each other, and inside the window.
    QVERIFY(stack->toasts().at(1)->geometry().top() > stack->toasts().at(0)->geometry().bottom());
    QVERIFY(window.rect().contains(stack->geometry()));
}

void FeedbackTest::toastsLeaveByThemselves() {
    QWidget window;
    window.resize(800, 600);
    window.show();
    ToastStack* stack = ToastStack::of(&window);
    // A 50 ms duration lets the toast expire quickly; QTRY then waits up to 3000 ms for it to go.
    stack->setDuration(50);
    toastInfo(&window, QStringLiteral("团期列表已加载"));
    QCOMPARE(stack->messages().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(stack->messages().isEmpty(), 3000);
    // Once the stack is empty it hides itself rather than leaving an empty frame.
    QTRY_VERIFY(!stack->isVisible());
}

void FeedbackTest::confirmAnswers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    // Each row picks one way to answer: confirming expects 1, while cancelling or pressing Escape
    // both expect 0.
    QTest::newRow("confirm button") << QStringLiteral("confirm") << 1;
    QTest::newRow("cancel button") << QStringLiteral("cancel") << 0;
    QTest::newRow("escape") << QStringLiteral("escape") << 0;
}

void FeedbackTest::confirmAnswers() {
    QFETCH(QString, how);
    QFETCH(int, expected);
    QWidget window;
    window.resize(800, 600);
    window.show();
    // -1 marks "not yet answered", so it cannot be mistaken for either real answer.
    auto answer = std::make_shared<int>(-1);
    askAndRecord(&window,
                 {QStringLiteral("确认删除"), QStringLiteral("删除后无法恢复"),
                  QStringLiteral("确认删除"), QStringLiteral("取消"), true},
                 answer);
    auto* box = window.findChild<ConfirmBox*>();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->confirmButton()->text(), QStringLiteral("确认删除"));
    QCOMPARE(box->confirmButton()->property("variant").toString(), QStringLiteral("danger"));
    // A dangerous question starts on the safe answer.
    QCOMPARE(window.focusWidget(), box->cancelButton());
    if (how == u"confirm")
        QTest::mouseClick(box->confirmButton(), Qt::LeftButton);
    else if (how == u"cancel")
        QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
    else
        QTest::keyClick(box->cancelButton(), Qt::Key_Escape);
    QTRY_COMPARE(*answer, expected);
    // The box deletes itself after answering, so QTRY waits for that deletion to happen.
    QTRY_VERIFY(window.findChild<ConfirmBox*>() == nullptr);
}

void FeedbackTest::confirmAnswersFalseWhenWindowCloses() {
    // The window is made on the heap so it can be destroyed while the box is still open.
    auto* window = new QWidget;
    window->show();
    auto answer = std::make_shared<int>(-1);
    askAndRecord(window,
                 {QStringLiteral("确认操作"), QString(), QStringLiteral("确定"),
                  QStringLiteral("取消"), false},
                 answer);
    delete window;
    // Destroying the anchor must settle the pending await with false rather than leave the
    // coroutine waiting.
    QTRY_COMPARE(*answer, 0);
}

void FeedbackTest::drawerCloseButtonIsNamedAfterTitle() {
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto* drawer = new Drawer(&window, QStringLiteral("编辑客户"));
    QSignalSpy finished(drawer, &ModalOverlay::finished);
    drawer->setBody(new QWidget);
    drawer->open();
    QPushButton* close = nullptr;
    // The close button's accessible name is the close word followed by the drawer's title, so it
    // is found by that name.
    for (QPushButton* b : drawer->findChildren<QPushButton*>())
        if (b->accessibleName() == u"关闭编辑客户")
            close = b;
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    // Closing counts as a rejection: finished fires once, and with false.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
}

// A toast is an alert to assistive technology that reads its text. (The alert event itself
// is only delivered while a platform accessibility bridge is active, which offscreen has not.)
void FeedbackTest::toastsAreAnnounced() {
    QWidget window;
    window.resize(800, 600);
    window.show();
    toastSuccess(&window, QStringLiteral("删除成功"));
    // value(0) returns null on an empty list instead of asserting, so QVERIFY can fail cleanly.
    Toast* toast = ToastStack::of(&window)->toasts().value(0);
    QVERIFY(toast);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(toast);
    QCOMPARE(face->role(), QAccessible::AlertMessage);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("删除成功"));
}

// Focus lands on an answer; the question comes with it.
void FeedbackTest::questionIsReadWithTheFocusedAnswer() {
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Unlike ask, open returns the box at once, so the test can inspect it without a coroutine.
    ConfirmBox* box = ConfirmBox::open(
        &window, {QStringLiteral("确认删除"), QStringLiteral("确定删除「DD001」吗？"),
                  QStringLiteral("删除"), QStringLiteral("取消"), true});
    QWidget* focused = window.focusWidget();
    QCOMPARE(focused, box->cancelButton());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(focused);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("取消"));
    // The focused cancel button carries the question as its description, so assistive technology
    // reads the question together with the answer.
    QCOMPARE(face->text(QAccessible::Description), QStringLiteral("确定删除「DD001」吗？"));
    QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description),
             QStringLiteral("确定删除「DD001」吗？"));
    // Rejecting closes the box while the window still exists.
    box->reject();
}

void FeedbackTest::openModalIsSeenByThePage() {
    QWidget window;
    auto* page = new QPushButton(QStringLiteral("返回"), &window);
    window.resize(800, 600);
    window.show();
    // modalOpenIn is asked about a child page rather than the window, and it sees a box anchored
    // on that page.
    QVERIFY(!modalOpenIn(page));
    ConfirmBox* box =
        ConfirmBox::open(page, {QStringLiteral("确认删除"), QString(), QStringLiteral("删除"),
                                QStringLiteral("取消"), true});
    QVERIFY(modalOpenIn(page));
    box->reject();
    // Rejecting takes effect at once, so no wait is needed before this check.
    QVERIFY(!modalOpenIn(page));
}

QTEST_MAIN(FeedbackTest)
#include "tst_feedback.moc"
