/*
 * Builds the generic action form from its payload: a header, a scrolling two-column FormBuilder
 * and a footer of buttons, plus a CSV picker for the import action when it is shown in a window.
 * It only collects input: submit() checks the form and emits submitted() with the values, and both
 * close buttons and Esc emit closeRequested(). The host runs the submission and calls setBusy(),
 * which locks the buttons and makes submit() and requestClose() do nothing. Picture fields in a
 * page are not shown, and their starting values are merged into values().
 */
#include "client/modules/dialogs/module_action_dialog.h"

#include "client/modules/dialogs/action_form_extensions.h"
#include "client/modules/dialogs/action_form_fields.h"
#include "client/modules/dialogs/csv_file_picker.h"
#include "client/ui/form_builder.h"
#include "client/ui/icons.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {

namespace {

// The field key the CSV picker replaces, and the extra key its decoded text is sent under.
const QString kCsvFieldKey = u"file"_s;
const QString kCsvContentKey = u"file_content"_s;

const QString kDialogStyle =
    uR"(
    QWidget#moduleActionDialog[presentation="window"] { background: #ffffff; }
    QLabel#actionDialogTitle { font-size: 17px; font-weight: 600; color: #111827; }
    QLabel#actionDialogSubtitle { color: #5b6678; }
    QWidget#actionDialogBody { background: transparent; }
    QFrame#actionDialogFooter { border: none; border-top: 1px solid #eef1f5; }
)"_s;

}  // namespace

ModuleActionDialog::ModuleActionDialog(ActionDialogPayload payload, DialogPresentation presentation,
                                       QWidget* parent, core::WindowContext* context)
    : QWidget(parent), m_payload(std::move(payload)), m_presentation(presentation) {
    setObjectName(u"moduleActionDialog"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    // In a page the modal card draws the ground and its rounded corners.
    setProperty("presentation",
                presentation == DialogPresentation::InWindow ? u"window"_s : u"page"_s);
    setStyleSheet(kDialogStyle);
    setAccessibleName(m_payload.title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());

    // Picture fields need the window's file access; in a page they keep their starting value.
    QList<FormField> shown;
    for (const FormField& field : m_payload.fields) {
        // Only picture fields in a page are held back; their starting values go into
        // m_hiddenValues so the submission still carries them.
        if (field.type == FieldType::Image && m_presentation == DialogPresentation::InPage) {
            m_hiddenValues.insert(field.key, initialValue(field));
        } else {
            shown.append(field);
        }
    }

    auto* body = new QWidget;
    body->setObjectName(u"actionDialogBody"_s);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(24, 8, 24, 20);
    m_form = new ui::FormBuilder(body);
    m_form->setColumns(2);
    if (context) {
        // The lambda keeps the raw context pointer, so the context has to outlive the form for as
        // long as it may build remote editors.
        for (const QString& source : actionRemoteEditorSources()) {
            ActionRemoteEditor editor = actionRemoteEditor(source);
            m_form->setRemoteEditor(
                source, [context, editor](QWidget* parent) { return editor(*context, parent); });
        }
    }
    m_form->setFields(formFieldDescriptions(shown));
    bodyLayout->addWidget(m_form);
    bodyLayout->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"actionDialogScroll"_s);
    m_scroll->setAccessibleName(m_payload.title);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(body);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(buildFooter());

    // The picker needs three things together: a window presentation, the import action's label and
    // a form that actually made an editor for `file`.
    if (m_presentation == DialogPresentation::InWindow &&
        m_payload.actionLabel == kCsvImportAction && m_form->editor(kCsvFieldKey)) {
        installCsvPicker();
    }
    connect(m_form, &ui::FormBuilder::submitRequested, this, &ModuleActionDialog::submit);
    // Runs last, once the form, footer buttons and any CSV picker exist.
    applyActionFormBehaviours(*this);
}

QWidget* ModuleActionDialog::buildHeader() {
    m_header = new QWidget(this);
    m_header->setObjectName(u"actionDialogHeader"_s);
    auto* layout = new QHBoxLayout(m_header);
    layout->setContentsMargins(24, 18, 16, 10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = new QLabel(m_payload.title, m_header);
    title->setObjectName(u"actionDialogTitle"_s);
    title->setTextFormat(Qt::PlainText);
    titles->addWidget(title);
    m_subtitle = new QLabel(m_payload.subtitle, m_header);
    m_subtitle->setObjectName(u"actionDialogSubtitle"_s);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    // An empty subtitle is hidden so it takes no height in the header.
    m_subtitle->setVisible(!m_payload.subtitle.isEmpty());
    titles->addWidget(m_subtitle);
    layout->addLayout(titles, 1);

    m_close = new QPushButton(m_header);
    m_close->setProperty("variant", u"text"_s);
    m_close->setIcon(ui::icon(u"x", QColor(ui::theme::secondaryText)));
    m_close->setIconSize(QSize(16, 16));
    m_close->setFixedSize(32, 32);
    m_close->setAccessibleName(u"关闭"_s + m_payload.title);
    m_close->setToolTip(u"关闭"_s);
    layout->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QPushButton::clicked, this, &ModuleActionDialog::requestClose);
    return m_header;
}

QWidget* ModuleActionDialog::buildFooter() {
    auto* footer = new QFrame(this);
    m_footer = footer;
    footer->setObjectName(u"actionDialogFooter"_s);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(24, 12, 24, 16);
    layout->setSpacing(ui::theme::spacing);
    layout->addStretch(1);

    const auto addButton = [footer, layout](const QString& text, const QString& variant) {
        auto* button = new QPushButton(text, footer);
        button->setAccessibleName(text);
        if (!variant.isEmpty()) {
            button->setProperty("variant", variant);
        }
        // No footer button becomes the auto default, so Enter never presses one by accident.
        button->setAutoDefault(false);
        layout->addWidget(button);
        return button;
    };
    m_cancel = addButton(u"取消"_s, QString());
    connect(m_cancel, &QPushButton::clicked, this, &ModuleActionDialog::requestClose);
    if (!m_payload.secondaryText.isEmpty()) {
        m_secondary = addButton(m_payload.secondaryText, QString());
        // The secondary button only asks to close, just like cancel.
        connect(m_secondary, &QPushButton::clicked, this, &ModuleActionDialog::requestClose);
    }
    // The submit button is styled as a danger action when the payload says so.
    m_primary = addButton(m_payload.primaryText, m_payload.danger ? u"danger"_s : u"primary"_s);
    connect(m_primary, &QPushButton::clicked, this, &ModuleActionDialog::submit);
    return footer;
}

void ModuleActionDialog::installCsvPicker() {
    // The picker takes the place of the field's text input; the file's name stays the field's
    // value and its text travels under `file_content`.
    QWidget* editor = m_form->editor(kCsvFieldKey);
    auto* box = editor->parentWidget();
    auto* boxLayout = qobject_cast<QVBoxLayout*>(box->layout());
    QString label;
    // If several fields share the `file` key, the label of the last one is used.
    for (const FormField& field : m_payload.fields) {
        if (field.key == kCsvFieldKey) {
            label = field.label;
        }
    }
    m_csvPicker = new CsvFilePicker(label, box);
    // The picker goes just before the hidden text input in the same box, so the field's label
    // stays above it.
    boxLayout->insertWidget(boxLayout->indexOf(editor), m_csvPicker);
    editor->hide();
    connect(m_csvPicker, &CsvFilePicker::fileChanged, this, [this] {
        // Copying the name into the hidden field and clearing its error lets the required-field
        // check pass after a file is picked.
        m_form->setValue(kCsvFieldKey, m_csvPicker->fileName());
        m_form->setError(kCsvFieldKey, QString());
    });
    connect(m_csvPicker, &CsvFilePicker::errorOccurred, this,
            [this](const QString& message) { ui::toastWarning(this, message); });
}

QJsonObject ModuleActionDialog::values() const {
    // Insertion order decides the result: hidden values override form values under the same key,
    // and the picker's name and text are written last.
    QJsonObject values = formValuesJson(m_form->values());
    for (auto it = m_hiddenValues.begin(); it != m_hiddenValues.end(); ++it) {
        values.insert(it.key(), it.value());
    }
    if (m_csvPicker) {
        values.insert(kCsvFieldKey, m_csvPicker->fileName());
        values.insert(kCsvContentKey, m_csvPicker->content());
    }
    return values;
}

void ModuleActionDialog::setBusy(bool busy) {
    m_busy = busy;
    // m_secondary is null when the payload has no secondary text, so each button is checked before
    // it is changed.
    for (QPushButton* button : {m_close, m_cancel, m_secondary, m_primary}) {
        if (button) {
            button->setEnabled(!busy);
        }
    }
    if (m_csvPicker) {
        m_csvPicker->setEnabled(!busy);
    }
}

bool ModuleActionDialog::checkBeforeSubmit() {
    // Required fields are checked before the CSV text, so their error marks appear first.
    if (!m_form->validateRequired()) {
        return false;
    }
    // A picked file whose text is empty is treated the same as no file; focus moves to the choose
    // button.
    if (m_csvPicker && m_csvPicker->content().isEmpty()) {
        ui::toastWarning(this, u"请选择要导入的 CSV 文件"_s);
        m_csvPicker->chooseButton()->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void ModuleActionDialog::submit() {
    // While a submission runs, a second press or Enter from the form emits nothing.
    if (m_busy || !checkBeforeSubmit()) {
        return;
    }
    Q_EMIT submitted(values());
}

void ModuleActionDialog::requestClose() {
    if (!m_busy) {
        Q_EMIT closeRequested();
    }
}

void ModuleActionDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Esc closes only when not busy; it is accepted in either case so it does not reach the
        // host.
        requestClose();
        event->accept();
        return;
    }
    // Enter submits only from one-line inputs (the form reports those); elsewhere it must not
    // reach a host that would take it as a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QSize ModuleActionDialog::sizeHint() const {
    // The scroll area asks for little room; the dialog would rather fit the whole form.
    const int width = QWidget::sizeHint().width();
    // The height of the form's body counts rather than the scroll area's, so a window opened at
    // this hint shows the whole form without scrolling.
    const int formHeight = m_scroll->widget()->sizeHint().height();
    return {width, m_header->sizeHint().height() + formHeight + m_footer->sizeHint().height()};
}

}  // namespace xianyue::modules
