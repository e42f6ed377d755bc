/*
 * Implements SelectInput, a combo box for one value that can also accept typed new values, and
 * MultiSelectInput, which pairs a SelectField face with an OptionPopup. SelectInput signals
 * through emitIfChanged, which compares value() with m_lastValue, so index changes, setOptions,
 * setValue and createFromText each emit at most once per real change. A tooltip-style frame shows
 * a hint when the list is empty or typing matches nothing. MultiSelectInput keeps m_options and
 * m_values itself and calls refresh after each change to rebuild the tags and the popup. Toggles
 * from tag buttons and from the popup both go through setValues.
 */
#include "client/ui/select_inputs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "client/ui/style.h"

namespace xianyue::ui {

SelectInput::SelectInput(QWidget* parent) : QComboBox(parent) {
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    QComboBox::setPlaceholderText(m_placeholder);
    // Starts with no choice, so the placeholder shows.
    setCurrentIndex(-1);
    // Every index change hides the hint and reports the value if it differs from the last one.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        hideHint();
        emitIfChanged();
    });
}

// Signals are blocked while the items are cleared and refilled. The value is kept when it is still
// offered, and a single emitIfChanged follows. Example: with "b" chosen and new options lacking
// "b", findData gives -1 and valueChanged("") is emitted once.
void SelectInput::setOptions(const QList<SelectOption>& options) {
    const QString keep = value();
    {
        QSignalBlocker block(this);
        clear();
        for (const SelectOption& option : options) {
            addItem(option.label, option.value);
            if (option.disabled) {
                // Disabled entries stay visible but cannot be chosen.
                const QModelIndex index = model()->index(count() - 1, 0);
                // Role UserRole - 1 holds the flags of the combo's standard items, and 0 clears
                // every flag, including enabled and selectable.
                model()->setData(index, 0, Qt::UserRole - 1);
            }
        }
        setCurrentIndex(findData(keep));
    }
    // Clears typed text that no longer matches any choice.
    if (isEditable() && currentIndex() < 0)
        lineEdit()->clear();
    emitIfChanged();
}

QList<SelectOption> SelectInput::options() const {
    QList<SelectOption> result;
    for (int i = 0; i < count(); ++i)
        result.append({itemText(i), itemData(i).toString()});
    return result;
}

void SelectInput::setPlaceholder(const QString& text) {
    // Stored so setAllowCreate can give the placeholder to a line edit made later.
    m_placeholder = text;
    QComboBox::setPlaceholderText(text);
    if (isEditable())
        lineEdit()->setPlaceholderText(text);
}

QString SelectInput::value() const {
    return currentIndex() >= 0 ? itemData(currentIndex()).toString() : QString();
}

void SelectInput::setValue(const QString& value) {
    // An empty value clears the choice. An unknown value is added as an item, with the text as
    // both label and value, only when creating is allowed; otherwise it also clears the choice.
    int index = value.isEmpty() ? -1 : findData(value);
    if (index < 0 && m_allowCreate && !value.isEmpty()) {
        addItem(value, value);
        index = count() - 1;
    }
    setCurrentIndex(index);
    if (isEditable() && index < 0)
        lineEdit()->clear();
    emitIfChanged();
}

void SelectInput::emitIfChanged() {
    const QString current = value();
    if (current == m_lastValue)
        return;
    m_lastValue = current;
    Q_EMIT valueChanged(current);
}

// setEditable can change the current index, so the index is saved and set again. UniqueConnection
// keeps repeated calls from connecting the handlers twice.
void SelectInput::setAllowCreate(bool allow) {
    m_allowCreate = allow;
    const int keep = currentIndex();
    setEditable(allow);
    if (allow) {
        lineEdit()->setPlaceholderText(m_placeholder);
        lineEdit()->setClearButtonEnabled(false);
        // The completer offers any item whose text contains the typed text, ignoring case, in a
        // popup.
        completer()->setFilterMode(Qt::MatchContains);
        completer()->setCompletionMode(QCompleter::PopupCompletion);
        completer()->setCaseSensitivity(Qt::CaseInsensitive);
        connect(lineEdit(), &QLineEdit::returnPressed, this, &SelectInput::createFromText,
                Qt::UniqueConnection);
        connect(lineEdit(), &QLineEdit::textEdited, this, &SelectInput::onTextEdited,
                Qt::UniqueConnection);
    }
    setCurrentIndex(keep);
    if (allow && keep < 0)
        lineEdit()->clear();
}

void SelectInput::createFromText() {
    const QString text = lineEdit()->text().trimmed();
    hideHint();
    if (text.isEmpty())
        return;
    // MatchFixedString compares labels without case. Example: typing "apple" with an item "Apple"
    // chooses that item and shows "Apple" in the line edit. A value match comes next, and only
    // then is a new item added.
    int index = findText(text, Qt::MatchFixedString);
    if (index < 0)
        index = findData(text);
    if (index < 0) {
        addItem(text, text);
        index = count() - 1;
    }
    setCurrentIndex(index);
    lineEdit()->setText(itemText(index));
    emitIfChanged();
}

// The hint appears only when no label contains the trimmed text, ignoring case.
void SelectInput::onTextEdited(const QString& text) {
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        hideHint();
        return;
    }
    bool anyMatch = false;
    for (int i = 0; i < count() && !anyMatch; ++i)
        anyMatch = itemText(i).contains(typed, Qt::CaseInsensitive);
    if (anyMatch)
        hideHint();
    else
        showHint(createHintText());
}

QString SelectInput::visibleHint() const {
    // Empty when no hint was ever made or when it is hidden.
    return m_hint && m_hint->isVisible() ? m_hintLabel->text() : QString();
}

void SelectInput::showPopup() {
    // An empty list shows the emptyText hint instead of an empty drop-down.
    if (count() == 0) {
        showHint(emptyText());
        return;
    }
    hideHint();
    QComboBox::showPopup();
}

void SelectInput::showHint(const QString& text) {
    // The frame is made once, as a tooltip window shown without activation, so the keyboard stays
    // in the input.
    if (!m_hint) {
        m_hint = new QFrame(this, Qt::ToolTip | Qt::FramelessWindowHint);
        m_hint->setObjectName(QStringLiteral("hintPopup"));
        m_hint->setAttribute(Qt::WA_ShowWithoutActivating);
        m_hint->setAttribute(Qt::WA_StyledBackground);
        auto* layout = new QVBoxLayout(m_hint);
        layout->setContentsMargins(0, 0, 0, 0);
        m_hintLabel = new QLabel(m_hint);
        layout->addWidget(m_hintLabel);
    }
    m_hintLabel->setText(text);
    m_hint->setAccessibleName(text);
    m_hint->resize(std::max(width(), 200), m_hint->sizeHint().height());
    m_hint->move(mapToGlobal(QPoint(0, height() + 4)));
    m_hint->show();
}

void SelectInput::hideHint() {
    if (m_hint)
        m_hint->hide();
}

void SelectInput::focusOutEvent(QFocusEvent* event) {
    hideHint();
    // A typed text that was not confirmed with Enter is dropped; the choice stays as it was.
    if (isEditable() && event->reason() != Qt::PopupFocusReason) {
        const int index = currentIndex();
        lineEdit()->setText(index >= 0 ? itemText(index) : QString());
    }
    QComboBox::focusOutEvent(event);
}

// ---------------------------------------------------------------- MultiSelectInput

MultiSelectInput::MultiSelectInput(QWidget* parent)
    : SelectField(parent), m_popup(new OptionPopup(this)) {
    // Removing a tag and activating an option both toggle the value.
    connect(this, &SelectField::openRequested, this, &MultiSelectInput::openPopup);
    connect(this, &SelectField::tagRemoved, this, &MultiSelectInput::toggle);
    connect(m_popup, &OptionPopup::optionActivated, this, &MultiSelectInput::toggle);
    connect(m_popup->searchLine(), &QLineEdit::textChanged, this, [this](const QString& text) {
        // Each edit filters the popup, and noDataText shows when nothing matches.
        m_popup->filter(text.trimmed(), SelectInput::noDataText());
    });
    connect(m_popup, &OptionPopup::closed, this, [this] { setOpen(false); });
    // Builds the empty state, so the placeholder and the popup start out consistent.
    refresh();
}

// Values no longer offered are dropped, and the rest keep their order. valuesChanged fires only
// when something was dropped.
void MultiSelectInput::setOptions(const QList<SelectOption>& options) {
    m_options = options;
    QStringList kept;
    for (const QString& value : m_values) {
        for (const SelectOption& option : m_options) {
            if (option.value == value)
                kept.append(value);
        }
    }
    const bool changed = kept != m_values;
    m_values = kept;
    refresh();
    if (changed)
        Q_EMIT valuesChanged(m_values);
}

// Duplicates and values not among the options are dropped, and the input order is kept. Example:
// ["b","x","b"] with options a, b gives ["b"]. Order counts, so ["b","a"] after ["a","b"] emits.
void MultiSelectInput::setValues(const QStringList& values) {
    QStringList kept;
    for (const QString& value : values) {
        if (kept.contains(value))
            continue;
        for (const SelectOption& option : m_options) {
            if (option.value == value)
                kept.append(value);
        }
    }
    if (kept == m_values)
        return;
    m_values = kept;
    refresh();
    Q_EMIT valuesChanged(m_values);
}

void MultiSelectInput::setCollapseTags(bool collapse) {
    m_collapse = collapse;
    refresh();
}

// A new value is appended at the end. Both cases pass through setValues, which checks the value
// against the options.
void MultiSelectInput::toggle(const QString& value) {
    QStringList next = m_values;
    if (next.contains(value))
        next.removeAll(value);
    else
        next.append(value);
    setValues(next);
}

// Tags follow the order of m_values. The current search is applied again because setOptions
// rebuilds every item unhidden.
void MultiSelectInput::refresh() {
    QList<SelectOption> chosen;
    for (const QString& value : m_values) {
        for (const SelectOption& option : m_options) {
            if (option.value == value)
                chosen.append(option);
        }
    }
    setTags(chosen, m_collapse);
    m_popup->setOptions(m_options, m_values, true);
    m_popup->filter(m_popup->searchLine()->text().trimmed(), SelectInput::noDataText());
}

void MultiSelectInput::openPopup() {
    if (!isEnabled())
        return;
    // The search is cleared before refresh, so the popup opens with every option shown.
    m_popup->searchLine()->clear();
    refresh();
    setOpen(true);
    m_popup->popupBelow(this);
}

}  // namespace xianyue::ui
