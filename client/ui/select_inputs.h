#pragma once

#include <QComboBox>
#include <QPointer>

#include "client/ui/select_field.h"
#include "client/ui/select_option.h"

class QFrame;
class QLabel;

namespace xianyue::ui {

// A single-choice select over label/value options, with the placeholder "请选择" while nothing
// is chosen. With allowCreate the user can filter by typing and press Enter to add the typed text
// as a new choice; the empty list then says "输入后按回车新建" instead of "暂无数据".
class SelectInput : public QComboBox {
    Q_OBJECT
public:
    explicit SelectInput(QWidget* parent = nullptr);

    static QString noDataText() { return QStringLiteral("暂无数据"); }
    static QString createHintText() { return QStringLiteral("输入后按回车新建"); }

    void setOptions(const QList<SelectOption>& options);
    QList<SelectOption> options() const;
    void setPlaceholder(const QString& text);

    // The chosen value, or empty.
    QString value() const;
    // Chooses the option with this value; with allowCreate an unknown value is added as a choice,
    // otherwise it clears the choice.
    void setValue(const QString& value);

    void setAllowCreate(bool allow);
    bool allowsCreate() const { return m_allowCreate; }
    // The text shown where the list is empty.
    QString emptyText() const { return m_allowCreate ? createHintText() : noDataText(); }
    // The hint shown under the field while the list (or the typed filter) has no entries.
    QString visibleHint() const;

    void showPopup() override;

Q_SIGNALS:
    void valueChanged(const QString& value);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void createFromText();
    void onTextEdited(const QString& text);
    void showHint(const QString& text);
    void hideHint();
    void emitIfChanged();

    bool m_allowCreate = false;
    QString m_placeholder = QStringLiteral("请选择");
    QString m_lastValue;
    QPointer<QFrame> m_hint;
    QLabel* m_hintLabel = nullptr;
};

// A multiple-choice select: chosen options show as tags (collapsed to the first and "+N" unless
// switched off); the drop-down has a search line and check boxes.
class MultiSelectInput : public SelectField {
    Q_OBJECT
public:
    explicit MultiSelectInput(QWidget* parent = nullptr);

    void setOptions(const QList<SelectOption>& options);
    QList<SelectOption> options() const { return m_options; }
    QStringList values() const { return m_values; }
    // Keeps only values among the options, in the given order, once each.
    void setValues(const QStringList& values);
    void setCollapseTags(bool collapse);
    void openPopup();
    OptionPopup* popup() const { return m_popup; }

Q_SIGNALS:
    void valuesChanged(const QStringList& values);

private:
    void toggle(const QString& value);
    void refresh();

    QList<SelectOption> m_options;
    QStringList m_values;
    bool m_collapse = true;
    OptionPopup* m_popup;
};

}  // namespace xianyue::ui
