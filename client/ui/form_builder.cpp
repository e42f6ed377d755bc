/*
 * Builds a grid form from plain field descriptions and keeps each field's label, editor and error
 * line together in one box widget held in m_fields. setFields creates every box through
 * createEditor, fills it with defaultFieldValue while m_writing suppresses edit handling, then
 * runs updateVisibility and relayout. Values move only through writeValue and readValue, which
 * cast the editor according to the field's type, so both must stay paired with the editors
 * createEditor builds. Each user edit goes through onEdited, which clears the error, recomputes
 * the visibleWhen conditions and emits valueChanged, while validateRequired and setError drive the
 * error lines.
 */
#include "client/ui/form_builder.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "client/ui/accessibility_check.h"
#include "client/ui/image_input.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"
#include "client/ui/style.h"
#include "client/ui/switch_input.h"

namespace xianyue::ui {

namespace {

// Pairs a field type with its description name. typeNames holds one entry for each FieldType
// value, and both lookups below scan it in order.
struct TypeName {
    FieldType type;
    QStringView name;
};

constexpr TypeName typeNames[] = {
    {FieldType::Text, u"text"},
    {FieldType::Password, u"password"},
    {FieldType::Textarea, u"textarea"},
    {FieldType::Select, u"select"},
    {FieldType::MultiSelect, u"multi-select"},
    {FieldType::Date, u"date"},
    {FieldType::Time, u"time"},
    {FieldType::Number, u"number"},
    {FieldType::Switch, u"switch"},
    {FieldType::CustomFields, u"custom-fields"},
    {FieldType::Image, u"image"},
};

// These are the types the user picks rather than types in, and date, time and image count among
// them. validateRequired words their missing-value message with the choosing verb instead of the
// typing one.
bool isChoice(FieldType type) {
    return type == FieldType::Select || type == FieldType::MultiSelect || type == FieldType::Date ||
           type == FieldType::Time || type == FieldType::Image;
}

// The condition of visibleWhen: a switch compares as true/false, everything else as text.
bool conditionHolds(const QVariant& current, const QVariant& expected) {
    // A bool on either side makes both sides compare as truth values. An expected true then
    // matches a current "1" or " TRUE ", and an invalid current value counts as false.
    if (expected.typeId() == QMetaType::Bool || current.typeId() == QMetaType::Bool) {
        const auto truth = [](const QVariant& v) {
            if (v.typeId() == QMetaType::Bool)
                return v.toBool();
            const QString text = v.toString().trimmed().toLower();
            return text == u"true" || text == u"1";
        };
        return truth(current) == truth(expected);
    }
    // Numbers compare numerically only when both sides convert, so 5.0 equals "5". If either side
    // fails to convert, the text comparison below decides.
    if (current.typeId() == QMetaType::Double || expected.typeId() == QMetaType::Double) {
        bool okCurrent = false;
        bool okExpected = false;
        const double a = current.toDouble(&okCurrent);
        const double b = expected.toDouble(&okExpected);
        if (okCurrent && okExpected)
            return a == b;
    }
    // An invalid value turns into an empty string here, so a condition expecting "" holds when the
    // source field does not exist.
    return current.toString() == expected.toString();
}

}  // namespace

// Trims and lowercases before matching, so " Multi-Select " gives MultiSelect. Any name not in
// typeNames, the empty one included, gives Text.
FieldType fieldTypeFromName(QStringView name) {
    const QString clean = name.trimmed().toString().toLower();
    for (const TypeName& entry : typeNames) {
        if (entry.name == clean)
            return entry.type;
    }
    return FieldType::Text;
}

// The loop finds every enumerator that typeNames lists, so the fallback is reached only by a value
// outside the table.
QString fieldTypeName(FieldType type) {
    for (const TypeName& entry : typeNames) {
        if (entry.type == type)
            return entry.name.toString();
    }
    return QStringLiteral("text");
}

QVariant defaultFieldValue(const FormFieldDescription& field) {
    const QVariant& given = field.value;
    switch (field.type) {
        // A given pair list is read and written back through NameValueEditor, which gives it the
        // editor's own shape. Without one, the editor starts with a single blank pair.
        case FieldType::CustomFields:
            if (given.isValid())
                return NameValueEditor::toVariant(NameValueEditor::fromVariant(given));
            return NameValueEditor::toVariant({NameValue{}});
        case FieldType::MultiSelect:
            return given.isValid() ? QVariant(given.toStringList()) : QVariant(QStringList());
        // A string counts as true only for "true" or "1" after trimming and lowercasing, so "yes"
        // gives false. Other types use QVariant's own bool conversion.
        case FieldType::Switch:
            if (!given.isValid())
                return false;
            if (given.typeId() == QMetaType::QString) {
                const QString text = given.toString().trimmed().toLower();
                return text == u"true" || text == u"1";
            }
            return given.toBool();
        // A value that is missing or does not convert, such as "abc", falls back to the minimum,
        // or to 0 when there is none. With min 10, the field starts at 10.
        case FieldType::Number: {
            bool ok = false;
            const double number = given.toDouble(&ok);
            if (given.isValid() && ok)
                return number;
            return field.min.value_or(0.0);
        }
        default:
            // Text, password, textarea, select, date, time and image all start from the given
            // value as text, or from an empty string.
            return given.isValid() ? given.toString() : QString();
    }
}

// Columns are spaced three times wider than rows, and the grid fills the widget edge to edge.
FormBuilder::FormBuilder(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this)) {
    setObjectName(QStringLiteral("formBuilder"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(3 * theme::spacing);
    m_grid->setVerticalSpacing(theme::spacing);
}

void FormBuilder::setColumns(int columns) {
    // Only one or two columns exist, so 0 becomes 1 and 3 becomes 2. The existing boxes are placed
    // again at once.
    m_columns = std::clamp(columns, 1, 2);
    relayout();
}

void FormBuilder::setRemoteEditor(const QString& name, RemoteEditorFactory factory) {
    // Registering a name again replaces the earlier factory. Fields already built keep the editor
    // they got, because editors are only created in setFields.
    m_remoteEditors.insert(name, std::move(factory));
}

void FormBuilder::setRemoteSource(const QString& name, RemoteFetch fetch) {
    m_remoteSources.insert(name, std::move(fetch));
}

QList<FormFieldDescription> FormBuilder::fields() const {
    QList<FormFieldDescription> descriptions;
    for (const Field& field : m_fields)
        descriptions.append(field.description);
    return descriptions;
}

void FormBuilder::setFields(const QList<FormFieldDescription>& descriptions) {
    // Old boxes are taken out of the grid and hidden at once, but their deletion waits until
    // control returns to the event loop.
    for (const Field& field : m_fields) {
        m_grid->removeWidget(field.box);
        field.box->hide();
        field.box->deleteLater();
    }
    m_fields.clear();

    for (const FormFieldDescription& description : descriptions) {
        Field field;
        field.description = description;
        // Each field's box is the parent of its label row, editor and error label, so deleting the
        // box removes all of them.
        field.box = new QWidget(this);
        field.box->setObjectName(QStringLiteral("field_") + description.key);
        auto* boxLayout = new QVBoxLayout(field.box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(6);

        auto* labelRow = new QHBoxLayout();
        labelRow->setSpacing(2);
        if (description.required) {
            auto* mark = new QLabel(QStringLiteral("*"), field.box);
            mark->setObjectName(QStringLiteral("requiredMark"));
            labelRow->addWidget(mark);
        }
        field.label = new QLabel(description.label, field.box);
        field.label->setTextFormat(Qt::PlainText);
        // A pair list is a group: its label is the group's title.
        field.label->setObjectName(description.type == FieldType::CustomFields
                                       ? QStringLiteral("groupTitle")
                                       : QStringLiteral("fieldLabel"));
        labelRow->addWidget(field.label);
        labelRow->addStretch(1);
        boxLayout->addLayout(labelRow);

        // The editor is created with the form as parent and then reparented into the box, so it is
        // deleted along with the box.
        field.editor = createEditor(description);
        field.editor->setParent(field.box);
        field.editor->setProperty("fieldKey", description.key);
        nameControl(field.editor, description.label);
        // The mark is only drawn; a screen reader hears "必填" with the field itself.
        if (description.required)
            field.editor->setAccessibleDescription(QStringLiteral("必填"));
        field.editor->setEnabled(!description.disabled);
        // Making the editor the label's buddy lets a mnemonic in the label move focus to the
        // editor.
        field.label->setBuddy(field.editor);
        boxLayout->addWidget(field.editor);

        field.error = new QLabel(field.box);
        field.error->setObjectName(QStringLiteral("fieldError"));
        field.error->setTextFormat(Qt::PlainText);
        field.error->setWordWrap(true);
        // The error line stays hidden until setError gives it a non-empty message.
        field.error->hide();
        boxLayout->addWidget(field.error);

        // The field is appended before its value is written, so writeValue works on the stored
        // entry. m_writing makes onEdited ignore any change signal the editor emits meanwhile, so
        // filling in defaults neither clears errors nor emits valueChanged.
        m_fields.append(field);
        m_writing = true;
        writeValue(m_fields.last(), defaultFieldValue(description));
        m_writing = false;
    }
    // Visibility is computed only once every field exists, because a condition may point at a
    // field listed after it.
    updateVisibility();
    relayout();
}

QWidget* FormBuilder::createEditor(const FormFieldDescription& description) {
    const QString key = description.key;
    // Connections capture the key rather than a Field pointer, and onEdited looks the field up
    // again. This stays correct as m_fields grows and its elements move.
    const auto edited = [this, key] { onEdited(key); };
    // Select types get the default prompt only when the description has no placeholder. Other
    // types use the given placeholder, or none.
    const QString placeholder =
        !description.placeholder.isEmpty()
            ? description.placeholder
            : (description.type == FieldType::Select || description.type == FieldType::MultiSelect
                   ? QStringLiteral("请选择")
                   : QString());
    switch (description.type) {
        case FieldType::Password: {
            auto* input = new PasswordInput(this);
            input->setPlaceholderText(placeholder);
            connect(input, &QLineEdit::textChanged, this, edited);
            connect(input, &QLineEdit::returnPressed, this, &FormBuilder::submitRequested);
            return input;
        }
        case FieldType::Textarea: {
            auto* input = new TextArea(this);
            input->setPlaceholderText(placeholder);
            // A row count of zero or less falls back to four rows.
            input->setRows(description.rows > 0 ? description.rows : 4);
            connect(input, &QPlainTextEdit::textChanged, this, edited);
            return input;
        }
        case FieldType::Select: {
            auto* input = new SelectInput(this);
            input->setPlaceholder(placeholder);
            input->setAllowCreate(description.allowCreate);
            input->setOptions(description.options);
            connect(input, &SelectInput::valueChanged, this, edited);
            return input;
        }
        case FieldType::MultiSelect: {
            const QString& source = description.remoteSource;
            // A registered editor factory wins. If it returns nullptr, the code falls through to a
            // registered search, and without either to a plain multi-select with the static
            // options.
            if (RemoteSelect* picker = !source.isEmpty() && m_remoteEditors.contains(source)
                                           ? m_remoteEditors.value(source)(this)
                                           : nullptr) {
                picker->setMultiple(true);
                // Remote pickers keep their own placeholder unless the description sets one; they
                // never get the default prompt.
                if (!description.placeholder.isEmpty())
                    picker->setPlaceholder(description.placeholder);
                connect(picker, &RemoteSelect::selectionChanged, this, edited);
                return picker;
            }
            if (!description.remoteSource.isEmpty() &&
                m_remoteSources.contains(description.remoteSource)) {
                auto* input = new RemoteSelect(this);
                input->setMultiple(true);
                input->setFetch(m_remoteSources.value(description.remoteSource));
                if (!description.placeholder.isEmpty())
                    input->setPlaceholder(description.placeholder);
                connect(input, &RemoteSelect::selectionChanged, this, edited);
                return input;
            }
            auto* input = new MultiSelectInput(this);
            input->setPlaceholder(placeholder);
            input->setOptions(description.options);
            connect(input, &MultiSelectInput::valuesChanged, this, edited);
            return input;
        }
        case FieldType::Date: {
            auto* input = new DateInput(this);
            // Date and time editors take only an explicit placeholder and otherwise keep their
            // own.
            if (!description.placeholder.isEmpty())
                input->setPlaceholderText(description.placeholder);
            connect(input, &DateInput::valueChanged, this, edited);
            connect(input, &QLineEdit::returnPressed, this, &FormBuilder::submitRequested);
            return input;
        }
        case FieldType::Time: {
            auto* input = new TimeInput(this);
            if (!description.placeholder.isEmpty())
                input->setPlaceholderText(description.placeholder);
            connect(input, &TimeInput::valueChanged, this, edited);
            connect(input, &QLineEdit::returnPressed, this, &FormBuilder::submitRequested);
            return input;
        }
        case FieldType::Number: {
            auto* input = new NumberInput(this);
            // Precision is held to 0–6 decimals, and a missing bound becomes ±1e12. A step of 0 or
            // less becomes 1.
            input->setDecimals(std::clamp(description.precision, 0, 6));
            input->setRange(description.min.value_or(-1e12), description.max.value_or(1e12));
            input->setSingleStep(description.step > 0 ? description.step : 1);
            connect(input, &QDoubleSpinBox::valueChanged, this, edited);
            // The spin box's inner line edit carries Enter, so Enter in a number field also asks
            // to submit.
            connect(input->findChild<QLineEdit*>(), &QLineEdit::returnPressed, this,
                    &FormBuilder::submitRequested);
            return input;
        }
        case FieldType::Switch: {
            auto* input = new SwitchInput(this);
            input->setStateTexts(description.switchOnText, description.switchOffText);
            connect(input, &SwitchInput::toggled, this, edited);
            return input;
        }
        case FieldType::CustomFields: {
            auto* input = new NameValueEditor(this);
            input->setTexts(description.pairTexts);
            connect(input, &NameValueEditor::pairsChanged, this, edited);
            return input;
        }
        case FieldType::Image: {
            auto* input = new ImageInput(this);
            connect(input, &ImageInput::valueChanged, this, edited);
            // Image errors go straight to the field's error line. onEdited leaves such errors in
            // place when the image value changes.
            connect(input, &ImageInput::errorOccurred, this,
                    [this, key](const QString& message) { setError(key, message); });
            return input;
        }
        // Text breaks out of the switch and uses the text input built below, which every other
        // unmatched value shares.
        case FieldType::Text:
            break;
    }
    auto* input = new TextInput(this);
    input->setPlaceholderText(placeholder);
    connect(input, &QLineEdit::textChanged, this, edited);
    connect(input, &QLineEdit::returnPressed, this, &FormBuilder::submitRequested);
    return input;
}

// Each cast assumes the editor class that createEditor made for that type. Changing one side means
// changing createEditor, this method and readValue together.
void FormBuilder::writeValue(const Field& field, const QVariant& value) {
    switch (field.description.type) {
        case FieldType::Password:
        case FieldType::Text:
            static_cast<QLineEdit*>(field.editor)->setText(value.toString());
            break;
        case FieldType::Textarea:
            static_cast<TextArea*>(field.editor)->setPlainText(value.toString());
            break;
        case FieldType::Select:
            static_cast<SelectInput*>(field.editor)->setValue(value.toString());
            break;
        case FieldType::MultiSelect:
            // A multi-select may hold either a remote picker or a local one, so only this case
            // checks the class at run time.
            if (auto* remote = qobject_cast<RemoteSelect*>(field.editor)) {
                // Labels already known stay; the picker looks the others up.
                remote->setValues(value.toStringList());
            } else {
                static_cast<MultiSelectInput*>(field.editor)->setValues(value.toStringList());
            }
            break;
        case FieldType::Date:
            static_cast<DateInput*>(field.editor)->setValue(value.toString());
            break;
        case FieldType::Time:
            static_cast<TimeInput*>(field.editor)->setValue(value.toString());
            break;
        case FieldType::Number:
            // Non-numeric input converts to 0, and QDoubleSpinBox::setValue keeps the result
            // within the editor's range.
            static_cast<NumberInput*>(field.editor)->setValue(value.toDouble());
            break;
        case FieldType::Switch:
            static_cast<SwitchInput*>(field.editor)->setChecked(value.toBool());
            break;
        case FieldType::CustomFields:
            static_cast<NameValueEditor*>(field.editor)
                ->setPairs(NameValueEditor::fromVariant(value));
            break;
        case FieldType::Image:
            static_cast<ImageInput*>(field.editor)->setValue(value.toString());
            break;
    }
}

// Returns a bool for a switch, a double for a number, a string list for a multi-select, a variant
// list of pairs for custom fields, and text otherwise. Only a type outside the switch gives an
// invalid QVariant.
QVariant FormBuilder::readValue(const Field& field) const {
    switch (field.description.type) {
        case FieldType::Password:
        case FieldType::Text:
            return static_cast<QLineEdit*>(field.editor)->text();
        case FieldType::Textarea:
            return static_cast<TextArea*>(field.editor)->toPlainText();
        case FieldType::Select:
            return static_cast<SelectInput*>(field.editor)->value();
        case FieldType::MultiSelect:
            if (auto* remote = qobject_cast<RemoteSelect*>(field.editor))
                return remote->values();
            return static_cast<MultiSelectInput*>(field.editor)->values();
        case FieldType::Date:
            return static_cast<DateInput*>(field.editor)->value();
        case FieldType::Time:
            return static_cast<TimeInput*>(field.editor)->value();
        case FieldType::Number:
            return static_cast<NumberInput*>(field.editor)->value();
        case FieldType::Switch:
            return static_cast<SwitchInput*>(field.editor)->isChecked();
        case FieldType::CustomFields:
            return NameValueEditor::toVariant(static_cast<NameValueEditor*>(field.editor)->pairs());
        case FieldType::Image:
            return static_cast<ImageInput*>(field.editor)->value();
    }
    return QVariant();
}

// Searches linearly by key, so with duplicate keys the first field wins. The returned pointer is
// valid only until m_fields changes.
const FormBuilder::Field* FormBuilder::find(const QString& key) const {
    for (const Field& field : m_fields) {
        if (field.description.key == key)
            return &field;
    }
    return nullptr;
}

QVariant FormBuilder::value(const QString& key) const {
    const Field* field = find(key);
    return field ? readValue(*field) : QVariant();
}

QVariantMap FormBuilder::values() const {
    QVariantMap result;
    for (const Field& field : m_fields)
        result.insert(field.description.key, readValue(field));
    return result;
}

// Unknown keys are ignored. m_writing stays false here, so if the editor emits its change signal,
// onEdited treats the write like a user edit.
void FormBuilder::setValue(const QString& key, const QVariant& value) {
    const Field* field = find(key);
    if (!field)
        return;
    writeValue(*field, value);
}

// Ignores writes made during setFields and keys that no longer exist.
void FormBuilder::onEdited(const QString& key) {
    if (m_writing)
        return;
    const Field* field = find(key);
    if (!field)
        return;
    // Editing clears a shown error, except on image fields, whose errors come from the image input
    // itself.
    if (!field->error->isHidden() && field->description.type != FieldType::Image)
        setError(key, QString());
    updateVisibility();
    // Visibility is refreshed before the signal, so handlers already see the updated layout.
    Q_EMIT valueChanged(key, readValue(*field));
}

bool FormBuilder::isFieldVisible(const QString& key) const {
    const Field* field = find(key);
    // The depth starts at the number of fields, which is enough for any chain of conditions that
    // has no cycle.
    return field && conditionMet(*field, int(m_fields.size()));
}

bool FormBuilder::conditionMet(const Field& field, int depthLeft) const {
    if (!field.description.visibleWhen)
        return true;
    // Conditions that refer to each other in a circle never hold.
    if (depthLeft <= 0)
        return false;
    // Take two fields a and b that depend on each other. a starts at depth 2, b is checked at
    // depth 1 and a again at 0, which returns false, so both stay hidden.
    const VisibleWhen& condition = *field.description.visibleWhen;
    const Field* source = find(condition.key);
    // A key naming no field compares the expected value against an invalid variant.
    if (!source)
        return conditionHolds(QVariant(), condition.value);
    // A condition on a field that is itself hidden does not hold.
    if (source != &field && !conditionMet(*source, depthLeft - 1))
        return false;
    // A field conditioned on itself skips the recursive check and compares its own current value.
    return conditionHolds(readValue(*source), condition.value);
}

void FormBuilder::updateVisibility() {
    bool changed = false;
    for (const Field& field : m_fields) {
        const bool visible = isFieldVisible(field.description.key);
        // isHidden equals the new visibility exactly when the state must change, for example a box
        // that is hidden but should show. Only then is the box changed and the layout redone.
        if (field.box->isHidden() == visible) {
            field.box->setVisible(visible);
            changed = true;
        }
    }
    if (changed)
        relayout();
}

bool FormBuilder::isWide(const Field& field) const {
    // Textarea and custom-field boxes take a whole row in the two-column layout.
    return field.description.type == FieldType::Textarea ||
           field.description.type == FieldType::CustomFields;
}

// Hidden boxes take no cell. With two columns and the fields text, text, textarea, text, the texts
// land at (0,0) and (0,1), the textarea fills row 1 across both columns, and the last text sits at
// (2,0). A wide field that follows a half-filled row starts a new row and leaves that cell empty.
void FormBuilder::relayout() {
    for (const Field& field : m_fields)
        m_grid->removeWidget(field.box);
    int row = 0;
    int column = 0;
    for (const Field& field : m_fields) {
        if (field.box->isHidden())
            continue;
        const bool wide = isWide(field) || m_columns == 1;
        if (wide && column > 0) {
            ++row;
            column = 0;
        }
        m_grid->addWidget(field.box, row, column, 1, wide ? m_columns : 1, Qt::AlignTop);
        column += wide ? m_columns : 1;
        if (column >= m_columns) {
            ++row;
            column = 0;
        }
    }
    // Both possible columns get their stretch set, so switching to one column stops the second
    // column from taking space.
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnStretch(c, c < m_columns ? 1 : 0);
    // The stretch row below the last used row takes the leftover height and keeps the fields
    // packed at the top.
    m_grid->setRowStretch(row + 1, 1);
}

QWidget* FormBuilder::editor(const QString& key) const {
    const Field* field = find(key);
    return field ? field->editor : nullptr;
}

void FormBuilder::setError(const QString& key, const QString& message) {
    const Field* field = find(key);
    if (!field)
        return;
    field->error->setText(message);
    field->error->setVisible(!message.isEmpty());
    // The editor gets the invalid style flag, and the message also becomes its accessible
    // description. An empty message clears both.
    setStyleProperty(field->editor, "invalid", !message.isEmpty());
    field->editor->setAccessibleDescription(message);
}

QString FormBuilder::error(const QString& key) const {
    const Field* field = find(key);
    // A hidden error line reads as no error, even if it still holds text.
    return field && !field->error->isHidden() ? field->error->text() : QString();
}

void FormBuilder::clearErrors() {
    for (const Field& field : m_fields)
        setError(field.description.key, QString());
}

bool FormBuilder::validateRequired() {
    QWidget* firstFailing = nullptr;
    for (const Field& field : m_fields) {
        // Hidden required fields are skipped, so a field hidden by visibleWhen never blocks
        // validation.
        if (!field.description.required || !isFieldVisible(field.description.key))
            continue;
        const QVariant current = readValue(field);
        bool missing = false;
        switch (field.description.type) {
            case FieldType::MultiSelect:
                missing = current.toStringList().isEmpty();
                break;
            case FieldType::Switch:
            case FieldType::Number:
                missing = false;  // always hold a value
                break;
            // A pair list counts as filled once any pair has a non-blank name, so an empty list
            // counts as missing.
            case FieldType::CustomFields: {
                missing = true;
                for (const NameValue& pair : NameValueEditor::fromVariant(current))
                    missing = missing && pair.name.trimmed().isEmpty();
                break;
            }
            default:
                missing = current.toString().trimmed().isEmpty();
        }
        if (!missing) {
            // Passing fields lose any old error, so running the check again after corrections
            // clears them.
            setError(field.description.key, QString());
            continue;
        }
        const QString verb =
            isChoice(field.description.type) ? QStringLiteral("请选择") : QStringLiteral("请输入");
        // The message is the verb followed by the field label: the choosing verb for select, date,
        // time and image fields, the typing verb for all others.
        setError(field.description.key, verb + field.description.label);
        if (!firstFailing)
            firstFailing = field.editor;
    }
    // Only the first failing editor in field order gets focus.
    if (firstFailing)
        firstFailing->setFocus(Qt::OtherFocusReason);
    return firstFailing == nullptr;
}

}  // namespace xianyue::ui
