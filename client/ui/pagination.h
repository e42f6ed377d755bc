#pragma once

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace xianyue::ui {

class PagedListController;

// The pager of every server-paged list: the range text, the page-size chooser, previous, the
// page numbers (with ellipses past seven pages), next and a jump-to input. Pages count from 1.
//
// The pager only shows a state and reports what the user chose; the page number and its
// fall-back belong to a PagedListController (bind() wires both ways).
class DesktopPagination : public QWidget {
    Q_OBJECT
public:
    explicit DesktopPagination(QWidget* parent = nullptr);

    // Placeholders {first}, {last} and {total}.
    static QString defaultRangeFormat();       // "显示 {first}-{last} 条，共 {total} 条"
    static QString defaultEmptyRangeFormat();  // "显示 0-0 条，共 {total} 条"
    static QString rangeText(int page, int pageSize, qint64 total,
                             const QString& format = defaultRangeFormat(),
                             const QString& emptyFormat = defaultEmptyRangeFormat());
    // The range text on screen.
    QString rangeText() const;
    // A list's own wording, e.g. "当前显示 {first}-{last} 位，共 {total} 位客户".
    void setRangeFormat(const QString& format, const QString& emptyFormat);

    void setPageSizes(const QList<int>& sizes);
    QList<int> pageSizes() const { return m_pageSizes; }

    int currentPage() const { return m_page; }
    int pageSize() const { return m_pageSize; }
    qint64 total() const { return m_total; }
    int pageCount() const;

    // Shows a state; asks for nothing.
    void setState(int page, int pageSize, qint64 total);

    // Follows the controller's state and hands the user's choices to it.
    void bind(PagedListController* controller);

Q_SIGNALS:
    void pageChosen(int page);
    void pageSizeChosen(int pageSize);

private:
    void rebuild();
    void choosePage(int page);
    void onSizeChosen(int index);
    void onJump();

    QList<int> m_pageSizes{10, 20, 50};
    int m_page = 1;
    int m_pageSize = 10;
    qint64 m_total = 0;
    QString m_rangeFormat;
    QString m_emptyRangeFormat;
    bool m_rebuilding = false;

    QLabel* m_rangeLabel;
    QComboBox* m_sizeBox;
    QPushButton* m_prev;
    QPushButton* m_next;
    QList<QPushButton*> m_pageButtons;
    QLabel* m_leftEllipsis;
    QLabel* m_rightEllipsis;
    QLineEdit* m_jump;
};

}  // namespace xianyue::ui
