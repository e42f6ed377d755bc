#pragma once

#include "client/customers/customer_list_query.h"
#include "client/customers/customer_record.h"
#include "client/customers/customer_store.h"
#include "client/ui/filter_bar.h"
#include "client/ui/table_model.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What the customer list shows, computed once per page: the table's columns and rows, the
// statistic cards, the filters and their choices, and the query the filter values make.
namespace xianyue::customers {

// Row action keys of the customer table.
inline constexpr QStringView kFollowUpAction = u"follow-up";
inline constexpr QStringView kOrderAction = u"order";
inline constexpr QStringView kDeleteAction = u"delete";

QList<ui::TableColumn> customerTableColumns();
// The cells of one customer: 客户 (name with the gender badge, the phone under it), 标签 (tag
// names through the tag list, stored names for ids it lacks), 客户级别, 最近目的地, 最近跟进,
// 负责人, 所属门店, 成交额, and the empty action cell.
ui::TableRow customerTableRow(const CustomerRecord& customer, const QList<ReferenceOption>& tags);
// The tag names of a customer: by id through the tag list, else the stored names.
QStringList customerTagNames(const CustomerRecord& customer, const QList<ReferenceOption>& tags);

// "¥12,300": yuan with zh-CN grouping and no decimals.
QString totalSpentText(double yuan);
// ordered ÷ total × 100 with one decimal and "%"; "0.0%" when total is 0.
QString orderedRateText(qint64 ordered, qint64 total);

struct StatisticCardText {
    QString label;
    QString value;
    QString footLabel;
    QString footValue;
};
QList<StatisticCardText> customerStatisticCards(const CustomerStatistics& statistics,
                                                int rowsOnPage);

// "当前显示 {first}-{last} 位，共 {total} 位客户" or "当前显示 0 位客户".
QString customerRangeText(int page, int pageSize, qint64 total);

// The reference choices of the select filters.
struct FilterChoices {
    QList<ReferenceOption> tags;
    QList<OwnerCandidate> owners;  // the current user already first when missing
    QList<ReferenceOption> stores;
    QList<ReferenceOption> customerTypes;
    QList<ReferenceOption> categories;
};
// The nine filters (the spending range as two fields "最低" and "最高").
QList<ui::FilterField> customerFilterFields(const FilterChoices& choices);
// The filters as the service query reads them.
CustomerListFilters customerFiltersFrom(const QHash<QString, QString>& values);

// The status switch.
QList<ui::SelectOption> customerStatusTabs();

}  // namespace xianyue::customers
