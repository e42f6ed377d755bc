/*
 * Implements two parts of the kit's selects: SelectField, the closed face that shows one text or
 * removable tags, and OptionPopup, the popup list of options. Neither part holds the selection.
 * SelectField emits openRequested and tagRemoved(value), and OptionPopup emits
 * optionActivated(value) and closed. The owner answers by calling setText or setTags and
 * setOptions again. Each option's value travels in its list item under valueRole. OptionPopup's
 * m_filling flag keeps the selection hook from choosing while the list is being rebuilt.
 */
#include "client/ui/select_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/ui/activation.h"
#include "client/ui/icons.h"
#include "client/ui/style.h"

namespace xianyue::ui {

namespace {
// The item data role that holds an option's value, while the item text holds its label. activate
// reads the value back from this role.
constexpr int valueRole = Qt::UserRole + 1;
}

// m_tagLayout is created without a parent and becomes part of the main layout through addLayout.
// The text and the placeholder share stretch 1 because only one of them is shown at a time. The
// chevron stays at the right end.
SelectField::SelectField(QWidget* parent)
    : QWidget(parent),
      m_tagLayout(new QHBoxLayout()),
      m_text(new QLabel(this)),
      m_placeholder(new QLabel(QStringLiteral("请选择"), this)),
      m_chevron(new QLabel(this)) {
    setObjectName(QStringLiteral("selectField"));
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    installAccessibleActivation();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 3, 8, 3);
    layout->setSpacing(4);
    m_tagLayout->setSpacing(4);
    m_tagLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_tagLayout);
    // Plain text, so a label containing markup characters is shown as typed.
    m_text->setTextFormat(Qt::PlainText);
    m_placeholder->setObjectName(QStringLiteral("selectPlaceholder"));
    layout->addWidget(m_text, 1);
    layout->addWidget(m_placeholder, 1);
    // Hidden at first, so the placeholder shows until setText or setTags is called.
    m_text->hide();
    m_chevron->setPixmap(
        icon(u"chevron-down", QColor(theme::mutedText)).pixmap(QSize(14, 14), devicePixelRatioF()));
    layout->addWidget(m_chevron);
}

void SelectField::setPlaceholder(const QString& text) {
    m_placeholder->setText(text);
}
QString SelectField::placeholder() const {
    return m_placeholder->text();
}

// Tags are deleted later rather than at once. The tag whose remove button was clicked can still be
// inside its clicked handler when the owner responds to tagRemoved by calling setTags, which calls
// this.
void SelectField::clearTags() {
    for (QWidget* tag : m_tags)
        tag->deleteLater();
    m_tags.clear();
}

// Switches to single-text mode. An empty text hides the label and shows the placeholder, and
// m_shown and the accessible description follow the text.
void SelectField::setText(const QString& text) {
    clearTags();
    m_shown = text;
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
    m_placeholder->setVisible(text.isEmpty());
    setAccessibleDescription(text);
}

void SelectField::setTags(const QList<SelectOption>& chosen, bool collapsed) {
    clearTags();
    m_text->hide();
    // The placeholder shows only when nothing is chosen.
    m_placeholder->setVisible(chosen.isEmpty());
    QStringList labels;
    for (const SelectOption& option : chosen)
        labels.append(option.label);
    // Every label is joined even when the tags are collapsed, so the tooltip and the accessible
    // description list all choices. Example: labels A, B, C give "A、B、C".
    m_shown = labels.join(QStringLiteral("、"));
    setAccessibleDescription(m_shown);

    // Example: collapsed with 3 chosen gives one tag plus "+2". Collapsed with 0 chosen gives no
    // tags and no chip.
    const int shownCount = collapsed ? std::min<int>(1, chosen.size()) : chosen.size();
    for (int i = 0; i < shownCount; ++i) {
        auto* tag = new QFrame(this);
        tag->setObjectName(QStringLiteral("selectTag"));
        auto* tagLayout = new QHBoxLayout(tag);
        tagLayout->setContentsMargins(6, 0, 2, 0);
        tagLayout->setSpacing(2);
        auto* label = new QLabel(chosen[i].label, tag);
        label->setTextFormat(Qt::PlainText);
        // Caps the width so one long label cannot stretch the field.
        label->setMaximumWidth(160);
        tagLayout->addWidget(label);
        auto* remove = new QToolButton(tag);
        remove->setProperty("variant", QStringLiteral("icon"));
        remove->setIcon(icon(u"x", QColor(theme::mutedText)));
        remove->setIconSize(QSize(10, 10));
        remove->setFixedSize(16, 16);
        remove->setAccessibleName(QStringLiteral("移除") + chosen[i].label);
        // Reachable with Tab (a click leaves the focus where it was).
        remove->setFocusPolicy(Qt::TabFocus);
        // The value is copied into the lambda, so the button still reports it after the chosen
        // list is gone.
        const QString value = chosen[i].value;
        connect(remove, &QToolButton::clicked, this, [this, value] {
            // The mark goes with its tag; the keyboard stays on the field.
            setFocus(Qt::OtherFocusReason);
            Q_EMIT tagRemoved(value);
        });
        tagLayout->addWidget(remove);
        m_tagLayout->addWidget(tag);
        m_tags.append(tag);
    }
    // The "+N" chip counts every choice after the first. It has no remove button, and its tooltip
    // lists all labels.
    if (collapsed && chosen.size() > 1) {
        auto* more = new QFrame(this);
        more->setObjectName(QStringLiteral("selectTag"));
        auto* moreLayout = new QHBoxLayout(more);
        moreLayout->setContentsMargins(6, 0, 6, 0);
        auto* label = new QLabel(QStringLiteral("+%1").arg(chosen.size() - 1), more);
        moreLayout->addWidget(label);
        more->setToolTip(m_shown);
        m_tagLayout->addWidget(more);
        m_tags.append(more);
    }
}

QString SelectField::shownText() const {
    return m_shown;
}

// Only sets the "open" style property through setStyleProperty. It neither shows nor hides a
// popup.
void SelectField::setOpen(bool open) {
    setStyleProperty(this, "open", open);
}

// Takes focus before emitting, as a mouse press does, so every way of opening leaves the field
// focused.
void SelectField::requestOpen() {
    if (!isEnabled()) {
        return;
    }
    setFocus(Qt::OtherFocusReason);
    Q_EMIT openRequested();
}

// A left press on an enabled field opens it and is not passed on. Other buttons and presses on a
// disabled field go to the base handler.
void SelectField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        setFocus(Qt::MouseFocusReason);
        Q_EMIT openRequested();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Keys other than the four opening keys go to QWidget, so Tab and Shift+Tab still move the focus.
void SelectField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            requestOpen();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

// The cursor follows the enabled state, and the base handler still runs afterwards.
void SelectField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------- OptionPopup

namespace {

// Paints options as usual but leaves their check state to the owner.
class OptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning false for every event means a click or key press on an item's check box is never
    // turned into a model change. Check states change only through setOptions.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override {
        return false;
    }
};

}  // namespace

// The Qt::Popup flag makes this a top-level popup window owned by the field. Its layout runs
// search line, list, message and then any footer added later.
OptionPopup::OptionPopup(QWidget* owner)
    : QFrame(owner, Qt::Popup),
      m_search(new QLineEdit(this)),
      m_list(new QListWidget(this)),
      m_message(new QLabel(this)) {
    setObjectName(QStringLiteral("optionPopup"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    m_search->setClearButtonEnabled(true);
    m_search->setPlaceholderText(QStringLiteral("输入关键字搜索"));
    m_search->setAccessibleName(QStringLiteral("搜索选项"));
    m_search->addAction(icon(u"search", QColor(theme::mutedText)), QLineEdit::LeadingPosition);
    layout->addWidget(m_search);
    m_list->setAccessibleName(QStringLiteral("选项"));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 1);
    m_message->setObjectName(QStringLiteral("popupEmpty"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->hide();
    layout->addWidget(m_message);

    // Clicks and keyboard activation both lead to activate, which ignores hidden and disabled
    // items.
    connect(m_list, &QListWidget::itemClicked, this, &OptionPopup::activate);
    connect(m_list, &QListWidget::itemActivated, this, &OptionPopup::activate);
    // The owner decides what a check means: the list must not flip a painted check by itself
    // (Space or a click on the box) without the value changing.
    m_list->setItemDelegate(new OptionDelegate(m_list));
    // The filter catches Space on the list; see eventFilter.
    m_list->installEventFilter(this);
    // A screen reader chooses an option by selecting its cell, without moving the current item
    // as the keyboard and the mouse do; such a selection chooses like a click.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // setOptions selects chosen items while it refills the list, and those selections
                // must not count as choices.
                if (m_filling)
                    return;
                for (const QModelIndex& index : selected.indexes()) {
                    // A selected index equal to the current one came from the keyboard or the
                    // mouse, which the clicked and activated signals already handle. Only the
                    // first other index is taken.
                    if (index != m_list->currentIndex()) {
                        activate(m_list->item(index.row()));
                        return;
                    }
                }
            });
}

// Nothing is emitted for a null item, an item hidden by filter, or a disabled option.
void OptionPopup::activate(QListWidgetItem* item) {
    if (item && !item->isHidden() && (item->flags() & Qt::ItemIsEnabled))
        Q_EMIT optionActivated(item->data(valueRole).toString());
}

bool OptionPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Space chooses (or, with check boxes, ticks and unticks) like a click.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            activate(m_list->currentItem());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void OptionPopup::setSearchVisible(bool visible) {
    m_search->setVisible(visible);
}

// The popup takes ownership of the footer. Each call appends another widget below the message
// label.
void OptionPopup::setFooter(QWidget* footer) {
    m_footer = footer;
    footer->setParent(this);
    layout()->addWidget(footer);
}

// Rebuilds every item. The current row is restored by index with NoUpdate, so the keyboard
// position survives without changing the selection. Example: with row 3 current, a new list of 2
// items leaves no current row. m_filling is saved and restored rather than cleared, so a call made
// while already filling leaves the flag raised.
void OptionPopup::setOptions(const QList<SelectOption>& options, const QStringList& chosen,
                             bool checkable) {
    const int keep = m_list->currentRow();
    const bool wasFilling = m_filling;
    m_filling = true;
    m_list->clear();
    for (const SelectOption& option : options) {
        auto* item = new QListWidgetItem(option.label, m_list);
        item->setData(valueRole, option.value);
        // Every item is selectable, and only options not marked disabled are enabled.
        Qt::ItemFlags flags = Qt::ItemIsSelectable;
        if (!option.disabled)
            flags |= Qt::ItemIsEnabled;
        if (checkable) {
            flags |= Qt::ItemIsUserCheckable;
            item->setCheckState(chosen.contains(option.value) ? Qt::Checked : Qt::Unchecked);
        } else if (chosen.contains(option.value)) {
            item->setSelected(true);
        }
        item->setFlags(flags);
    }
    if (keep >= 0 && keep < m_list->count())
        m_list->setCurrentRow(keep, QItemSelectionModel::NoUpdate);
    m_filling = wasFilling;
}

// The list and the message swap places, and an empty text brings the list back.
void OptionPopup::setMessage(const QString& text) {
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
    m_list->setVisible(text.isEmpty());
}

QString OptionPopup::message() const {
    // isVisible also depends on the popup itself being shown, so this returns an empty string
    // while the popup is hidden.
    return m_message->isVisible() ? m_message->text() : QString();
}

// Matching is a case-insensitive substring test on the label, and an empty text shows every item.
// Example: "bei" keeps "Beijing". When no item is left, including an empty list, emptyText
// replaces the list.
void OptionPopup::filter(const QString& text, const QString& emptyText) {
    int shown = 0;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const bool match = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (match)
            ++shown;
    }
    setMessage(shown == 0 ? emptyText : QString());
}

void OptionPopup::popupBelow(QWidget* field) {
    // The popup is at least 220 wide and 200 high, and its top-left sits 4 pixels below the
    // field's bottom-left in screen coordinates.
    const int width = std::max(field->width(), 220);
    resize(width, std::max(sizeHint().height(), 200));
    move(field->mapToGlobal(QPoint(0, field->height() + 4)));
    show();
    // This check comes after show(), because a child of a hidden window never reports itself
    // visible.
    if (m_search->isVisible())
        m_search->setFocus(Qt::PopupFocusReason);
    else
        m_list->setFocus(Qt::PopupFocusReason);
}

void OptionPopup::hideEvent(QHideEvent* event) {
    // closed is emitted on every hide, whether by Escape, a click outside or the owner.
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

void OptionPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    // Down in the search line moves into the list and puts the first row current when none is.
    if (event->key() == Qt::Key_Down && m_search->hasFocus()) {
        m_list->setFocus();
        if (m_list->currentRow() < 0)
            m_list->setCurrentRow(0);
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace xianyue::ui
