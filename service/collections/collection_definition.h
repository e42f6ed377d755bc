#pragma once

#include "service/http/api_error.h"
#include "service/http/api_response.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace xianyue::service {

enum class FieldType { Text, Number, Integer, Boolean, Object, Array };

// Permission codes per operation; each list is any-of, an empty list needs only a sign-in.
struct CollectionPermissions {
    QStringList view;
    QStringList create;
    QStringList update;
    QStringList remove;
};

// A collection of JSON records served at `path` with list, get, create, update and delete.
// Declaring one is all an endpoint family without real logic needs:
//
//     registry.declare({.name = u"departments"_s, .path = u"departments"_s,
//                       .label = u"部门"_s, .idField = u"department_id"_s,
//                       .searchable = {u"name"_s}, .filterable = {u"status"_s},
//                       .required = {u"name"_s}, .unique = {u"name"_s}});
struct CollectionDefinition {
    QString name;  // storage key
    QString path;  // route below the API root, e.g. "departments" or "finance/invoices"
    QString label;  // Chinese name of one record, used in messages ("部门不存在或已被删除")
    QString idField;  // alias written next to `id`, e.g. "department_id"

    QStringList searchable;  // matched by `keyword` (or `search`) as a substring
    QStringList filterable;  // exact-match query parameters
    QStringList sortable;    // allowed in `sort_by`; the default order is newest first
    QStringList required;    // must be present and not blank
    QStringList unique;      // no two records may share a non-blank value
    QHash<QString, FieldType> types;
    QHash<QString, QString> fieldLabels;  // Chinese field names for messages

    CollectionPermissions permissions;
    QString capability;  // enterprise capability needed for every operation
    PageStyle pageStyle = PageStyle::Standard;

    // Runs before a create (previous empty) or an update (previous set) is stored, after the
    // declared checks: derive fields, check cross-field rules, add field errors or throw.
    std::function<void(QJsonObject& record, const std::optional<QJsonObject>& previous,
                       FieldErrors& errors)>
        prepare;
    // Shapes a stored record for an answer (e.g. adds computed fields).
    std::function<QJsonObject(const QJsonObject& record)> present;

    QString fieldLabel(const QString& field) const { return fieldLabels.value(field, field); }
};

}  // namespace xianyue::service
