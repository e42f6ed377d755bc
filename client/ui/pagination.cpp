#include "client/ui/pagination.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "client/ui/icons.h"
#include "client/ui/style.h"

namespace xianyue::ui {

namespace {

constexpr int pageButtonCount = 7;  // first, five around the current page, last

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
      m_totalLabel(new QLabel(this)),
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
    layout->addStretch(1);

    m_totalLabel->setAccessibleName(QStringLiteral("总条数"));
    layout->addWidget(m_totalLabel);

    m_sizeBox->setAccessibleName(QStringLiteral("每页条数"));
    connect(m_sizeBox, &QComboBox::activated, this, &DesktopPagination::onSizeChosen);
    layout->addWidget(m_sizeBox);

    connect(m_prev, &QPushButton::clicked, this, [this] { goToPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { goToPage(m_page + 1); });
    layout->addWidget(m_prev);
    for (int i = 0; i < pageButtonCount; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("pageButton"));
        connect(button, &QPushButton::clicked, this,
                [this, button] { goToPage(button->property("page").toInt()); });
        m_pageButtons.append(button);
        if (i == 1)
            layout->addWidget(m_leftEllipsis);
        layout->addWidget(button);
        if (i == pageButtonCount - 2)
            layout->addWidget(m_rightEllipsis);
    }
    m_leftEllipsis->setObjectName(QStringLiteral("pageEllipsis"));
    m_rightEllipsis->setObjectName(QStringLiteral("pageEllipsis"));
    m_leftEllipsis->setAccessibleName(QStringLiteral("更多页"));
    m_rightEllipsis->setAccessibleName(QStringLiteral("更多页"));
    layout->addWidget(m_next);

    auto* goLabel = new QLabel(QStringLiteral("前往"), this);
    layout->addWidget(goLabel);
    m_jump->setObjectName(QStringLiteral("pageJump"));
    m_jump->setAccessibleName(QStringLiteral("跳转页码"));
    m_jump->setAlignment(Qt::AlignCenter);
    m_jump->setValidator(new QIntValidator(1, 9999999, m_jump));
    m_jump->setFixedWidth(56);
    connect(m_jump, &QLineEdit::returnPressed, this, &DesktopPagination::onJump);
    layout->addWidget(m_jump);
    layout->addWidget(new QLabel(QStringLiteral("页"), this));

    setPageSizes(defaultPageSizes());
}

QString DesktopPagination::rangeText(int page, int pageSize, int total) {
    total = std::max(total, 0);
    pageSize = std::max(pageSize, 1);
    page = std::max(page, 1);
    const qint64 first = total == 0 ? 0 : std::min<qint64>(qint64(page - 1) * pageSize + 1, total);
    const qint64 last = std::min<qint64>(qint64(page) * pageSize, total);
    return QStringLiteral("显示 %1-%2 条，共 %3 条").arg(first).arg(last).arg(total);
}

int DesktopPagination::pageCount() const {
    return std::max(1, (m_total + m_pageSize - 1) / m_pageSize);
}

void DesktopPagination::setPageSizes(const QList<int>& sizes) {
    QList<int> clean;
    for (int size : sizes) {
        if (size > 0 && !clean.contains(size))
            clean.append(size);
    }
    if (clean.isEmpty())
        clean = defaultPageSizes();
    m_pageSizes = clean;
    if (!m_pageSizes.contains(m_pageSize))
        m_pageSize = m_pageSizes.first();
    QSignalBlocker block(m_sizeBox);
    m_sizeBox->clear();
    for (int size : m_pageSizes)
        m_sizeBox->addItem(QStringLiteral("%1 条/页").arg(size), size);
    rebuild();
}

void DesktopPagination::setCurrentPage(int page) {
    m_page = std::clamp(page, 1, pageCount());
    rebuild();
}

void DesktopPagination::setPageSize(int size) {
    if (size <= 0)
        return;
    if (!m_pageSizes.contains(size)) {
        m_pageSizes.append(size);
        std::sort(m_pageSizes.begin(), m_pageSizes.end());
        setPageSizes(m_pageSizes);
    }
    m_pageSize = size;
    m_page = std::clamp(m_page, 1, pageCount());
    rebuild();
}

void DesktopPagination::setTotal(int total) {
    m_total = std::max(total, 0);
    const int last = pageCount();
    if (m_page > last) {
        m_page = last;
        rebuild();
        Q_EMIT pageRequested(m_page, m_pageSize);
        return;
    }
    rebuild();
}

void DesktopPagination::goToPage(int page) {
    const int target = std::clamp(page, 1, pageCount());
    if (target == m_page)
        return;
    m_page = target;
    rebuild();
    Q_EMIT pageRequested(m_page, m_pageSize);
}

void DesktopPagination::onSizeChosen(int index) {
    const int size = m_sizeBox->itemData(index).toInt();
    if (size <= 0 || size == m_pageSize)
        return;
    m_pageSize = size;
    m_page = 1;
    rebuild();
    Q_EMIT pageRequested(m_page, m_pageSize);
}

void DesktopPagination::onJump() {
    bool ok = false;
    const int page = m_jump->text().toInt(&ok);
    m_jump->clear();
    if (ok)
        goToPage(page);
}

void DesktopPagination::rebuild() {
    m_totalLabel->setText(QStringLiteral("共 %1 条").arg(m_total));
    m_sizeBox->setCurrentIndex(m_sizeBox->findData(m_pageSize));

    const int count = pageCount();
    // Page numbers per slot (first, five in the middle, last); 0 leaves a slot unused.
    QList<int> pages(pageButtonCount, 0);
    bool leftGap = false;
    bool rightGap = false;
    if (count <= pageButtonCount) {
        for (int i = 0; i < count; ++i)
            pages[i] = i + 1;
    } else {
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
        setStyleProperty(button, "current", page == m_page);
    }
    m_leftEllipsis->setVisible(leftGap);
    m_rightEllipsis->setVisible(rightGap);
    m_prev->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < count);
}

}  // namespace xianyue::ui
