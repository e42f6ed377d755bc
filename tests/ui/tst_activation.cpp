// The kit's rule that a control does through its screen reader's action what a click does:
// checkable buttons, tabs, header buttons and the kit's selects, driven through QAccessible.

#include "client/ui/activation.h"
#include "client/ui/page_header.h"
#include "client/ui/select_inputs.h"
#include "client/ui/value_tabs.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace xianyue::ui;

namespace {

// Gives back the action interface that Qt's accessibility layer offers for the object, or null
// when the object has no accessible interface at all, so each caller can QVERIFY it before use.
QAccessibleActionInterface* actionsOf(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->actionInterface() : nullptr;
}

}  // namespace

// Each test builds a kit control inside a shown window and drives it through QAccessible instead
// of the mouse. It then checks that the signals and state come out exactly as a click would leave
// them.
class ActivationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Press and toggle both act like a click, whether the button shows a check mark or not.
    void activationButtonClicksOnEveryAction_data() {
        // A checkable button is tried with both press and toggle, a plain one only with press,
        // because a plain button must not list toggle among its actions at all.
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QString>("action");
        QTest::newRow("checkable, press") << true << QAccessibleActionInterface::pressAction();
        QTest::newRow("checkable, toggle") << true << QAccessibleActionInterface::toggleAction();
        QTest::newRow("plain, press") << false << QAccessibleActionInterface::pressAction();
    }
    void activationButtonClicksOnEveryAction() {
        QFETCH(bool, checkable);
        QFETCH(QString, action);
        QWidget window;
        auto* button = new ActivationButton(u"客户列表"_s, &window);
        button->setCheckable(checkable);
        window.show();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QAccessibleActionInterface* actions = actionsOf(button);
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(action));
        QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()),
                 checkable);
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
                 u"客户列表"_s);

        // One action on a checkable button emits clicked once and leaves it checked, while a plain
        // button stays unchecked, so in every data row isChecked and the accessible checked state
        // both equal checkable.
        actions->doAction(action);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(button->isChecked(), checkable);
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->state().checked, checkable);

        // A disabled button does nothing, as it would for the mouse.
        button->setEnabled(false);
        // The same action after disabling must be ignored: the spy count stays at the single click
        // from before.
        actions->doAction(action);
        QCOMPARE(clicked.size(), 1);
    }

    void tabsChooseThroughTheirPress() {
        QWidget window;
        auto* tabs = new ValueTabs(&window);
        tabs->setTabs(
            {{u"全部"_s, u"all"_s}, {u"待确认"_s, u"pending"_s}, {u"已完成"_s, u"done"_s}});
        window.show();
        QSignalSpy chosen(tabs, &ValueTabs::currentValueChanged);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs);
        QVERIFY(bar);
        QAccessibleInterface* second = nullptr;
        // The tab is found by its PageTab role and visible name, not by child index, so the test
        // does not depend on the order of the bar's accessible children.
        for (int i = 0; i < bar->childCount(); ++i) {
            QAccessibleInterface* child = bar->child(i);
            if (child->role() == QAccessible::PageTab &&
                child->text(QAccessible::Name) == u"待确认") {
                second = child;
            }
        }
        QVERIFY(second && second->actionInterface());
        // Pressing the 待确认 tab must emit currentValueChanged exactly once, carrying the tab's
        // value "pending" rather than its label.
        second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toString(), u"pending"_s);
        QCOMPARE(tabs->currentValue(), u"pending"_s);
    }

    void headerButtonsActThroughTheirPress() {
        DesktopPageHeader header(u"旅游订单"_s, QString());
        QPushButton* create = header.addAction(u"新增订单"_s, u"primary"_s, u"plus"_s);
        header.show();
        QSignalSpy clicked(create, &QAbstractButton::clicked);
        QAccessibleActionInterface* actions = actionsOf(create);
        QVERIFY(actions);
        QCOMPARE(QAccessible::queryAccessibleInterface(create)->text(QAccessible::Name),
                 u"新增订单"_s);
        // Uses whichever action the button lists first instead of naming press, and QTRY_COMPARE
        // lets the click arrive through the event loop if it is delivered later.
        actions->doAction(actions->actionNames().value(0));
        QTRY_COMPARE(clicked.size(), 1);
    }

    // The kit's own select is no Qt combo box: its press must still open the options.
    void selectOpensThroughItsPress() {
        QWidget window;
        auto* select = new MultiSelectInput(&window);
        select->setAccessibleName(u"门店"_s);
        select->setOptions({{u"一店"_s, u"s1"_s}, {u"二店"_s, u"s2"_s}});
        window.resize(400, 300);
        window.show();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(select);
        QVERIFY(face && face->actionInterface());
        // Assistive tools see the select as a combo box, with the accessible name set above, even
        // though it is the kit's own widget.
        QCOMPARE(face->role(), QAccessible::ComboBox);
        QCOMPARE(face->text(QAccessible::Name), u"门店"_s);
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The popup is waited for because it may become visible only after events are processed;
        // it is hidden again before the next step.
        QTRY_VERIFY(select->popup()->isVisible());
        select->popup()->hide();

        // The accessible value shows option labels, not keys: with s2 chosen it reads "二店".
        select->setValues({u"s2"_s});
        QCOMPARE(face->text(QAccessible::Value), u"二店"_s);

        select->setEnabled(false);
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // A short wait gives a popup that would open late a chance to show before the test asserts
        // that the disabled select kept it hidden.
        QTest::qWait(20);
        QVERIFY(!select->popup()->isVisible());
    }

    // In the open list, Space ticks and unticks the option and the value together, and a tag's
    // remove mark is reachable with Tab.
    void multiSelectChoosesFromTheKeyboard() {
        QWidget window;
        auto* select = new MultiSelectInput(&window);
        select->setAccessibleName(u"门店"_s);
        // With tags not collapsed, each chosen value keeps its own tag, which is what puts the
        // "移除二店" button in place further down.
        select->setCollapseTags(false);
        select->setOptions({{u"一店"_s, u"s1"_s}, {u"二店"_s, u"s2"_s}});
        window.resize(400, 300);
        window.show();
        // Key events only reach the select once its window is active and holds focus; Space on the
        // focused select then opens the list.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        select->setFocus();
        QTest::keyClick(select, Qt::Key_Space);
        QTRY_VERIFY(select->popup()->isVisible());
        QListWidget* list = select->popup()->list();
        list->setFocus();
        list->setCurrentRow(1);
        // Three presses of Space on row 1 (s2) choose, clear and choose again, and the item's
        // check mark follows the value each time.
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(select->values(), QStringList{u"s2"_s});
        QCOMPARE(list->item(1)->checkState(), Qt::Checked);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(select->values(), QStringList());
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(select->values(), QStringList{u"s2"_s});

        // A screen reader's toggle on an option's cell chooses it as a click would.
        QAccessibleInterface* options = QAccessible::queryAccessibleInterface(list);
        QVERIFY(options && options->tableInterface());
        QAccessibleInterface* first = options->tableInterface()->cellAt(0, 0);
        QVERIFY(first && first->actionInterface());
        QCOMPARE(first->text(QAccessible::Name), u"一店"_s);
        first->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // Toggling 一店 appends s1 after s2, so values keep the order they were chosen in rather
        // than the order of the options.
        QCOMPARE(select->values(), (QStringList{u"s2"_s, u"s1"_s}));
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        QCOMPARE(list->currentRow(), 1);  // the keyboard's place is kept
        // Resets to s2 alone before closing, so exactly one tag, for 二店, is left to remove.
        select->setValues({u"s2"_s});
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!select->popup()->isVisible());

        QToolButton* remove = nullptr;
        for (QToolButton* b : select->findChildren<QToolButton*>()) {
            if (b->accessibleName() == u"移除二店")
                remove = b;
        }
        QVERIFY(remove);
        // Tab must be part of the remove button's focus policy so keyboard users can reach it; its
        // press must then clear the value.
        QVERIFY(remove->focusPolicy() & Qt::TabFocus);
        QAccessible::queryAccessibleInterface(remove)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(select->values(), QStringList());
    }
};

QTEST_MAIN(ActivationTest)
#include "tst_activation.moc"
