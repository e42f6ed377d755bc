#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The customer record as every customer view keeps it, and the reference lists that go with it
// (tags, levels, stores, customer types, owners). The service's objects are read through the
// functions below, which accept the alternative field names, JSON given as text, and give every
// missing member its default. An empty text stands for "absent" and is left out of toJson().
namespace xianyue::customers {

struct CustomerRecord {
    QString customerId;
    QString enterpriseId;
    QString ownerId;
    QString storeId;
    QString storeName;
    QString customerName;
    QString avatar;
    QString wechat;
    QString idCard;
    QString contactEmail;
    QString address;
    QString passport;
    QString remark;
    QString phone;
    QString customerType = QStringLiteral("individual");
    QString gender;
    QString birthday;
    QString status = QStringLiteral("active");
    QString source;      // the label ("转介绍"); an unknown code stays as it came
    QString sourceCode;  // the code as the service sent it, lower case
    QString poolEntrySource;
    QString categoryId;
    QString categoryName = QStringLiteral("未分级");
    bool isInPool = false;
    QString createdAt;
    // The service's object with tag_ids, tag_names, wanted_destination, unvisited_destination
    // and next_action written in their read form; every other key kept.
    QJsonObject customFields;
    QStringList tagIds;
    QStringList tagNames;
    QString ownerName = QStringLiteral("未分配");
    double totalSpent = 0;
    QString balanceAvailable = QStringLiteral("0.00");
    int orderCount = 0;
    QStringList visitedDestinations;
    QString latestDestination;
    QString lastTravelDate;
    QString lastFollowUpAt;
    QString nextAction;  // custom_fields.next_action
    QString wantedDestination;
    // Follow-ups the window knows of, newest first, and their count.
    QJsonArray followUps;
    int followUpCount = 0;

    // The record in the service's field names (status also as status_code); normalising it
    // again gives the same record.
    QJsonObject toJson() const;
    bool operator==(const CustomerRecord&) const = default;
};

// Reads a customer object of the service (or one made by toJson()).
CustomerRecord normalizeCustomer(const QJsonObject& raw);

// The label of a source code ("referral" → "转介绍"); empty gives "其他"; a code outside the
// list is returned unchanged.
QString customerSourceLabel(const QString& code);
// The source codes a user may pick when creating a customer (all but excel_import), with labels.
struct CodeLabel {
    QString code;
    QString label;
};
const QList<CodeLabel>& selectableCustomerSources();

// One choice of a reference list.
struct ReferenceOption {
    QString value;
    QString label;
    QString color;

    bool operator==(const ReferenceOption&) const = default;
};

// Tags: value tag_id or id, label name, tag_name or label, colour color or tag_color. Levels:
// category_id or id with name, category_name or label. Stores: store_id or id with store_name,
// name or store_code. Items without value and label are dropped; one side missing takes the
// other.
QList<ReferenceOption> readTagOptions(const QJsonValue& list);
QList<ReferenceOption> readCategoryOptions(const QJsonValue& list);
QList<ReferenceOption> readStoreOptions(const QJsonValue& list);
// The options of the field keyed customer_type or type (or named "…客户类型…"); the two
// defaults when no such field has options.
QList<ReferenceOption> readCustomerTypes(const QJsonValue& fields);
QList<ReferenceOption> defaultCustomerTypes();

struct OwnerCandidate {
    QString id;
    QString name;

    bool operator==(const OwnerCandidate&) const = default;
};

// Employees and candidate users: id user_id, else id, else employee_id; the first non-empty
// name among name, employee_name, real_name, username, user_name, employee_no, phone. Items
// missing either are dropped, and later duplicates of an id are dropped too.
QList<OwnerCandidate> readOwnerCandidates(const QJsonValue& list);
void appendOwnerCandidates(QList<OwnerCandidate>& owners, const QList<OwnerCandidate>& more);

// The label of a value in a reference list, or empty.
QString optionLabel(const QList<ReferenceOption>& options, const QString& value);

// "男", "女" or "未填": male for 男, male, M, m; female for 女, female, F, f.
QString genderBadge(const QString& gender);

}  // namespace xianyue::customers
