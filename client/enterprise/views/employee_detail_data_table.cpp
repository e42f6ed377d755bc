/*
 * Shows one kind of employee detail, orders or customers, as a paged table fed by a Fetch
 * callback. The date edits, the page-size box, the pager buttons and "刷新" all lead to reload.
 * reload builds the query values, awaits the fetch, checks the answer with readDetailAnswer and
 * hands it to show. m_sequence stamps each load so that only the newest one reaches the widgets.
 * m_page is shared by the pager buttons, reload and show.
 */
#include "client/enterprise/views/employee_detail_data_table.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::enterprise {
namespace json = core::json;

// All three shapes are checked before anything is read. Rows that are not objects become empty
// objects, the total is cut to a whole number, and a summary value toText cannot read becomes
// empty.
std::optional<DetailAnswer> readDetailAnswer(const QJsonObject& data) {
    if (!data.value(u"rows").isArray() || !data.value(u"summary").isArray() ||
        !data.value(u"total").isDouble())
        return std::nullopt;
    DetailAnswer answer;
    for (const QJsonValue row : data.value(u"rows").toArray())
        answer.rows.append(row.toObject());
    answer.total = qint64(data.value(u"total").toDouble());
    for (const QJsonValue entry : data.value(u"summary").toArray()) {
        const QJsonObject item = entry.toObject();
        answer.summary.append({item.value(u"label").toString(),
                               json::toText(item.value(u"value")).value_or(QString())});
    }
    return answer;
}

EmployeeDetailDataTable::EmployeeDetailDataTable(QString kind, QList<Column> columns,
                                                 QString emptyText, Fetch fetch, QWidget* parent)
    : QWidget(parent),
      m_kind(std::move(kind)),
      m_columns(std::move(columns)),
      m_fetch(std::move(fetch)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    auto* rangeRow = new QHBoxLayout;
    m_start = new QDateEdit(this);
    m_end = new QDateEdit(this);
    for (QDateEdit* edit : {m_start, m_end}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(u"yyyy-MM-dd"_s);
    }
    m_start->setAccessibleName(u"开始日期"_s);
    m_end->setAccessibleName(u"结束日期"_s);
    rangeRow->addWidget(m_start);
    rangeRow->addWidget(new QLabel(u"至"_s, this));
    rangeRow->addWidget(m_end);
    m_refresh = new QPushButton(u"刷新"_s, this);
    m_refresh->setAccessibleName(u"刷新"_s);
    rangeRow->addWidget(m_refresh);
    rangeRow->addStretch(1);
    layout->addLayout(rangeRow);
    m_error = new QLabel(this);
    m_error->setObjectName(u"detailError"_s);
    m_error->setStyleSheet(u"color: #c0392b;"_s);
    m_error->hide();
    layout->addWidget(m_error);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"detailSummary"_s);
    m_summary->setStyleSheet(u"font-size: 15px; padding: 6px 0;"_s);
    layout->addWidget(m_summary);
    QStringList titles;
    for (const Column& column : m_columns)
        titles.append(column.title);
    // Column count and header order follow m_columns; show looks up each cell by the same column's
    // key.
    m_table = new QTableWidget(0, int(titles.size()), this);
    m_table->setHorizontalHeaderLabels(titles);
    m_table->setAccessibleName(m_kind == u"sales"_s ? u"员工订单"_s : u"负责客户"_s);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_table, 1);
    m_empty = new QLabel(emptyText, this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->hide();
    layout->addWidget(m_empty);
    auto* pager = new QHBoxLayout;
    pager->addStretch(1);
    m_previous = new QPushButton(u"上一页"_s, this);
    m_previous->setAccessibleName(u"上一页"_s);
    m_pageLabel = new QLabel(this);
    m_next = new QPushButton(u"下一页"_s, this);
    m_next->setAccessibleName(u"下一页"_s);
    m_size = new QComboBox(this);
    m_size->setAccessibleName(u"每页条数"_s);
    for (int size : {10, 20, 50})
        m_size->addItem(u"%1 条/页"_s.arg(size), size);
    // Index 1 selects 20 per page, the same as DetailQuery's default. It is set before the signal
    // is connected below, so construction does not trigger a load.
    m_size->setCurrentIndex(1);
    pager->addWidget(m_previous);
    pager->addWidget(m_pageLabel);
    pager->addWidget(m_next);
    pager->addWidget(m_size);
    layout->addLayout(pager);

    // The constructor itself starts no load. The first one comes from setRange, setFetch or
    // reload.
    connect(m_refresh, &QPushButton::clicked, this, [this] { reload(); });
    connect(m_start, &QDateEdit::dateChanged, this, [this] { restart(); });
    connect(m_end, &QDateEdit::dateChanged, this, [this] { restart(); });
    connect(m_size, &QComboBox::currentIndexChanged, this, [this] { restart(); });
    connect(m_previous, &QPushButton::clicked, this, [this] {
        if (m_page > 1) {
            --m_page;
            reload();
        }
    });
    // Nothing here bounds the next page; show disables the button on the last page, and reload
    // returns to page 1 when a page comes back empty.
    connect(m_next, &QPushButton::clicked, this, [this] {
        ++m_page;
        reload();
    });
}

int EmployeeDetailDataTable::pageSize() const {
    return m_size->currentData().toInt();
}

// The blockers stop the two setDate calls from each triggering a restart; a single restart follows
// once both dates are set.
void EmployeeDetailDataTable::setRange(const QString& start, const QString& end) {
    const QSignalBlocker blockStart(m_start);
    const QSignalBlocker blockEnd(m_end);
    m_start->setDate(QDate::fromString(start, Qt::ISODate));
    m_end->setDate(QDate::fromString(end, Qt::ISODate));
    restart();
}

void EmployeeDetailDataTable::setFetch(Fetch fetch) {
    m_fetch = std::move(fetch);
    restart();
}

void EmployeeDetailDataTable::restart() {
    m_page = 1;
    reload();
}

QCoro::Task<void> EmployeeDetailDataTable::reload() {
    // The guard detects a widget destroyed while the fetch is awaited, so no member is touched
    // afterwards.
    const QPointer<EmployeeDetailDataTable> self(this);
    // Each load takes a new number; a load that finishes after a newer one has started sees a
    // different m_sequence and is dropped.
    const quint64 sequence = ++m_sequence;
    const QJsonObject values{{u"kind"_s, m_kind},
                             {u"page"_s, m_page},
                             {u"pageSize"_s, pageSize()},
                             {u"startDate"_s, m_start->date().toString(Qt::ISODate)},
                             {u"endDate"_s, m_end->date().toString(Qt::ISODate)}};
    QString failure;
    std::optional<DetailAnswer> answer;
    try {
        const QJsonObject data = co_await m_fetch(values);
        answer = readDetailAnswer(data);
        if (!answer)
            failure = u"员工明细响应无效"_s;
    } catch (const core::ApiRequestError& error) {
        // A failure with an empty message falls back to a generic text.
        failure = error.message().isEmpty() ? u"加载员工明细失败"_s : error.message();
    }
    // Stale results are dropped whether they succeeded or failed, so an old error cannot cover a
    // newer page.
    if (!self || sequence != m_sequence)
        co_return;
    // On failure only the error line changes; the table, summary and pager keep the last page that
    // was shown.
    if (!failure.isEmpty()) {
        m_error->setText(failure);
        m_error->show();
        co_return;
    }
    // An empty page past the first, for example after rows were removed, goes back to page 1 and
    // loads again without awaiting that load. An empty first page is shown normally with the empty
    // label.
    if (answer->rows.isEmpty() && m_page > 1) {
        m_page = 1;
        reload();
        co_return;
    }
    m_error->hide();
    show(*answer);
}

void EmployeeDetailDataTable::show(const DetailAnswer& answer) {
    m_total = answer.total;
    QStringList figures;
    for (const auto& [label, value] : answer.summary)
        figures.append(u"%1  %2"_s.arg(label, value));
    m_summary->setText(figures.join(u"      "_s));
    m_table->setRowCount(int(answer.rows.size()));
    for (int r = 0; r < answer.rows.size(); ++r) {
        for (int c = 0; c < m_columns.size(); ++c) {
            // A row missing a column's key, or holding a value toText cannot read, shows "-".
            const QJsonValue value = answer.rows.at(r).value(m_columns.at(c).key);
            m_table->setItem(r, c, new QTableWidgetItem(json::toText(value).value_or(u"-"_s)));
        }
    }
    m_table->setVisible(!answer.rows.isEmpty());
    m_empty->setVisible(answer.rows.isEmpty());
    // Pages are the ceiling of total over page size, at least 1. Example: total 45 at 20 per page
    // gives (45 + 19) / 20 = 3; a total of 0 still gives 1 page.
    const qint64 pages = std::max<qint64>(1, (m_total + pageSize() - 1) / pageSize());
    m_pageLabel->setText(u"第 %1 / %2 页，共 %3 条"_s.arg(m_page).arg(pages).arg(m_total));
    m_previous->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < pages);
}

}  // namespace xianyue::enterprise
