#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The customer's relatives: relation codes and their labels, the relative as the detail keeps it,
// its write body and its form checks.
namespace xianyue::customers {

struct RelationOption {
    QString code;
    QString label;
};

struct RelationGroup {
    QString label;
    QList<RelationOption> options;
};

const QList<RelationGroup>& relationGroups();

// A relation as the service sends it (`relation_code`, else `relation`; a code or a label) mapped
// to a code; anything unknown is `other`.
QString relationCode(const QString& relation);
// The label of a code ("本人" for `self`), else the value itself, else "-".
QString relationText(const QString& relation);

// relative_id, name, relation (code), gender (male/female/other, absent otherwise), birthday,
// id_card, passport, phone, remark and related_customer_id (absent when empty).
QJsonObject normalizeRelative(const QJsonObject& raw);
QJsonArray normalizeRelatives(const QJsonArray& raw);

// The body of a create or update: trimmed texts, gender "" when absent, birthday null when empty.
QJsonObject relativeWriteBody(const QJsonObject& relative);

// The first problem of the form's input, else empty.
QString relativeInputProblem(const QJsonObject& relative);

}  // namespace xianyue::customers
