#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace xianyue::tours::ground_agents {

// A supplier's bank account. Saved accounts carry an id and only their masked number; the full
// number exists only in a new account the user types.
struct BankAccount {
    QString accountId;  // empty: not saved yet
    QString alias;
    QString type = QStringLiteral("corporate");
    QString holder;
    QString bankName;
    QString branch;
    QString accountNo;  // new accounts only
    QString maskedNo;
    bool isDefault = false;
    QString status = QStringLiteral("active");
    QString remark;
    double version = 0;

    bool isSaved() const { return !accountId.isEmpty(); }
    // The masked number, "已加密保存" when the service gave none.
    QString maskedText() const;
    // Alias, type, holder, bank, branch, number (blanks and dashes removed), default, remark.
    QJsonObject newAccountBody() const;
    // What an update of a saved account sends: never its number.
    QJsonObject updateBody() const;
};

// A supplier of the register, normalised. `raw` keeps the record as it came so that fields the
// form does not edit go back unchanged.
struct GroundAgent {
    QString agentId;
    QString name;
    QString supplierType = QStringLiteral("ground_agent");
    QString contactPerson;
    QString contactPhone;
    QString region;
    QString cooperationType = QStringLiteral("non-exclusive");
    QString contractNo;
    QString contractStart;
    QString contractEnd;
    QString settlementCycle = QStringLiteral("after_trip");
    double defaultFee = 0;
    double rating = 0;
    QString status = QStringLiteral("active");
    QString remark;
    QList<BankAccount> accounts;
    // The accounts were read from the service (false after a 503 or without the right to see them).
    bool accountsLoaded = false;
    // The saved accounts the form was opened with: only these can be removed by the form.
    QStringList loadedAccountIds;
    QJsonObject raw;

    bool isNew() const { return agentId.isEmpty(); }
    // The supplier body of create and update: texts trimmed; fields the form does not edit are
    // sent as they were received (and left out when the service never gave them).
    QJsonObject supplierBody() const;
    QJsonObject toJson() const;
};

GroundAgent readGroundAgent(const QJsonObject& record);
BankAccount readBankAccount(const QJsonObject& record);
GroundAgent groundAgentFromJson(const QJsonObject& object);  // the inverse of toJson()

// Labels of the register.
QString supplierTypeLabel(const QString& type);  // unknown shows itself, empty "-"
QString cooperationLabel(const QString& type);
QString settlementCycleLabel(const QString& cycle);
QString agentStatusLabel(const QString& status);
QString agentStatusTone(const QString& status);
QString accountTypeLabel(const QString& type);
QString ratingText(double rating);  // one decimal, "-" for 0
QString contractPeriod(const GroundAgent& agent);
QStringList supplierTypeCodes();

// Blanks and dashes removed.
QString accountDigits(const QString& number);

// The checks before a save, in their order; the first failure's message. `inPage` adds the
// status check of the in-page form. Permission checks are the caller's.
std::optional<QString> checkGroundAgent(const GroundAgent& agent, bool inPage);

}  // namespace xianyue::tours::ground_agents
