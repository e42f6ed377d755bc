#pragma once

#include <QHash>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "client/ui/name_value_editor.h"
#include "client/ui/remote_select.h"
#include "client/ui/select_option.h"

class QGridLayout;
class QLabel;

namespace xianyue::ui {

enum class FieldType {
    Text,
    Password,
    Textarea,
    Select,
    MultiSelect,
    Date,  // "YYYY-MM-DD"
    Time,  // "HH:mm"
    Number,
    Switch,
    CustomFields,  // name/value pairs
    Image,         // data URL
};

// Reads the type names of form field descriptions ("text", "multi-select", "custom-fields", ...);
// an unknown name is a text field.
FieldType fieldTypeFromName(QStringView name);
QString fieldTypeName(FieldType type);

// The field is shown only while the value under `key` equals `value`.
struct VisibleWhen {
    QString key;
    QVariant value;
};

// A plain description of one form field.
struct FormFieldDescription {
    QString key;
    QString label;
    FieldType type = FieldType::Text;
    QString placeholder;
    QVariant value;  // initial value; invalid means the type's default
    QList<SelectOption> options;
    std::optional<double> min;
    std::optional<double> max;
    double step = 1;
    int precision = 0;
    int rows = 4;  // textarea
    bool disabled = false;
    bool required = false;
    bool allowCreate = false;  // select: the user may type a new value
    QString remoteSource;      // multi-select: a search registered with setRemoteSource()
    std::optional<VisibleWhen> visibleWhen;
    NameValueTexts pairTexts;  // custom-fields
    QString switchOnText = QStringLiteral("启用");
    QString switchOffText = QStringLiteral("停用");
};

// The initial value of a field: its `value` when given, else custom-fields one empty pair,
// multi-select an empty list, switch false, number its minimum or 0, everything else "".
QVariant defaultFieldValue(const FormFieldDescription& field);

// Lays out labelled fields from their descriptions: labels on top, one or two columns (wide
// fields span the row), a red mark on required labels, an error line under each field, and each
// control named by its label for screen readers. Values are plain QVariants: texts, a number
// (double), a bool, a QStringList, or a list of {"name","value"} maps.
class FormBuilder : public QWidget {
    Q_OBJECT
public:
    explicit FormBuilder(QWidget* parent = nullptr);

    void setColumns(int columns);
    // A remote search for multi-select fields naming it in `remoteSource`. Register before
    // setFields().
    void setRemoteSource(const QString& name, RemoteFetch fetch);
    // A ready-made remote select for multi-select fields naming `name` (a picker that searches
    // and looks up chosen values itself); it wins over a search of the same name. The factory may
    // give nullptr, and the field then falls back to the search or a plain multi-select.
    using RemoteEditorFactory = std::function<RemoteSelect*(QWidget* parent)>;
    void setRemoteEditor(const QString& name, RemoteEditorFactory factory);

    void setFields(const QList<FormFieldDescription>& fields);
    QList<FormFieldDescription> fields() const;

    QVariant value(const QString& key) const;
    // Every field's value, hidden ones included.
    QVariantMap values() const;
    void setValue(const QString& key, const QVariant& value);

    bool isFieldVisible(const QString& key) const;
    QWidget* editor(const QString& key) const;

    // Shows an error under the field (empty clears it) and marks the control.
    void setError(const QString& key, const QString& message);
    QString error(const QString& key) const;
    void clearErrors();
    // Checks the visible required fields ("请输入{label}" / "请选择{label}"), focuses the first
    // failing one and returns whether all passed.
    bool validateRequired();

Q_SIGNALS:
    void valueChanged(const QString& key, const QVariant& value);
    // Enter in a one-line field.
    void submitRequested();

private:
    struct Field {
        FormFieldDescription description;
        QWidget* box = nullptr;
        QLabel* label = nullptr;
        QWidget* editor = nullptr;
        QLabel* error = nullptr;
    };

    QWidget* createEditor(const FormFieldDescription& description);
    void writeValue(const Field& field, const QVariant& value);
    QVariant readValue(const Field& field) const;
    void onEdited(const QString& key);
    void updateVisibility();
    bool conditionMet(const Field& field, int depthLeft) const;
    void relayout();
    bool isWide(const Field& field) const;
    const Field* find(const QString& key) const;

    int m_columns = 2;
    QList<Field> m_fields;
    QHash<QString, RemoteFetch> m_remoteSources;
    QHash<QString, RemoteEditorFactory> m_remoteEditors;
    QGridLayout* m_grid;
    bool m_writing = false;
};

}  // namespace xianyue::ui
