/*
 * Draws a pager row: a range text, a page-size box, previous and next arrows around up to seven
 * numbered page buttons with ellipses, and a jump-to-page field. The widget keeps its own copy of
 * page, size and total and never moves the page itself. User choices go out as pageChosen or
 * pageSizeChosen, and the shown state changes only through setState, setPageSizes or
 * setRangeFormat, each of which ends in rebuild. bind wires these signals to a
 * PagedListController's goToPage and choosePageSize and follows its stateChanged.
 */
#include "client/ui/pagination.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <algorithm>
#include <limits>

#include "client/ui/icons.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/style.h"

namespace xianyue::ui {

namespace {

constexpr int pageButtonCount = 7;  // first, five around the current page, last

// The arrows share the page buttons' object name, so the style treats them alike; the name also
// serves as the tooltip.
QPushButton* makeArrow(const QString& iconName, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("pageButton"));
    button->setIcon(icon(iconName));
    button->setIconSize(QSize(14, 14));
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

}  // namespace

DesktopPagination::DesktopPagination(QWidget* parent)
    : QWidget(parent),
      m_rangeFormat(defaultRangeFormat()),
      m_emptyRangeFormat(defaultEmptyRangeFormat()),
      m_rangeLabel(new QLabel(this)),
      m_sizeBox(new QComboBox(this)),
      m_prev(makeArrow(QStringLiteral("chevron-left"), QStringLiteral("上一页"), this)),
      m_next(makeArrow(QStringLiteral("chevron-right"), QStringLiteral("下一页"), this)),
      m_leftEllipsis(new QLabel(QStringLiteral("…"), this)),
      m_rightEllipsis(new QLabel(QStringLiteral("…"), this)),
      m_jump(new QLineEdit(this)) {
    setObjectName(QStringLiteral("pagination"));
    setAccessibleName(QStringLiteral("分页"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::spacing);

    // The range text reads as what it shows, so it carries no name of its own.
    m_rangeLabel->setObjectName(QStringLiteral("pageRange"));
    layout->addWidget(m_rangeLabel);
    layout->addStretch(1);

    m_sizeBox->setAccessibleName(QStringLiteral("每页条数"));
    // activated fires only on a user's choice, not on the setCurrentIndex call in rebuild.
    connect(m_sizeBox, &QComboBox::activated, this, &DesktopPagination::onSizeChosen);
    layout->addWidget(m_sizeBox);

    // choosePage clamps, so an arrow pressed at either end emits nothing.
    connect(m_prev, &QPushButton::clicked, this, [this] { choosePage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { choosePage(m_page + 1); });
    layout->addWidget(m_prev);
    for (int i = 0; i < pageButtonCount; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("pageButton"));
        // Checked marks the current page for screen readers as the colour does on screen.
        button->setCheckable(true);
        // Toggling is what a click, Space and a screen reader's press or toggle all do.
        connect(button, &QPushButton::toggled, this, [this, button](bool checked) {
            // rebuild sets this flag while it calls setChecked; without the check, each call would
            // come back here and could emit pageChosen.
            if (m_rebuilding)
                return;
            if (checked)
                choosePage(button->property("page").toInt());
            rebuild();  // only the current page stays checked, whatever was toggled
        });
        m_pageButtons.append(button);
        // The ellipses sit between the first button and the middle five, and between the middle
        // five and the last.
        if (i == 1)
            layout->addWidget(m_leftEllipsis);
        layout->addWidget(button);
        if (i == pageButtonCount - 2)
            layout->addWidget(m_rightEllipsis);
    }
    m_leftEllipsis->setObjectName(QStringLiteral("pageEllipsis"));
    m_rightEllipsis->setObjectName(QStringLiteral("pageEllipsis"));
    layout->addWidget(m_next);

    auto* goLabel = new QLabel(QStringLiteral("前往"), this);
    layout->addWidget(goLabel);
    m_jump->setObjectName(QStringLiteral("pageJump"));
    m_jump->setAccessibleName(QStringLiteral("跳转页码"));
    m_jump->setAlignment(Qt::AlignCenter);
    // The validator keeps input to numbers from 1 to 9999999; choosePage then clamps the number to
    // the page count.
    m_jump->setValidator(new QIntValidator(1, 9999999, m_jump));
    m_jump->setFixedWidth(56);
    connect(m_jump, &QLineEdit::returnPressed, this, &DesktopPagination::onJump);
    layout->addWidget(m_jump);
    layout->addWidget(new QLabel(QStringLiteral("页"), this));

    // Tab follows the row as it is seen: the page buttons were made after the arrows and the
    // jump input, so the chain is set once here.
    QList<QWidget*> chain{m_sizeBox, m_prev};
    for (QPushButton* button : std::as_const(m_pageButtons))
        chain.append(button);
    chain << m_next << m_jump;
    // Links each widget in the list to the next, from the size box through to the jump field.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));

    // Fills the size box with the default sizes and draws the first state.
    setPageSizes(m_pageSizes);
}

QString DesktopPagination::defaultRangeFormat() {
    return QStringLiteral("显示 {first}-{last} 条，共 {total} 条");
}

QString DesktopPagination::defaultEmptyRangeFormat() {
    return QStringLiteral("显示 0-0 条，共 {total} 条");
}

QString DesktopPagination::rangeText(int page, int pageSize, qint64 total, const QString& format,
                                     const QString& emptyFormat) {
    // Example: page 3, size 20, total 45 gives first = 41 and last = min(60, 45) = 45. When first
    // exceeds the total, such as any page with a total of 0, the empty format is used.
    total = std::max<qint64>(total, 0);
    pageSize = std::max(pageSize, 1);
    page = std::max(page, 1);
    const qint64 first = qint64(page - 1) * pageSize + 1;
    const qint64 last = std::min<qint64>(qint64(page) * pageSize, total);
    QString text = first > total ? emptyFormat : format;
    text.replace(QStringLiteral("{first}"), QString::number(first));
    text.replace(QStringLiteral("{last}"), QString::number(last));
    text.replace(QStringLiteral("{total}"), QString::number(total));
    return text;
}

QString DesktopPagination::rangeText() const {
    return m_rangeLabel->text();
}

void DesktopPagination::setRangeFormat(const QString& format, const QString& emptyFormat) {
    m_rangeFormat = format;
    m_emptyRangeFormat = emptyFormat;
    rebuild();
}

int DesktopPagination::pageCount() const {
    // The same ceiling division as the controller; the result is never below 1.
    return static_cast<int>(std::clamp<qint64>((m_total + m_pageSize - 1) / m_pageSize, 1,
                                               std::numeric_limits<int>::max()));
}

void DesktopPagination::setPageSizes(const QList<int>& sizes) {
    QList<int> clean;
    for (int size : sizes) {
        if (size > 0 && !clean.contains(size))
            clean.append(size);
    }
    std::sort(clean.begin(), clean.end());
    if (clean.isEmpty())
        clean = {10, 20, 50};
    m_pageSizes = clean;
    if (!m_pageSizes.contains(m_pageSize))
        m_pageSize = m_pageSizes.first();
    // Keeps the size box from emitting while its items are replaced.
    QSignalBlocker block(m_sizeBox);
    m_sizeBox->clear();
    for (int size : m_pageSizes)
        m_sizeBox->addItem(QStringLiteral("%1 条/页").arg(size), size);
    rebuild();
}

void DesktopPagination::setState(int page, int pageSize, qint64 total) {
    m_total = std::max<qint64>(total, 0);
    if (pageSize > 0) {
        // A size that is not offered is added to the offered sizes. m_pageSize is set first so
        // that setPageSizes keeps this size instead of falling back to the first one.
        if (!m_pageSizes.contains(pageSize)) {
            QList<int> sizes = m_pageSizes;
            sizes.append(pageSize);
            m_pageSize = pageSize;
            setPageSizes(sizes);
        }
        m_pageSize = pageSize;
    }
    // The page is not clamped here, because the controller owns it; it is only kept at 1 or above.
    m_page = std::max(page, 1);
    rebuild();
}

void DesktopPagination::bind(PagedListController* controller) {
    auto follow = [this, controller] {
        // Sizes are copied only when they differ, so an ordinary state change does not refill the
        // size box.
        if (m_pageSizes != controller->pageSizes())
            setPageSizes(controller->pageSizes());
        setState(controller->page(), controller->pageSize(), controller->total());
    };
    connect(controller, &PagedListController::stateChanged, this, follow);
    connect(this, &DesktopPagination::pageChosen, controller, &PagedListController::goToPage);
    connect(this, &DesktopPagination::pageSizeChosen, controller,
            &PagedListController::choosePageSize);
    // Runs once now, so the pager shows the controller's state before any signal arrives.
    follow();
}

void DesktopPagination::choosePage(int page) {
    // Emits only when the clamped target differs; the shown page changes only once the state comes
    // back through setState.
    const int target = std::clamp(page, 1, pageCount());
    if (target != m_page)
        Q_EMIT pageChosen(target);
}

void DesktopPagination::onSizeChosen(int index) {
    const int size = m_sizeBox->itemData(index).toInt();
    if (size > 0 && size != m_pageSize)
        Q_EMIT pageSizeChosen(size);
}

void DesktopPagination::onJump() {
    bool ok = false;
    const int page = m_jump->text().toInt(&ok);
    // The field is cleared whether the text parsed or not; an empty text leaves ok false and
    // chooses nothing.
    m_jump->clear();
    if (ok)
        choosePage(page);
}

void DesktopPagination::rebuild() {
    // The rollback resets the flag when rebuild returns, so toggles made later by the user are
    // handled again.
    const QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
    m_rangeLabel->setText(
        rangeText(m_page, m_pageSize, m_total, m_rangeFormat, m_emptyRangeFormat));
    m_sizeBox->setCurrentIndex(m_sizeBox->findData(m_pageSize));

    const int count = pageCount();
    // Page numbers per slot (first, five in the middle, last); 0 leaves a slot unused.
    QList<int> pages(pageButtonCount, 0);
    bool leftGap = false;
    bool rightGap = false;
    // With at most seven pages each gets its own slot, e.g. 4 pages fill slots 0 to 3 and hide the
    // other three.
    if (count <= pageButtonCount) {
        for (int i = 0; i < count; ++i)
            pages[i] = i + 1;
    } else {
        // Example with count 20 and page 10: start = clamp(8, 2, 15) = 8, so the slots show 1,
        // 8-12 and 20, with both gaps. On page 1, start = 2 gives 1, 2-6, 20 with only the right
        // gap. On page 20, start = 15 gives 1, 15-19, 20 with only the left gap.
        int start = std::clamp(m_page - 2, 2, count - 5);
        pages[0] = 1;
        for (int i = 0; i < 5; ++i)
            pages[1 + i] = start + i;
        pages[6] = count;
        leftGap = start > 2;
        rightGap = start + 4 < count - 1;
    }
    for (int i = 0; i < pageButtonCount; ++i) {
        QPushButton* button = m_pageButtons[i];
        const int page = pages[i];
        button->setVisible(page > 0);
        if (page <= 0)
            continue;
        button->setText(QString::number(page));
        button->setProperty("page", page);
        button->setAccessibleName(QStringLiteral("第 %1 页").arg(page));
        // Only the current page's button ends checked, and this re-checks it after a user unchecks
        // it.
        button->setChecked(page == m_page);
        setStyleProperty(button, "current", page == m_page);
    }
    m_leftEllipsis->setVisible(leftGap);
    m_rightEllipsis->setVisible(rightGap);
    // The arrows are disabled at the first and last pages.
    m_prev->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < count);
}

}  // namespace xianyue::ui
