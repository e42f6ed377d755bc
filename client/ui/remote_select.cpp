/*
 * A select backed by a remote search. Text typed in the popup's search line passes through a
 * debounce into requestPage, which starts a coroutine tagged with a fresh ticket; the coroutine
 * hands its answer to applyPage or applyFailure, and both ignore stale tickets. Chosen options
 * live in m_selected with their labels. Values given without labels get placeholder labels and are
 * looked up in groups through runLookup and applyLookup, with m_pendingLookups tracking which
 * answers may still change a label. refreshField renders the choice in the field, and refreshPopup
 * renders the options, status message, clear button and pager.
 */
#include "client/ui/remote_select.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "client/ui/icons.h"
#include "client/ui/select_inputs.h"
#include "client/ui/style.h"

namespace xianyue::ui {

namespace {

// Runs one search. The select may be gone when the answer comes; the ticket tells whether a
// newer search has started meanwhile.
QCoro::Task<void> runRemoteSearch(QPointer<RemoteSelect> select, RemoteFetch fetch, QString keyword,
                                  int page, int pageSize, quint64 ticket) {
    // A thrown fetch is caught here, so it reaches applyFailure instead of escaping the coroutine;
    // the parameters are held in the coroutine frame, so they outlive the caller.
    RemotePage answer;
    std::exception_ptr error;
    try {
        auto awaited = co_await fetch(keyword, page, pageSize);
        answer = std::move(awaited);
    } catch (...) {
        error = std::current_exception();
    }
    // The QPointer turns null once the widget is destroyed, so nothing is applied to a dead
    // select.
    if (!select)
        co_return;
    if (error)
        select->applyFailure(ticket, error);
    else
        select->applyPage(ticket, answer, page);
}

// Looks up one group of chosen values; the select may be gone when the answer comes.
QCoro::Task<void> runLookup(QPointer<RemoteSelect> select, RemoteLookup lookup,
                            QStringList values) {
    // The asked values travel with the answer so applyLookup can tell which labels this group
    // concerns.
    QList<SelectOption> found;
    std::exception_ptr error;
    try {
        auto awaited = co_await lookup(values);
        found = std::move(awaited);
    } catch (...) {
        error = std::current_exception();
    }
    if (select)
        select->applyLookup(values, found, error);
}

QString failureText() {
    return QStringLiteral("加载失败，请重试");
}

}  // namespace

// The footer buttons and label get their parent when the footer layout takes them and the popup
// receives the footer.
RemoteSelect::RemoteSelect(QWidget* parent)
    : SelectField(parent),
      m_popup(new OptionPopup(this)),
      m_prev(new QPushButton()),
      m_next(new QPushButton()),
      m_clear(new QPushButton(QStringLiteral("清空"))),
      m_pageLabel(new QLabel()) {
    setPlaceholder(QStringLiteral("请输入关键字搜索"));
    m_popup->searchLine()->setPlaceholderText(QStringLiteral("输入关键字搜索"));
    // The line accepts at most kKeywordLimit characters; keyword() trims and cuts again.
    m_popup->searchLine()->setMaxLength(kKeywordLimit);

    auto* footer = new QWidget();
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(4, 0, 4, 0);
    footerLayout->setSpacing(theme::spacing);
    m_pageLabel->setProperty("muted", true);
    footerLayout->addWidget(m_pageLabel, 1);
    auto setUpArrow = [footerLayout](QPushButton* button, QStringView iconName,
                                     const QString& name) {
        button->setProperty("variant", QStringLiteral("text"));
        button->setIcon(icon(iconName));
        button->setIconSize(QSize(14, 14));
        button->setAccessibleName(name);
        button->setToolTip(name);
        footerLayout->addWidget(button);
    };
    setUpArrow(m_prev, u"chevron-left", QStringLiteral("上一页"));
    setUpArrow(m_next, u"chevron-right", QStringLiteral("下一页"));
    m_clear->setProperty("variant", QStringLiteral("text"));
    m_clear->setAccessibleName(QStringLiteral("清空已选"));
    footerLayout->addWidget(m_clear);
    connect(m_clear, &QPushButton::clicked, this, &RemoteSelect::clearSelection);
    m_popup->setFooter(footer);
    // requestPage clamps to page 1 or more, and refreshPopup disables each arrow at its bound.
    connect(m_prev, &QPushButton::clicked, this, [this] { requestPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { requestPage(m_page + 1); });

    connect(this, &SelectField::openRequested, this, &RemoteSelect::openPopup);
    // Removing a tag goes through choose, which unticks a chosen value in multiple mode.
    connect(this, &SelectField::tagRemoved, this, &RemoteSelect::choose);
    connect(m_popup, &OptionPopup::optionActivated, this, &RemoteSelect::choose);
    connect(m_popup, &OptionPopup::closed, this, [this] { setOpen(false); });
    // Each keystroke restarts the debounce; only a settled keyword requests page 1.
    connect(m_popup->searchLine(), &QLineEdit::textChanged, &m_keyword, &DebouncedText::setSource);
    connect(&m_keyword, &DebouncedText::valueChanged, this, [this] { requestPage(1); });
    refreshField();
    refreshPopup();
}

void RemoteSelect::setFetch(RemoteFetch fetch) {
    m_fetch = std::move(fetch);
}

void RemoteSelect::setMultiple(bool multiple) {
    m_multiple = multiple;
    // Switching to single choice keeps only the first chosen option.
    if (!multiple && m_selected.size() > 1)
        m_selected = {m_selected.first()};
    refreshField();
}

void RemoteSelect::setPageSize(int size) {
    m_pageSize = std::max(1, size);
}

void RemoteSelect::setLookup(RemoteLookup lookup, int groupSize) {
    m_lookup = std::move(lookup);
    m_lookupGroupSize = std::max(1, groupSize);
}

void RemoteSelect::setInitialLabel(const QString& label) {
    m_initialLabel = label;
}

// Labels of values still being looked up are placeholders, so they are skipped before the current
// results are searched.
QString RemoteSelect::knownLabel(const QString& value) const {
    for (const SelectOption& option : m_selected) {
        if (option.value == value && !m_pendingLookups.contains(value))
            return option.label;
    }
    for (const SelectOption& option : m_results) {
        if (option.value == value)
            return option.label;
    }
    return {};
}

void RemoteSelect::setValues(const QStringList& values) {
    QList<SelectOption> chosen;
    QStringList unknown;
    for (const QString& raw : values) {
        const QString value = raw.trimmed();
        // Blank values and values already taken are skipped; known starts true for a blank value.
        bool known = value.isEmpty();
        for (const SelectOption& kept : chosen)
            known = known || kept.value == value;
        if (known)
            continue;
        QString label = knownLabel(value);
        // With a lookup, an unknown value shows the initial label (single choice) or the pending
        // text until its answer comes; without one, the value itself stays as its label.
        if (label.isEmpty() && m_lookup) {
            label =
                !m_multiple && !m_initialLabel.isEmpty() ? m_initialLabel : m_lookupTexts.pending;
            unknown.append(value);
        } else if (label.isEmpty()) {
            label = !m_multiple && !m_initialLabel.isEmpty() ? m_initialLabel : value;
        }
        chosen.append({label, value});
        // Single choice takes only the first usable value: [" ", "a", "b"] chooses "a".
        if (!m_multiple)
            break;
    }
    m_selected = chosen;
    // Pending lookups of values no longer chosen are dropped, so applyLookup ignores their late
    // answers.
    m_pendingLookups.removeIf([&chosen](const QString& value) {
        return std::none_of(chosen.cbegin(), chosen.cend(),
                            [&value](const SelectOption& option) { return option.value == value; });
    });
    refreshField();
    refreshPopup();
    if (!unknown.isEmpty())
        lookUp(unknown);
}

void RemoteSelect::lookUp(const QStringList& values) {
    for (const QString& value : values) {
        if (!m_pendingLookups.contains(value))
            m_pendingLookups.append(value);
    }
    // Each group is its own request: 45 unknown values with a group size of 20 start requests of
    // 20, 20 and 5 values, answering independently.
    for (qsizetype start = 0; start < values.size(); start += m_lookupGroupSize)
        runLookup(QPointer<RemoteSelect>(this), m_lookup, values.mid(start, m_lookupGroupSize));
}

void RemoteSelect::applyLookup(const QStringList& asked, const QList<SelectOption>& found,
                               std::exception_ptr error) {
    for (const QString& value : asked) {
        if (!m_pendingLookups.contains(value))
            continue;  // cleared or chosen again meanwhile
        m_pendingLookups.removeAll(value);
        QString label;
        for (const SelectOption& option : found) {
            // When several returned options share the value, the last one wins.
            if (option.value == value)
                label = option.label;
        }
        if (label.isEmpty()) {
            const QString stateText = error ? m_lookupTexts.failed : m_lookupTexts.missing;
            // A single choice with an initial label keeps it; otherwise the failed or missing text
            // is used, or the value itself when that text is empty.
            label = !m_multiple && !m_initialLabel.isEmpty() ? m_initialLabel
                    : stateText.isEmpty()                    ? value
                                                             : stateText;
        }
        for (SelectOption& option : m_selected) {
            if (option.value == value)
                option.label = label;
        }
    }
    refreshField();
    refreshPopup();
    // lookupFailed comes once per failed group, before lookupApplied, which every group emits.
    if (error)
        Q_EMIT lookupFailed(error);
    Q_EMIT lookupApplied();
}

void RemoteSelect::clearSelection() {
    // Pending lookups are dropped even when nothing is chosen; the early return only saves the
    // repaint and the signal.
    m_pendingLookups.clear();
    if (m_selected.isEmpty())
        return;
    m_selected.clear();
    refreshField();
    refreshPopup();
    Q_EMIT selectionChanged(m_selected);
}

void RemoteSelect::keyPressEvent(QKeyEvent* event) {
    // Delete and Backspace clear the whole selection, not just the last tag.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && isEnabled()) {
        clearSelection();
        event->accept();
        return;
    }
    SelectField::keyPressEvent(event);
}

// Sets options with their labels as given; duplicates by value are dropped, single choice keeps
// the first, and no selectionChanged is emitted.
void RemoteSelect::setSelectedOptions(const QList<SelectOption>& options) {
    m_pendingLookups.clear();
    m_selected.clear();
    for (const SelectOption& option : options) {
        bool known = false;
        for (const SelectOption& kept : m_selected)
            known = known || kept.value == option.value;
        if (!known)
            m_selected.append(option);
        if (!m_multiple)
            break;
    }
    refreshField();
    refreshPopup();
}

QString RemoteSelect::value() const {
    return m_selected.isEmpty() ? QString() : m_selected.first().value;
}

QStringList RemoteSelect::values() const {
    QStringList result;
    for (const SelectOption& option : m_selected)
        result.append(option.value);
    return result;
}

void RemoteSelect::setKeyword(const QString& keyword) {
    // Changing the line's text fires textChanged, which feeds the debounce; equal text fires
    // nothing, so the keyword is handed over directly.
    if (m_popup->searchLine()->text() != keyword)
        m_popup->searchLine()->setText(keyword);  // feeds the debounced keyword
    else
        m_keyword.setSource(keyword);
}

void RemoteSelect::requestPage(int page) {
    if (!m_fetch)
        return;
    // Every request takes a new ticket; only the answer carrying the latest one is applied.
    const quint64 ticket = ++m_ticket;
    // Results are kept while loading, so statusText shows the loading text only over an empty
    // list.
    m_loading = true;
    m_failed = false;
    refreshPopup();
    runRemoteSearch(QPointer<RemoteSelect>(this), m_fetch, keyword(), std::max(1, page), m_pageSize,
                    ticket);
}

void RemoteSelect::applyPage(quint64 ticket, const RemotePage& page, int pageNumber) {
    if (ticket != m_ticket)
        return;  // a newer search is under way or done
    m_loading = false;
    m_failed = false;
    m_results = page.options;
    // The total is at least the number of options returned, so a source reporting 0 alongside
    // options still gives one page.
    m_total = std::max(page.total, int(page.options.size()));
    m_page = pageNumber;
    refreshPopup();
    Q_EMIT resultsApplied();
}

void RemoteSelect::applyFailure(quint64 ticket, std::exception_ptr error) {
    if (ticket != m_ticket)
        return;
    m_loading = false;
    m_failed = true;
    // A failure empties the list but keeps the page number and total.
    m_results.clear();
    refreshPopup();
    Q_EMIT fetchFailed(error);
    Q_EMIT resultsApplied();
}

// The order matters: loading over an empty list, then failure, then no data; an empty string lets
// the list show.
QString RemoteSelect::statusText() const {
    if (m_loading && m_results.isEmpty())
        return QStringLiteral("加载中…");
    if (m_failed)
        return failureText();
    if (m_results.isEmpty())
        return SelectInput::noDataText();
    return QString();
}

void RemoteSelect::openPopup() {
    if (!isEnabled())
        return;
    setOpen(true);
    refreshPopup();
    m_popup->popupBelow(this);
    // Every opening shows fresh results for the current keyword.
    requestPage(1);
}

void RemoteSelect::choose(const QString& value) {
    // If a value appears twice in the selection, the last index is taken.
    int chosenAt = -1;
    for (int i = 0; i < m_selected.size(); ++i) {
        if (m_selected[i].value == value)
            chosenAt = i;
    }
    // In multiple mode a chosen value is unticked; in single mode choosing the chosen value
    // changes nothing but still closes the popup and emits.
    if (chosenAt >= 0 && m_multiple) {
        m_pendingLookups.removeAll(value);
        m_selected.removeAt(chosenAt);
    } else if (chosenAt < 0) {
        SelectOption option;
        for (const SelectOption& result : m_results) {
            if (result.value == value)
                option = result;
        }
        // A value not among the current results cannot be added, so it is ignored without a
        // signal.
        if (option.value.isEmpty())
            return;
        if (m_multiple) {
            m_selected.append(option);
        } else {
            m_pendingLookups.clear();
            m_selected = {option};
        }
    }
    refreshField();
    refreshPopup();
    if (!m_multiple)
        m_popup->hide();
    Q_EMIT selectionChanged(m_selected);
}

void RemoteSelect::refreshField() {
    if (m_multiple)
        setTags(m_selected, true);
    else
        setText(m_selected.isEmpty() ? QString() : m_selected.first().label);
}

void RemoteSelect::refreshPopup() {
    // Chosen values stay among the options of a multiple choice, so they can be unticked.
    QList<SelectOption> shown = m_results;
    if (m_multiple) {
        for (const SelectOption& option : m_selected) {
            const bool listed = std::any_of(shown.cbegin(), shown.cend(), [&](const auto& result) {
                return result.value == option.value;
            });
            if (!listed)
                shown.prepend(option);
        }
    }
    m_popup->setOptions(shown, values(), m_multiple);
    m_clear->setVisible(!m_selected.isEmpty());
    m_popup->setMessage(statusText());
    // Rounds up: a total of 45 with 10 per page gives 5 pages; a total of 0 still gives 1.
    const int pages = std::max(1, (m_total + m_pageSize - 1) / m_pageSize);
    m_pageLabel->setText(
        m_loading ? QStringLiteral("加载中…")
                  : QStringLiteral("第 %1 / %2 页，共 %3 条").arg(m_page).arg(pages).arg(m_total));
    // Both arrows stay disabled while loading, so a click never builds on a page number that is
    // about to change.
    m_prev->setEnabled(!m_loading && m_page > 1);
    m_next->setEnabled(!m_loading && m_page < pages);
}

}  // namespace xianyue::ui
