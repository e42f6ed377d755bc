#include "client/ui/accessibility_check.h"

#include <QAccessible>
#include <QWidget>

namespace xianyue::ui {

QStringList controlsWithoutAccessibleName(QWidget* root) {
    QStringList unnamed;
    if (!root)
        return unnamed;
    const QList<QWidget*> widgets = QList<QWidget*>{root} + root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // Scroll-area viewports take focus on behalf of their view; the view carries the name.
        if (w->objectName() == u"qt_scrollarea_viewport")
            continue;
        // An inner editor whose focus goes to its control (the line edit of a combo box or a
        // spin box) is announced through that control.
        if (w->focusProxy())
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        const QString name = face ? face->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty()) {
            unnamed.append(
                QStringLiteral("%1 \"%2\" in %3")
                    .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                         w->parentWidget()
                             ? QString::fromLatin1(w->parentWidget()->metaObject()->className())
                             : QString()));
        }
    }
    return unnamed;
}

void nameControl(QWidget* control, const QString& name) {
    if (!control)
        return;
    control->setAccessibleName(name);
    for (QWidget* inner : control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (inner->focusProxy() == control)
            inner->setAccessibleName(name);
    }
}

}  // namespace xianyue::ui
