#pragma once

// What a user does to a control in a widget test, the way assistive technology and input methods
// do it, and a picture of a window to look at. Shared by the view and window tests.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

namespace widget_actions {

// Presses through the control's accessible action, as a screen reader does.
inline void press(QWidget* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Types as an input method does, so that Chinese text arrives as a user's edit.
inline void typeInto(QWidget* field, const QString& text) {
    field->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

// Saves a picture of the widget's window when XIANYUE_SNAPSHOTS names a folder (to look at, not
// to compare). Layouts settle on posted events, so the grab waits for them first.
inline void snapshot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("XIANYUE_SNAPSHOTS");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    QTest::qWait(100);
    widget->window()->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

}  // namespace widget_actions
