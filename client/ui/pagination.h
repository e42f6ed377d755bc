#pragma once

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace xianyue::ui {

// The pager of every server-paged list: the total, the page-size chooser, previous, the page
// numbers (with ellipses past seven pages), next and a jump-to input. Pages count from 1.
//
// The pager owns no data: the owner loads a page when pageRequested() fires and reports the new
// total with setTotal(). A change of page size returns to page 1; a total that leaves the
// current page beyond the last page falls back to the last page (and asks for it).
class DesktopPagination : public QWidget {
    Q_OBJECT
public:
    explicit DesktopPagination(QWidget* parent = nullptr);

    static QList<int> defaultPageSizes() { return {10, 20, 50}; }

    // "显示 {first}-{last} 条，共 {n} 条"; "显示 0-0 条，共 0 条" without rows.
    static QString rangeText(int page, int pageSize, int total);
    QString rangeText() const { return rangeText(m_page, m_pageSize, m_total); }

    void setPageSizes(const QList<int>& sizes);
    QList<int> pageSizes() const { return m_pageSizes; }

    int currentPage() const { return m_page; }
    int pageSize() const { return m_pageSize; }
    int total() const { return m_total; }
    int pageCount() const;

    // These set state without asking for a page (the owner already knows what it loads).
    void setCurrentPage(int page);
    void setPageSize(int size);
    // Sets the total; if the current page is now beyond the last page, falls back to the last
    // page and emits pageRequested for it.
    void setTotal(int total);

    // Back to page 1 without asking (a filter or tab change the owner loads itself).
    void reset() { setCurrentPage(1); }

    // User navigation: these do emit.
    void goToPage(int page);

Q_SIGNALS:
    // The user (or the fall-back) asks for this page at this size.
    void pageRequested(int page, int pageSize);

private:
    void rebuild();
    void onSizeChosen(int index);
    void onJump();

    QList<int> m_pageSizes = defaultPageSizes();
    int m_page = 1;
    int m_pageSize = 10;
    int m_total = 0;

    QLabel* m_totalLabel;
    QComboBox* m_sizeBox;
    QPushButton* m_prev;
    QPushButton* m_next;
    QList<QPushButton*> m_pageButtons;
    QLabel* m_leftEllipsis;
    QLabel* m_rightEllipsis;
    QLineEdit* m_jump;
};

}  // namespace xianyue::ui
