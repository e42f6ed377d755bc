#pragma once

// The description of one read-only record view: heading, summary, sections and tabs with fields
// and tables. The generic detail dialog shows it in the page or in a window of its own.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace xianyue::modules {

struct DetailField {
    QString key;
    QString label;
    QString value;
    QString tone;  // empty: plain

    friend bool operator==(const DetailField&, const DetailField&) = default;
};

struct DetailColumn {
    QString key;
    QString label;

    friend bool operator==(const DetailColumn&, const DetailColumn&) = default;
};

struct DetailTable {
    QString title;
    QList<DetailColumn> columns;
    QJsonArray rows;  // objects keyed by column key

    friend bool operator==(const DetailTable&, const DetailTable&) = default;
};

struct DetailSection {
    QString title;
    QString description;
    QList<DetailField> fields;

    friend bool operator==(const DetailSection&, const DetailSection&) = default;
};

struct DetailTab {
    QString key;
    QString title;
    QString description;
    QList<DetailField> fields;
    QList<DetailTable> tables;

    friend bool operator==(const DetailTab&, const DetailTab&) = default;
};

struct DetailPayload {
    QString pageKey;  // "orders" and "marketing-activities" have panels of their own
    QString title;
    QString subtitle;
    QString pageTitle;  // the heading; its first character is the badge letter
    QString actionLabel;
    QString recordId;
    QString tone = QStringLiteral("info");
    QStringList tags;
    QString primaryText;
    QStringList secondaryActions;
    bool showRecordId = true;
    bool readOnly = true;
    QString initialOrderTab;
    QList<DetailField> summaryFields;  // empty: the first four fields of the first section
    QList<DetailSection> sections;
    QList<DetailTab> tabs;

    // At most four: the given ones, else the first four fields of the first section.
    QList<DetailField> effectiveSummaryFields() const;
    // The first character of the heading, else "业".
    QString badgeLetter() const;

    QJsonObject toJson() const;
    // Missing members keep their defaults; `readOnly` defaults to false for the pages with
    // panels of their own (orders, marketing events) and true for every other page.
    static DetailPayload fromJson(const QJsonObject& object);

    friend bool operator==(const DetailPayload&, const DetailPayload&) = default;
};

inline constexpr QStringView kOrdersPageKey = u"orders";
inline constexpr QStringView kMarketingActivitiesPageKey = u"marketing-activities";
// The action of the order detail that exports without closing the dialog.
inline constexpr QStringView kExportOrderAction = u"导出订单";

// Sizes of the detail's own window, and its minimum, by page.
struct DetailWindowSizes {
    QSize size;
    QSize minimumSize;
};
DetailWindowSizes detailWindowSizes(const QString& pageKey);
// Width of the detail inside a page: 960 for marketing events, else 760.
int inPageDetailWidth(const QString& pageKey);

}  // namespace xianyue::modules
