/*
 * Audits a widget tree for what a screen reader would get wrong, and names controls for it.
 * controlsWithoutAccessibleName walks root and all its descendants. It keeps visible,
 * tab-reachable widgets that are neither scroll viewports nor focus-proxied editors, and reports
 * those whose accessible Name is blank. accessibilityFindings starts from that list. It then
 * compares what each label or value control shows with what its accessible interface reports.
 * nameControl puts one name on a control and on the direct children that hand their focus to it.
 */
#include "client/ui/accessibility_check.h"

#include "client/ui/select_field.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocumentFragment>
#include <QWidget>

namespace xianyue::ui {

QStringList controlsWithoutAccessibleName(QWidget* root) {
    QStringList unnamed;
    // A null root yields an empty list.
    if (!root)
        return unnamed;
    // Root goes first in the list, so a root that is itself a control is checked too.
    const QList<QWidget*> widgets = QList<QWidget*>{root} + root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Visibility is judged relative to root, so a tree that is not yet shown on screen can
        // still be audited.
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
        // A widget with no accessible interface counts as unnamed.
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

namespace {

QString describe(const QWidget* w) {
    return QStringLiteral("%1 \"%2\" in %3")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
             w->parentWidget() ? QString::fromLatin1(w->parentWidget()->metaObject()->className())
                               : QString());
}

// The text a label shows, as a screen reader gets it.
QString shownLabelText(const QLabel* label) {
    QString text = label->text();
    // AutoText counts as rich only when Qt::mightBeRichText guesses so. Rich text is reduced to
    // plain text, so tags and entities never count as shown text.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich)
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    else if (label->buddy())
        text.remove(u'&');
    return text.trimmed();
}

// What a value control shows, or a null string for a widget that is none.
QString shownValue(const QWidget* w) {
    // The kit's select reports its own shown text.
    if (const auto* select = qobject_cast<const SelectField*>(w))
        return select->shownText();
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->currentIndex() >= 0 ? combo->currentText() : QStringLiteral("");
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return spin->text();
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
        // A masked password shows no value to read; a line inside a combo or spin box is read
        // through its owner.
        if (line->echoMode() != QLineEdit::Normal || line->focusProxy())
            return QString();
        return line->text();
    }
    return QString();
}

}  // namespace

QStringList accessibilityFindings(QWidget* root) {
    QStringList findings = controlsWithoutAccessibleName(root);
    if (!root)
        return findings;
    const QList<QWidget*> widgets = QList<QWidget*>{root} + root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Root itself is checked even while hidden.
        if (!w->isVisibleTo(root) && w != root)
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            const QString shown = shownLabelText(label);
            const QString own = label->accessibleName().trimmed();
            // A mismatch is reported only when both texts are non-empty. A label with no name of
            // its own simply reads its text.
            if (!shown.isEmpty() && !own.isEmpty() && own != shown) {
                findings.append(QStringLiteral("%1 reads \"%2\" but shows \"%3\"")
                                    .arg(describe(w), own, shown));
            }
            const bool picture = shown.isEmpty() && !label->pixmap().isNull();
            // A picture-only label needs a name only when the keyboard can reach it.
            if (picture && own.isEmpty() && (label->focusPolicy() & Qt::TabFocus))
                findings.append(
                    QStringLiteral("%1 shows a picture without a name").arg(describe(w)));
            continue;
        }
        const QString shown = shownValue(w).trimmed();
        // Widgets that are not value controls return a null string and are skipped, as are
        // controls that show nothing.
        if (shown.isEmpty())
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        const QString value = face ? face->text(QAccessible::Value).trimmed() : QString();
        // A missing interface gives an empty value, which differs from any non-empty shown value
        // and is reported.
        if (value != shown) {
            findings.append(QStringLiteral("%1 shows \"%2\" but its value reads \"%3\"")
                                .arg(describe(w), shown, value));
        }
    }
    return findings;
}

void nameControl(QWidget* control, const QString& name) {
    if (!control)
        return;
    control->setAccessibleName(name);
    // Only direct children whose focus proxy is this control get the name. Editors nested deeper
    // are left as they are.
    for (QWidget* inner : control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (inner->focusProxy() == control)
            inner->setAccessibleName(name);
    }
}

}  // namespace xianyue::ui
