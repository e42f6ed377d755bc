#pragma once

#include "client/modules/form_field.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The description of one business page: what the menu, the route table, the page header and the
// generic module page read about a module. Everything here is static data shipped with the client.
namespace xianyue::modules {

// Only selects a colour.
enum class Tone { Success, Info, Warn, Vip, Danger };

QString toneName(Tone tone);  // "success", "info", "warn", "vip", "danger"
std::optional<Tone> toneFromName(QStringView name);

// The tab whose value is kAllTabValue shows every record; any other tab the records whose `tab`
// field equals its value. A select option with that value means "no restriction".
inline constexpr QStringView kAllValue = u"all";

struct Tab {
    QString label;
    QString value;

    friend bool operator==(const Tab&, const Tab&) = default;
};

struct StatCard {
    QString label;
    QString value;  // already formatted
    QString footLabel;
    QString footValue;
    Tone tone = Tone::Info;

    friend bool operator==(const StatCard&, const StatCard&) = default;
};

enum class FilterType {
    Keyword,    // free text
    Select,     // one of the options
    Date,       // one day, "YYYY-MM-DD"
    DateRange,  // two days
};

QString filterTypeName(FilterType type);  // "keyword", "select", "date", "date-range"

struct Filter {
    QString key;
    QString label;
    FilterType type = FilterType::Keyword;
    QString placeholder;
    QList<Option> options;
    bool disabled = false;

    friend bool operator==(const Filter&, const Filter&) = default;
};

enum class ColumnAlign { Start, Right, Center };

// The column key of the running row number.
inline constexpr QStringView kRowNumberColumn = u"row_no";

struct Column {
    QString key;
    QString label;
    ColumnAlign align = ColumnAlign::Start;

    friend bool operator==(const Column&, const Column&) = default;
};

struct TimelineItem {
    QString time;
    QString title;
    QString desc;
    QString status;
    Tone tone = Tone::Info;
};

struct Insight {
    QString title;
    QString desc;
    QString value;
    Tone tone = Tone::Info;
};

// A placeholder record: at least id, title, subtitle, status, tab, tone, tags and usually owner,
// plus the business fields the module shows. Kept as JSON because the stores seeded from it read
// the same shape they read from the service.
using SampleRecord = QJsonObject;

// What a definition states by hand. The wrapper (defineModule) turns it into a ModuleDefinition.
struct ModuleDraft {
    QString key;
    QString route;
    QString title;
    QString section;
    QString description;
    QString primaryAction;                        // empty: the page builds its own actions
    std::optional<QStringList> secondaryActions;  // absent: the wrapper's default
    QList<Tab> tabs;
    QList<StatCard> stats;
    QList<Filter> filters;
    QList<Column> columns;
    QList<SampleRecord> rows;
    QString timelineTitle;
    QString timelineDesc;
    QList<TimelineItem> timeline;
    QString formTitle;
    QList<FormField> formFields;
    QList<Insight> insights;
};

struct ModuleDefinition {
    QString key;    // also the route name of the main route
    QString route;  // main route path, beginning with "/"
    QString title;  // page, menu, window and export title
    QString section;
    QString description;
    QString primaryAction;
    QStringList secondaryActions;
    QList<Tab> tabs;
    QList<StatCard> stats;
    QList<Filter> filters;
    QList<Column> columns;
    QList<SampleRecord> rows;
    QString timelineTitle;
    QString timelineDesc;
    QList<TimelineItem> timeline;
    QString formTitle;
    QList<FormField> formFields;
    QList<Insight> insights;
    QString framePath;  // "/frame" + route
};

}  // namespace xianyue::modules
