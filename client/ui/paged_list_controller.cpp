/*
 * Holds the page, page size, total and load ticket of a server-paged list, and a selection by id
 * that spans pages. Every request from the user or the page goes through requestLoad. requestLoad
 * raises the ticket, sets the loading flag, emits stateChanged and then loadRequested. The owner
 * answers with finishLoad or failLoad and passes that ticket back; an answer with an older ticket
 * changes nothing. Selection is a list of ids checked against the ids and the unselectable set
 * last given to setVisibleRows.
 */
#include "client/ui/paged_list_controller.h"

#include <algorithm>
#include <limits>

namespace xianyue::ui {

PagedListController::PagedListController(QObject* parent) : QObject(parent) {}

int PagedListController::pageCount() const {
    // Ceiling division: 45 rows at 20 per page gives (45+19)/20 = 3 pages. A total of 0 gives 0,
    // which the clamp raises to 1.
    const qint64 pages = (m_total + m_pageSize - 1) / m_pageSize;
    return static_cast<int>(std::clamp<qint64>(pages, 1, std::numeric_limits<int>::max()));
}

void PagedListController::setPageSizes(const QList<int>& sizes) {
    QList<int> clean;
    for (int size : sizes) {
        if (size > 0 && !clean.contains(size)) {
            clean.append(size);
        }
    }
    // For example, {50, 10, 0, 10} is cleaned to {10, 50}.
    std::sort(clean.begin(), clean.end());
    m_pageSizes = clean.isEmpty() ? defaultPageSizes() : clean;
    if (!m_pageSizes.contains(m_pageSize)) {
        m_pageSize = m_pageSizes.first();
    }
    Q_EMIT stateChanged();
}

void PagedListController::setInitialPageSize(int size) {
    // Only an offered size is taken here, and no load is asked; choosePageSize accepts any
    // positive size.
    if (size > 0 && m_pageSizes.contains(size) && size != m_pageSize) {
        m_pageSize = size;
        Q_EMIT stateChanged();
    }
}

void PagedListController::choosePageSize(int size) {
    if (size <= 0 || size == m_pageSize) {
        return;
    }
    m_pageSize = size;
    m_page = 1;
    requestLoad();
}

void PagedListController::goToPage(int page) {
    // The clamp uses the last known total, so asking for a page past the end goes to the last
    // page.
    const int target = std::clamp(page, 1, pageCount());
    if (target == m_page) {
        return;
    }
    m_page = target;
    requestLoad();
}

void PagedListController::restart() {
    m_page = 1;
    requestLoad();
}

void PagedListController::reload() {
    requestLoad();
}

void PagedListController::requestLoad() {
    // The ticket rises before the signals, so a receiver of loadRequested already sees the new
    // ticket as current.
    ++m_ticket;
    m_loading = true;
    Q_EMIT stateChanged();
    Q_EMIT loadRequested(m_page, m_pageSize, m_ticket);
}

bool PagedListController::finishLoad(quint64 ticket, qint64 total) {
    if (ticket != m_ticket) {
        return false;
    }
    // A negative total counts as 0.
    m_total = std::max<qint64>(total, 0);
    // For example, on page 5 with a new total of 30 at 10 per page, the page drops to 3 and a
    // fresh load is asked while loading stays true.
    if (m_page > pageCount()) {
        m_page = pageCount();
        requestLoad();
        return false;
    }
    m_loading = false;
    Q_EMIT stateChanged();
    return true;
}

void PagedListController::failLoad(quint64 ticket) {
    if (ticket != m_ticket) {
        return;
    }
    m_loading = false;
    Q_EMIT stateChanged();
}

void PagedListController::setVisibleRows(const QStringList& ids,
                                         const QSet<QString>& unselectable) {
    m_visibleIds = ids;
    m_unselectable = unselectable;
}

QList<int> PagedListController::selectedVisibleRows() const {
    QList<int> rows;
    for (int row = 0; row < m_visibleIds.size(); ++row) {
        if (m_selected.contains(m_visibleIds.at(row))) {
            rows.append(row);
        }
    }
    return rows;
}

void PagedListController::setSelected(const QString& id, bool selected) {
    if (id.isEmpty() || selected == m_selected.contains(id)) {
        return;
    }
    if (selected && m_unselectable.contains(id)) {
        return;
    }
    if (selected) {
        // Appending keeps the selected ids in the order they were picked.
        m_selected.append(id);
    } else {
        m_selected.removeAll(id);
    }
    Q_EMIT selectionChanged();
}

void PagedListController::setVisibleSelection(const QList<int>& rows) {
    bool changed = false;
    for (int row = 0; row < m_visibleIds.size(); ++row) {
        const QString& id = m_visibleIds.at(row);
        // Empty and unselectable ids are never added, and such an id that is already selected is
        // removed.
        const bool wanted = rows.contains(row) && !m_unselectable.contains(id) && !id.isEmpty();
        if (wanted && !m_selected.contains(id)) {
            m_selected.append(id);
            changed = true;
        } else if (!wanted && m_selected.contains(id)) {
            m_selected.removeAll(id);
            changed = true;
        }
    }
    if (changed) {
        Q_EMIT selectionChanged();
    }
}

void PagedListController::clearSelection() {
    // Emits only when something was selected.
    if (m_selected.isEmpty()) {
        return;
    }
    m_selected.clear();
    Q_EMIT selectionChanged();
}

}  // namespace xianyue::ui
