#include "client/ui/remote_select.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include "client/ui/icons.h"
#include "client/ui/select_inputs.h"
#include "client/ui/style.h"

namespace xianyue::ui {

namespace {

// Runs one search. The select may be gone when the answer comes; the ticket tells whether a
// newer search has started meanwhile.
QCoro::Task<void> runRemoteSearch(QPointer<RemoteSelect> select, RemoteFetch fetch, QString keyword,
                                  int page, int pageSize, quint64 ticket) {
    RemotePage answer;
    std::exception_ptr error;
    try {
        answer = co_await fetch(keyword, page, pageSize);
    } catch (...) {
        error = std::current_exception();
    }
    if (!select)
        co_return;
    if (error)
        select->applyFailure(ticket, error);
    else
        select->applyPage(ticket, answer, page);
}

QString failureText() {
    return QStringLiteral("加载失败，请重试");
}

}  // namespace

RemoteSelect::RemoteSelect(QWidget* parent)
    : SelectField(parent),
      m_popup(new OptionPopup(this)),
      m_prev(new QPushButton()),
      m_next(new QPushButton()),
      m_pageLabel(new QLabel()) {
    setPlaceholder(QStringLiteral("请输入关键字搜索"));
    m_popup->searchLine()->setPlaceholderText(QStringLiteral("输入关键字搜索"));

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
    m_popup->setFooter(footer);
    connect(m_prev, &QPushButton::clicked, this, [this] { requestPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { requestPage(m_page + 1); });

    connect(this, &SelectField::openRequested, this, &RemoteSelect::openPopup);
    connect(this, &SelectField::tagRemoved, this, &RemoteSelect::choose);
    connect(m_popup, &OptionPopup::optionActivated, this, &RemoteSelect::choose);
    connect(m_popup, &OptionPopup::closed, this, [this] { setOpen(false); });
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
    if (!multiple && m_selected.size() > 1)
        m_selected = {m_selected.first()};
    refreshField();
}

void RemoteSelect::setPageSize(int size) {
    m_pageSize = std::max(1, size);
}

void RemoteSelect::setSelectedOptions(const QList<SelectOption>& options) {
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
    if (m_popup->searchLine()->text() != keyword)
        m_popup->searchLine()->setText(keyword);  // feeds the debounced keyword
    else
        m_keyword.setSource(keyword);
}

void RemoteSelect::requestPage(int page) {
    if (!m_fetch)
        return;
    const quint64 ticket = ++m_ticket;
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
    m_results.clear();
    refreshPopup();
    Q_EMIT fetchFailed(error);
    Q_EMIT resultsApplied();
}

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
    int chosenAt = -1;
    for (int i = 0; i < m_selected.size(); ++i) {
        if (m_selected[i].value == value)
            chosenAt = i;
    }
    if (chosenAt >= 0 && m_multiple) {
        m_selected.removeAt(chosenAt);
    } else if (chosenAt < 0) {
        SelectOption option;
        for (const SelectOption& result : m_results) {
            if (result.value == value)
                option = result;
        }
        if (option.value.isEmpty())
            return;
        if (m_multiple)
            m_selected.append(option);
        else
            m_selected = {option};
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
    m_popup->setOptions(m_results, values(), m_multiple);
    m_popup->setMessage(statusText());
    const int pages = std::max(1, (m_total + m_pageSize - 1) / m_pageSize);
    m_pageLabel->setText(
        m_loading ? QStringLiteral("加载中…")
                  : QStringLiteral("第 %1 / %2 页，共 %3 条").arg(m_page).arg(pages).arg(m_total));
    m_prev->setEnabled(!m_loading && m_page > 1);
    m_next->setEnabled(!m_loading && m_page < pages);
}

}  // namespace xianyue::ui
