#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace xianyue::enterprise {

// One page of an employee's orders or customers as "查询员工明细" answers it.
struct DetailAnswer {
    QList<QJsonObject> rows;
    qint64 total = 0;
    QList<std::pair<QString, QString>> summary;  // label, value
};
// Nothing unless `rows` and `summary` are lists and `total` a number ("员工明细响应无效").
std::optional<DetailAnswer> readDetailAnswer(const QJsonObject& data);

// A data table of the employee detail: a date range with "至" and "刷新", an error line, the
// summary figures and a paged table. Changing the dates, the page size or the employee returns
// to page 1; every change reloads and only the newest load is shown; a page beyond the last
// that comes back empty returns to page 1.
class EmployeeDetailDataTable : public QWidget {
    Q_OBJECT

public:
    struct Column {
        QString key;
        QString title;
    };
    // The query's values (kind, page, pageSize, startDate, endDate) to an answer, or a failure
    // message thrown as core::ApiRequestError.
    using Fetch = std::function<QCoro::Task<QJsonObject>(QJsonObject values)>;

    EmployeeDetailDataTable(QString kind, QList<Column> columns, QString emptyText, Fetch fetch,
                            QWidget* parent = nullptr);

    void setRange(const QString& start, const QString& end);
    void setFetch(Fetch fetch);  // another employee: back to page 1
    QCoro::Task<void> reload();

    int page() const { return m_page; }
    int pageSize() const;
    QLabel* errorLabel() const { return m_error; }
    QLabel* summaryLabel() const { return m_summary; }
    QTableWidget* table() const { return m_table; }
    QLabel* emptyLabel() const { return m_empty; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* previousButton() const { return m_previous; }
    QComboBox* pageSizeBox() const { return m_size; }

private:
    void restart();
    void show(const DetailAnswer& answer);

    QString m_kind;
    QList<Column> m_columns;
    Fetch m_fetch;
    int m_page = 1;
    qint64 m_total = 0;
    quint64 m_sequence = 0;
    QDateEdit* m_start;
    QDateEdit* m_end;
    QPushButton* m_refresh;
    QLabel* m_error;
    QLabel* m_summary;
    QTableWidget* m_table;
    QLabel* m_empty;
    QPushButton* m_previous;
    QLabel* m_pageLabel;
    QPushButton* m_next;
    QComboBox* m_size;
};

}  // namespace xianyue::enterprise
