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
// Asks the owner's data source for the options of these values (chosen values whose labels are
// not known yet). Values it does not return are no longer reachable.
using RemoteLookup = std::function<QCoro::Task<QList<SelectOption>>(QStringList values)>;

// What a chosen value whose label is not known shows meanwhile and afterwards.
struct RemoteLookupTexts {
    QString pending = QStringLiteral("加载中…");
    QString missing;  // the lookup did not return it; empty: the value itself
    QString failed;   // the lookup failed; empty: the value itself
};

// A select whose options come from the service: the keyword typed in its drop-down is searched
// 250 ms after the last keystroke, one page at a time, with a small pager in the footer and
// "暂无数据" when nothing matches. Requests may answer out of order; only the newest one is
// applied. Single choice closes the drop-down; multiple choice shows tags and stays open.
// Chosen options keep their labels across pages and keywords; chosen values given without
// labels are looked up (in groups) when a lookup is set. A choice can be cleared (the footer's
// "清空" or Delete). Keywords longer than 200 characters are cut.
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
    void setLookup(RemoteLookup lookup, int groupSize = 20);
    void setLookupTexts(const RemoteLookupTexts& texts) { m_lookupTexts = texts; }
    // A label shown for a single chosen value instead of the pending, missing and failed texts.
    void setInitialLabel(const QString& label);

    static constexpr int kKeywordLimit = 200;

    // Chosen options (one at most without multiple choice).
    QList<SelectOption> selectedOptions() const { return m_selected; }
    void setSelectedOptions(const QList<SelectOption>& options);
    // Chooses values by id: labels already known are kept, the others are looked up.
    void setValues(const QStringList& values);
    QString value() const;
    QStringList values() const;
    // Removes every choice (emits selectionChanged when there was one).
    void clearSelection();
    // Values being looked up right now.
    QStringList pendingLookups() const { return m_pendingLookups; }

    // Searching, for the drop-down and for owners that drive it: a keyword change searches from
    // page 1 after the delay; requestPage() asks at once.
    void setKeyword(const QString& keyword);
    QString keyword() const { return m_keyword.value().trimmed().left(kKeywordLimit); }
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
    void applyLookup(const QStringList& asked, const QList<SelectOption>& found,
                     std::exception_ptr error);

Q_SIGNALS:
    void selectionChanged(const QList<SelectOption>& selected);
    // A search failed; the owner may show its message (the drop-down says "加载失败，请重试").
    void fetchFailed(std::exception_ptr error);
    // An answer has been applied (for owners and tests that wait for results).
    void resultsApplied();
    // A lookup of chosen values failed; their labels show the failed text.
    void lookupFailed(std::exception_ptr error);
    // A lookup of chosen values has been applied.
    void lookupApplied();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(const QString& value);
    void refreshField();
    void refreshPopup();
    QString knownLabel(const QString& value) const;
    void lookUp(const QStringList& values);

    RemoteFetch m_fetch;
    RemoteLookup m_lookup;
    int m_lookupGroupSize = 20;
    RemoteLookupTexts m_lookupTexts;
    QString m_initialLabel;
    QStringList m_pendingLookups;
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
    QPushButton* m_clear;
    QLabel* m_pageLabel;
};

}  // namespace xianyue::ui
