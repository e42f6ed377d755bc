#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace xianyue::ui {

// The paging and selection state of one server-paged list, whatever store holds its rows.
//
// It is the only owner of the page number: the pager only shows it and reports what the user
// chose, the page only asks for restarts. Every load it asks for carries a ticket; only the
// answer to the newest ticket may be shown (finishLoad() says whether to show it). When an
// answer's total leaves the current page beyond the last page, it falls back to the last page
// and asks for that page instead.
//
// Selection is kept by id across pages: the owner tells which ids the page on screen holds
// and which of them can be selected; rows of other pages stay selected until cleared.
class PagedListController : public QObject {
    Q_OBJECT
public:
    explicit PagedListController(QObject* parent = nullptr);

    static QList<int> defaultPageSizes() { return {10, 20, 50}; }

    int page() const { return m_page; }
    int pageSize() const { return m_pageSize; }
    qint64 total() const { return m_total; }
    int pageCount() const;
    const QList<int>& pageSizes() const { return m_pageSizes; }

    // The sizes offered (positive, distinct, ascending); keeps the current size when offered,
    // else takes the first. Asks for nothing.
    void setPageSizes(const QList<int>& sizes);
    // Sets the size without asking for a page (e.g. the size remembered before the first load).
    void setInitialPageSize(int size);

    // --- what users and pages ask for; each asks for a load
    // The user chose another page size: back to page 1.
    void choosePageSize(int size);
    // The user chose a page (clamped to the known pages).
    void goToPage(int page);
    // A filter, tab or reset changed what the list holds: back to page 1.
    void restart();
    // The same page again (after a change on the service).
    void reload();

    // --- the answers
    // The ticket of the newest load asked for.
    quint64 currentTicket() const { return m_ticket; }
    bool isCurrent(quint64 ticket) const { return ticket == m_ticket; }
    bool isLoading() const { return m_loading; }
    // The answer to `ticket` arrived with this total. False when the answer must not be shown:
    // a newer load took over, or the page fell back to the last page and a new load is asked.
    bool finishLoad(quint64 ticket, qint64 total);
    // The load of `ticket` failed; the previous rows stay.
    void failLoad(quint64 ticket);

    // --- selection by id
    // The ids of the rows on screen, in row order, and which of them may be selected.
    void setVisibleRows(const QStringList& ids, const QSet<QString>& unselectable = {});
    const QStringList& visibleIds() const { return m_visibleIds; }
    const QStringList& selectedIds() const { return m_selected; }
    bool isSelected(const QString& id) const { return m_selected.contains(id); }
    bool isSelectable(const QString& id) const { return !m_unselectable.contains(id); }
    // The rows on screen that are selected, ascending.
    QList<int> selectedVisibleRows() const;
    void setSelected(const QString& id, bool selected);
    // The rows on screen become exactly these (other pages keep their selection).
    void setVisibleSelection(const QList<int>& rows);
    void clearSelection();

Q_SIGNALS:
    // Load this page at this size; answer with finishLoad(ticket, total) or failLoad(ticket).
    void loadRequested(int page, int pageSize, quint64 ticket);
    // Page, size, total or the loading flag changed.
    void stateChanged();
    void selectionChanged();

private:
    void requestLoad();

    QList<int> m_pageSizes = defaultPageSizes();
    int m_page = 1;
    int m_pageSize = 10;
    qint64 m_total = 0;
    quint64 m_ticket = 0;
    bool m_loading = false;
    QStringList m_visibleIds;
    QSet<QString> m_unselectable;
    QStringList m_selected;
};

}  // namespace xianyue::ui
