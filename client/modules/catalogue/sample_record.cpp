/*
 * Builds one placeholder list row as a JSON object from the common card fields plus any
 * module-specific fields.
 */
#include "client/modules/catalogue/catalogue_parts.h"

#include <QJsonArray>

namespace xianyue::modules::catalogue {

using namespace Qt::StringLiterals;

SampleRecord sampleRecord(const QString& id, const QString& title, const QString& subtitle,
                          const QString& status, const QString& tab, Tone tone,
                          const QStringList& tags, const QString& owner,
                          const QJsonObject& fields) {
    SampleRecord record{
        {u"id"_s, id},
        {u"title"_s, title},
        {u"subtitle"_s, subtitle},
        {u"status"_s, status},
        {u"tab"_s, tab},
        {u"tone"_s, toneName(tone)},
        {u"tags"_s, QJsonArray::fromStringList(tags)},
    };
    // An empty owner leaves the key out instead of storing an empty text.
    if (!owner.isEmpty())
        record.insert(u"owner"_s, owner);
    // Extra fields go in last, so a key such as "title" or "owner" given here overrides the value
    // set above.
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

}  // namespace xianyue::modules::catalogue
