// Every kind of button shows where the keyboard is: under the application's style sheet a
// focused button must paint differently from the same button without focus.

#include "client/ui/style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

// Each row builds one kind of button in its own window and compares two grabs of it, one taken
// while focus is elsewhere and one taken while the button has focus.
class FocusRingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The style sheet is applied once to the whole application before any row runs.
    void initTestCase() { xianyue::ui::applyAppStyle(*qApp); }

    // kind picks the widget class ("tool" gives a QToolButton, anything else a QPushButton),
    // variant becomes a dynamic property, and the pager row also sets an object name and gets a
    // named parent.
    void focusedButtonsLookFocused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("objectName");
        QTest::newRow("plain") << u"push"_s << QString() << QString();
        QTest::newRow("primary") << u"push"_s << u"primary"_s << QString();
        QTest::newRow("danger") << u"push"_s << u"danger"_s << QString();
        QTest::newRow("text") << u"push"_s << u"text"_s << QString();
        QTest::newRow("icon") << u"tool"_s << u"icon"_s << QString();
        QTest::newRow("pager button") << u"page"_s << QString() << u"pageButton"_s;
    }
    void focusedButtonsLookFocused() {
        QFETCH(QString, kind);
        QFETCH(QString, variant);
        QFETCH(QString, objectName);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        QWidget* holder = &window;
        // The pager button sits inside a child widget named "pagination" with its own layout, so
        // both its own name and its parent's name are in place when the style sheet is matched.
        if (kind == u"page"_s) {
            holder = new QWidget(&window);
            holder->setObjectName(u"pagination"_s);
            new QHBoxLayout(holder);
            layout->addWidget(holder);
        }
        QAbstractButton* button = nullptr;
        if (kind == u"tool"_s)
            button = new QToolButton(holder);
        else
            button = new QPushButton(u"保存"_s, holder);
        if (!variant.isEmpty())
            button->setProperty("variant", variant);
        if (!objectName.isEmpty())
            button->setObjectName(objectName);
        // Text is set for every kind, including the tool button, which was created without any.
        button->setText(u"保存"_s);
        (holder == &window ? layout : static_cast<QHBoxLayout*>(holder->layout()))
            ->addWidget(button);
        // A second button gives focus somewhere to be while the unfocused image is taken.
        auto* other = new QPushButton(u"其他"_s, &window);
        layout->addWidget(other);
        window.show();
        // Focus only lands inside an active window, so the test waits for activation before moving
        // it.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // TabFocusReason mimics keyboard navigation, and QTRY waits until focus has really moved
        // before the grab.
        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(other->hasFocus());
        const QImage unfocused = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        // Any pixel difference passes; the test does not check what the focus mark looks like.
        QVERIFY2(focused != unfocused, "focus leaves no mark on the button");
    }
};

QTEST_MAIN(FocusRingsTest)
#include "tst_focus_rings.moc"
