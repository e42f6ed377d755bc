/*
 * Converts DetailPayload, with its sections, tabs, fields and tables, to and from JSON, and
 * derives the summary fields, badge letter and window sizes the detail dialog uses. toJson writes
 * every member, leaving out empty descriptions, tones and initialOrderTab. fromJson reads them
 * back leniently: absent or unreadable members fall back to the struct's defaults, and readOnly's
 * default depends on the page key read before it. The size helpers are chosen by page key alone.
 */
#include "client/modules/dialogs/detail_payload.h"

#include "client/core/common/json_read.h"

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {

namespace {

constexpr qsizetype kSummaryFieldLimit = 4;

QString text(const QJsonObject& object, QStringView key) {
    // A missing value, or one toText cannot read, becomes an empty string.
    return core::json::toText(object.value(key)).value_or(QString());
}

QJsonArray fieldsJson(const QList<DetailField>& fields) {
    QJsonArray array;
    for (const DetailField& field : fields) {
        QJsonObject object{
            {u"key"_s, field.key}, {u"label"_s, field.label}, {u"value"_s, field.value}};
        // An empty tone is left out, and fieldsFrom reads the missing key back as empty, so both
        // round-trip the same.
        if (!field.tone.isEmpty()) {
            object.insert(u"tone"_s, field.tone);
        }
        array.append(object);
    }
    return array;
}

QList<DetailField> fieldsFrom(const QJsonValue& value) {
    QList<DetailField> fields;
    for (const QJsonValue& entry : value.toArray()) {
        // A non-object entry becomes an empty object, giving a field whose four strings are all
        // empty rather than being skipped.
        const QJsonObject object = entry.toObject();
        fields.append({text(object, u"key"), text(object, u"label"), text(object, u"value"),
                       text(object, u"tone")});
    }
    return fields;
}

QJsonArray tablesJson(const QList<DetailTable>& tables) {
    QJsonArray array;
    for (const DetailTable& table : tables) {
        QJsonArray columns;
        for (const DetailColumn& column : table.columns) {
            columns.append(QJsonObject{{u"key"_s, column.key}, {u"label"_s, column.label}});
        }
        array.append(QJsonObject{
            {u"title"_s, table.title}, {u"columns"_s, columns}, {u"rows"_s, table.rows}});
    }
    return array;
}

QList<DetailTable> tablesFrom(const QJsonValue& value) {
    QList<DetailTable> tables;
    for (const QJsonValue& entry : value.toArray()) {
        const QJsonObject object = entry.toObject();
        DetailTable table;
        table.title = text(object, u"title");
        for (const QJsonValue& column : object.value(u"columns").toArray()) {
            table.columns.append(
                {text(column.toObject(), u"key"), text(column.toObject(), u"label")});
        }
        for (const QJsonValue& row : object.value(u"rows").toArray()) {
            // Rows that are not objects are dropped, because rows are looked up by column key.
            if (row.isObject()) {
                table.rows.append(row);
            }
        }
        tables.append(table);
    }
    return tables;
}

bool hasOwnPanel(QStringView pageKey) {
    // These two page keys are the ones whose payloads default to editable in fromJson.
    return pageKey == kOrdersPageKey || pageKey == kMarketingActivitiesPageKey;
}

}  // namespace

QList<DetailField> DetailPayload::effectiveSummaryFields() const {
    if (!summaryFields.isEmpty()) {
        // Six given fields give the first four; two given fields give both.
        return summaryFields.first(std::min(summaryFields.size(), kSummaryFieldLimit));
    }
    if (sections.isEmpty()) {
        return {};
    }
    // With no summary fields given, the first section supplies them; for example, a first section
    // of three fields yields all three.
    const QList<DetailField>& first = sections.first().fields;
    return first.first(std::min(first.size(), kSummaryFieldLimit));
}

QString DetailPayload::badgeLetter() const {
    // Surrounding blanks are trimmed first, so " 订单 " gives "订".
    const QString heading = pageTitle.trimmed();
    if (heading.isEmpty()) {
        return u"业"_s;
    }
    // One character as the reader sees it, even when it takes two UTF-16 units.
    return heading.left(heading.at(0).isHighSurrogate() && heading.size() > 1 ? 2 : 1);
}

QJsonObject DetailPayload::toJson() const {
    QJsonArray sectionArray;
    for (const DetailSection& section : sections) {
        QJsonObject object{{u"title"_s, section.title}, {u"fields"_s, fieldsJson(section.fields)}};
        if (!section.description.isEmpty()) {
            object.insert(u"description"_s, section.description);
        }
        sectionArray.append(object);
    }
    QJsonArray tabArray;
    for (const DetailTab& tab : tabs) {
        QJsonObject object{{u"key"_s, tab.key},
                           {u"title"_s, tab.title},
                           {u"fields"_s, fieldsJson(tab.fields)},
                           {u"tables"_s, tablesJson(tab.tables)}};
        if (!tab.description.isEmpty()) {
            object.insert(u"description"_s, tab.description);
        }
        tabArray.append(object);
    }
    QJsonObject object{
        {u"pageKey"_s, pageKey},
        {u"title"_s, title},
        {u"subtitle"_s, subtitle},
        {u"pageTitle"_s, pageTitle},
        {u"actionLabel"_s, actionLabel},
        {u"recordId"_s, recordId},
        {u"tone"_s, tone},
        {u"tags"_s, QJsonArray::fromStringList(tags)},
        {u"primaryText"_s, primaryText},
        {u"secondaryActions"_s, QJsonArray::fromStringList(secondaryActions)},
        {u"showRecordId"_s, showRecordId},
        {u"readOnly"_s, readOnly},
        {u"summaryFields"_s, fieldsJson(summaryFields)},
        {u"sections"_s, sectionArray},
        {u"tabs"_s, tabArray},
    };
    if (!initialOrderTab.isEmpty()) {
        object.insert(u"initialOrderTab"_s, initialOrderTab);
    }
    return object;
}

DetailPayload DetailPayload::fromJson(const QJsonObject& object) {
    DetailPayload payload;
    payload.pageKey = text(object, u"pageKey");
    payload.title = text(object, u"title");
    payload.subtitle = text(object, u"subtitle");
    // A blank heading is ignored and pageTitle stays empty, so a title of spaces reads back as ""
    // and badgeLetter() then falls back to "业".
    if (const QString heading = text(object, u"pageTitle"); !heading.trimmed().isEmpty()) {
        payload.pageTitle = heading;
    }
    payload.actionLabel = text(object, u"actionLabel");
    payload.recordId = text(object, u"recordId");
    // An empty or missing tone keeps the default "info".
    if (const QString tone = text(object, u"tone"); !tone.isEmpty()) {
        payload.tone = tone;
    }
    payload.tags = core::json::toTextList(object.value(u"tags"));
    payload.primaryText = text(object, u"primaryText");
    payload.secondaryActions = core::json::toTextList(object.value(u"secondaryActions"));
    // A missing flag means the record ID is shown.
    payload.showRecordId = core::json::toFlag(object.value(u"showRecordId")).value_or(true);
    payload.readOnly =
        core::json::toFlag(object.value(u"readOnly")).value_or(!hasOwnPanel(payload.pageKey));
    payload.initialOrderTab = text(object, u"initialOrderTab");
    payload.summaryFields = fieldsFrom(object.value(u"summaryFields"));
    for (const QJsonValue& entry : object.value(u"sections").toArray()) {
        const QJsonObject section = entry.toObject();
        payload.sections.append({text(section, u"title"), text(section, u"description"),
                                 fieldsFrom(section.value(u"fields"))});
    }
    for (const QJsonValue& entry : object.value(u"tabs").toArray()) {
        const QJsonObject tab = entry.toObject();
        payload.tabs.append({text(tab, u"key"), text(tab, u"title"), text(tab, u"description"),
                             fieldsFrom(tab.value(u"fields")), tablesFrom(tab.value(u"tables"))});
    }
    return payload;
}

DetailWindowSizes detailWindowSizes(const QString& pageKey) {
    if (pageKey == kOrdersPageKey) {
        // The first size is the window's starting size and the second its minimum; the orders
        // detail opens at 1080×860 and shrinks no smaller than 960×720.
        return {{1080, 860}, {960, 720}};
    }
    if (pageKey == kMarketingActivitiesPageKey) {
        return {{1120, 860}, {960, 680}};
    }
    if (pageKey == u"finance-salaries") {
        return {{760, 700}, {620, 520}};
    }
    if (pageKey == u"customer-coupons") {
        return {{860, 720}, {760, 620}};
    }
    // Every other page opens at 860×780, with a minimum of 760×620.
    return {{860, 780}, {760, 620}};
}

int inPageDetailWidth(const QString& pageKey) {
    return pageKey == kMarketingActivitiesPageKey ? 960 : 760;
}

}  // namespace xianyue::modules
