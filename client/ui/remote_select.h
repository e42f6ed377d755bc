#pragma once

#include <QCoroTask>
#include <exception>
#include <functional>

#include "client/ui/debounced_text.h"
#include "client/ui/select_field.h"
#include "client/ui/select_option.h"

class QLabel;
class QPushButton;

namespace xianyue::ui {

// One page of results of a remote search.
struct RemotePage {
    QList<SelectOption> options;
    int total = 0;
};

// Asks the owner's data source for a page of options matching a keyword (pages from 1).
using RemoteFetch = std::function<QCoro::Task<RemotePage>(QString keyword, int page, int pageSize)>;

// A select whose options come from the service: the keyword typed in its drop-down is searched
// 250 ms after the last keystroke, one page at a time, with a small pager in the footer and
// "暂无数据" when nothing matches. Requests may answer out of order; only the newest one is
// applied. Single choice closes the drop-down; multiple choice shows tags and stays open.
// Chosen options keep their labels across pages and keywords.
class RemoteSelect : public SelectField {
    Q_OBJECT
public:
    explicit RemoteSelect(QWidget* parent = nullptr);

    void setFetch(RemoteFetch fetch);
    void setMultiple(bool multiple);
    bool isMultiple() const { return m_multiple; }
    void setPageSize(int size);
    int pageSize() const { return m_pageSize; }
    void setSearchDelay(int milliseconds) { m_keyword.setDelay(milliseconds); }

    // Chosen options (one at most without multiple choice).
    QList<SelectOption> selectedOptions() const { return m_selected; }
    void setSelectedOptions(const QList<SelectOption>& options);
    QString value() const;
    QStringList values() const;

    // Searching, for the drop-down and for owners that drive it: a keyword change searches from
    // page 1 after the delay; requestPage() asks at once.
    void setKeyword(const QString& keyword);
    QString keyword() const { return m_keyword.value().trimmed(); }
    void requestPage(int page);
    void openPopup();

    QList<SelectOption> results() const { return m_results; }
    int currentPage() const { return m_page; }
    int total() const { return m_total; }
    bool isLoading() const { return m_loading; }
    // The text the drop-down shows instead of the list ("暂无数据", "加载中…", a failure).
    QString statusText() const;
    OptionPopup* popup() const { return m_popup; }

    // Applies an answer if it is the newest request's; used by the request coroutine.
    void applyPage(quint64 ticket, const RemotePage& page, int pageNumber);
    void applyFailure(quint64 ticket, std::exception_ptr error);

Q_SIGNALS:
    void selectionChanged(const QList<SelectOption>& selected);
    // A search failed; the owner may show its message (the drop-down says "加载失败，请重试").
    void fetchFailed(std::exception_ptr error);
    // An answer has been applied (for owners and tests that wait for results).
    void resultsApplied();

private:
    void choose(const QString& value);
    void refreshField();
    void refreshPopup();

    RemoteFetch m_fetch;
    bool m_multiple = false;
    int m_pageSize = 10;
    DebouncedText m_keyword;
    quint64 m_ticket = 0;
    bool m_loading = false;
    bool m_failed = false;
    int m_page = 1;
    int m_total = 0;
    QList<SelectOption> m_results;
    QList<SelectOption> m_selected;

    OptionPopup* m_popup;
    QPushButton* m_prev;
    QPushButton* m_next;
    QLabel* m_pageLabel;
};

}  // namespace xianyue::ui
