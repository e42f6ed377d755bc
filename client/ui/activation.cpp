/*
 * Gives the kit's activation controls and its select field their own accessible interfaces,
 * through a factory that Qt consults per widget class. The button interface maps both press and
 * toggle onto click(), so a screen reader ends in clicked() just as the mouse does. The check-box
 * interface adds check-state reporting on top of it. The select interface reports its shown text
 * as its value and opens on press or show-menu. Both control constructors call
 * installAccessibleActivation, which installs the factory once per process.
 */
#include "client/ui/activation.h"

#include "client/ui/select_field.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace xianyue::ui {
namespace {

// A button whose every action clicks it, so the screen reader's way and the mouse's way run the
// same handler.
class ActivationButtonAccessible : public QAccessibleWidget {
public:
    explicit ActivationButtonAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        // Only when no name is set does it fall back to the button's visible text, with mnemonic
        // ampersands removed.
        if (t == QAccessible::Name && text.isEmpty()) {
            text = button()->text();
            text.remove(u'&');
        }
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Pressed follows isDown, so a button held under the mouse also reads as pressed.
        state.pressed = button()->isDown();
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        return state;
    }

    QStringList actionNames() const override {
        QStringList names;
        // A disabled button offers only the base class's actions, and doAction ignores every
        // action while it is disabled.
        if (widget()->isEnabled()) {
            names << pressAction();
            if (button()->isCheckable()) {
                names << toggleAction();
            }
        }
        // The kit's own actions come first and the base class's follow.
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (!widget()->isEnabled()) {
            return;
        }
        if (name == pressAction() || name == toggleAction()) {
            // click() emits clicked(). On a checkable button it also flips the check, just as a
            // mouse click does.
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }
};

class ActivationCheckBoxAccessible : public ActivationButtonAccessible {
public:
    explicit ActivationCheckBoxAccessible(QCheckBox* box) : ActivationButtonAccessible(box) {}

    QAccessible::Role role() const override { return QAccessible::CheckBox; }

    QAccessible::State state() const override {
        QAccessible::State state = ActivationButtonAccessible::state();
        const auto* box = static_cast<const QCheckBox*>(object());
        // Checked and mixed are taken from checkState, so a partially checked box reads as mixed
        // rather than as checked.
        state.checked = box->checkState() == Qt::Checked;
        state.checkStateMixed = box->checkState() == Qt::PartiallyChecked;
        return state;
    }
};

// The closed select: a combo box to the screen reader, whose press opens the options.
class SelectFieldAccessible : public QAccessibleWidget {
public:
    explicit SelectFieldAccessible(SelectField* field)
        : QAccessibleWidget(field, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            // The value is the text that the closed field shows, the same text the audit compares
            // against.
            return field()->shownText();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) {
            names << pressAction() << showMenuAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name == pressAction() || name == showMenuAction()) {
            // Both press and show-menu open the field through requestOpen, like a click would.
            field()->requestOpen();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    SelectField* field() const { return static_cast<SelectField*>(object()); }
};

QAccessibleInterface* kitAccessibleFactory(const QString& className, QObject* object) {
    // Non-widgets get no interface from this factory.
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String(ActivationButton::staticMetaObject.className())) {
        return new ActivationButtonAccessible(static_cast<ActivationButton*>(object));
    }
    if (className == QLatin1String(ActivationCheckBox::staticMetaObject.className())) {
        return new ActivationCheckBoxAccessible(static_cast<ActivationCheckBox*>(object));
    }
    if (className == QLatin1String(SelectField::staticMetaObject.className())) {
        return new SelectFieldAccessible(static_cast<SelectField*>(object));
    }
    // For any other class nullptr is returned, which leaves the object to other factories and to
    // Qt's own interfaces.
    return nullptr;
}

}  // namespace

ActivationButton::ActivationButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
    installAccessibleActivation();
}

ActivationCheckBox::ActivationCheckBox(QWidget* parent) : QCheckBox(parent) {
    installAccessibleActivation();
}

void installAccessibleActivation() {
    // A function-local static is initialised once, so the factory is installed once however many
    // controls are built.
    static const bool installed = [] {
        QAccessible::installFactory(&kitAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace xianyue::ui
