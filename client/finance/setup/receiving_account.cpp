/*
 * Turns receiving account JSON from the service into ReceivingAccount and BalanceOverview values,
 * maps status codes to labels, tones, row actions and endpoint suffixes, formats money, and checks
 * form values into request bodies. Creating and updating share readProfile, which checks name,
 * bank and holder against profileLimits and copies them with the remark into the body.
 * accountCreateRequest then adds its number and opening balance checks. Each check stops at its
 * first refusal, so a refused request's body may already hold some fields.
 */
#include "client/finance/setup/receiving_account.h"

#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/common/money.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::finance::setup {
namespace {

namespace json = core::json;

struct TextLimit {
    QString key;
    QString label;
    int maxLength;
};

// The list order decides which field's length refusal is reported first when several are too long.
const QList<TextLimit>& profileLimits() {
    static const QList<TextLimit> limits = {{u"account_alias"_s, u"账户名称"_s, 80},
                                            {u"bank_name"_s, u"开户行/渠道"_s, 100},
                                            {u"account_holder"_s, u"开户名称"_s, 100}};
    return limits;
}

QString trimmed(const QJsonObject& values, const QString& key) {
    return json::toText(values.value(key)).value_or(QString()).trimmed();
}

// Name, bank and holder, each required and within its length; the remark as typed.
std::optional<QString> readProfile(const QJsonObject& values, QJsonObject& body) {
    // Presence is checked for all three fields before any length, so an empty holder gives the
    // "complete the information" refusal even when the name is also too long.
    for (const TextLimit& limit : profileLimits()) {
        if (trimmed(values, limit.key).isEmpty())
            return u"请完整填写账户基本信息"_s;
    }
    for (const TextLimit& limit : profileLimits()) {
        const QString value = trimmed(values, limit.key);
        // size() counts UTF-16 code units, so a character outside the Basic Multilingual Plane
        // counts as two.
        if (value.size() > limit.maxLength)
            return u"%1不能超过 %2 个字符"_s.arg(limit.label).arg(limit.maxLength);
        body.insert(limit.key, value);
    }
    // The remark has no length check and is sent even when empty.
    body.insert(u"remark"_s, trimmed(values, u"remark"_s));
    return std::nullopt;
}

}  // namespace

ReceivingAccount receivingAccountFromJson(const QJsonObject& object) {
    ReceivingAccount account;
    account.id = json::firstText(object, {u"account_id", u"id"});
    account.alias = json::firstText(object, {u"account_alias", u"account_name", u"name"});
    account.bankName = json::firstText(object, {u"bank_name", u"channel_name"});
    account.holder = json::firstText(object, {u"account_holder", u"holder_name"});
    account.maskedNumber = json::firstText(object, {u"masked_account_no", u"account_no_masked"});
    // Balances stay optional so an absent value can be told from zero; accountMoneyText shows
    // absent ones as "-".
    account.bookBalance = json::toNumber(object.value(u"book_balance"_s));
    account.lastDifference = json::toNumber(object.value(u"last_difference_amount"_s));
    account.status = json::firstText(object, {u"status"});
    account.openingBalance = json::toNumber(object.value(u"opening_balance"_s));
    account.openingDate = json::firstText(object, {u"opening_balance_date"});
    account.openingRemark = json::firstText(object, {u"opening_balance_remark"});
    account.remark = json::firstText(object, {u"remark"});
    account.updatedAt = json::firstText(object, {u"updated_at"});
    return account;
}

BalanceOverview balanceOverviewFromJson(const QJsonObject& object) {
    BalanceOverview overview;
    // Absent overview figures become 0, so the balance box shows 0.00 for them instead of "-".
    overview.bookBalance = json::toNumber(object.value(u"book_balance"_s)).value_or(0);
    overview.confirmedInflow = json::toNumber(object.value(u"confirmed_inflow"_s)).value_or(0);
    overview.confirmedOutflow = json::toNumber(object.value(u"confirmed_outflow"_s)).value_or(0);
    overview.unassignedRecords =
        json::toInteger(object.value(u"unassigned_bank_records"_s)).value_or(0);
    return overview;
}

QString accountStatusLabel(const QString& status) {
    if (status == u"active")
        return u"启用"_s;
    if (status == u"suspended")
        return u"已停用"_s;
    if (status == u"archived")
        return u"已归档"_s;
    // Unknown codes are shown as they arrive and an empty code as "-".
    return status.isEmpty() ? u"-"_s : status;
}

QString accountStatusTone(const QString& status) {
    if (status == u"active")
        return u"success"_s;
    if (status == u"suspended")
        return u"warn"_s;
    if (status == u"archived")
        return u"info"_s;
    // An unknown or empty status gets no tone.
    return {};
}

QString statusActionLabel(AccountStatusAction action) {
    switch (action) {
        case AccountStatusAction::Activate:
            return u"启用"_s;
        case AccountStatusAction::Suspend:
            return u"停用"_s;
        case AccountStatusAction::Archive:
            return u"归档"_s;
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

QString statusActionPath(AccountStatusAction action) {
    switch (action) {
        case AccountStatusAction::Activate:
            return u"activate"_s;
        case AccountStatusAction::Suspend:
            return u"suspend"_s;
        case AccountStatusAction::Archive:
            return u"archive"_s;
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

// With the manage right, "active" yields balance, edit, suspend, archive; "suspended" yields
// balance, edit, activate, archive; "archived" yields balance, edit, activate. Without the right
// only balance is offered.
QStringList accountRowActions(const ReceivingAccount& account, bool mayManage) {
    QStringList keys = {u"balance"_s};
    if (!mayManage)
        return keys;
    keys.append(u"edit"_s);
    if (account.status != u"active")
        keys.append(u"activate"_s);
    if (account.status == u"active")
        keys.append(u"suspend"_s);
    if (account.status != u"archived")
        keys.append(u"archive"_s);
    return keys;
}

std::optional<QString> statusReasonRefusal(const QString& reason) {
    // The refusal text spells out 200, the same value as kMaxStatusReasonLength, so the two must
    // change together.
    if (reason.size() > kMaxStatusReasonLength)
        return u"原因不能超过 200 个字符"_s;
    return std::nullopt;
}

QString accountMoneyText(std::optional<double> yuan) {
    if (!yuan)
        return u"-"_s;
    // The result is split as hundredths: 12800.5 gives 1280050, shown as the grouped 12800
    // followed by ".50"; a failed conversion shows "-".
    const auto fen = core::fenFromYuan(*yuan);
    if (!fen)
        return u"-"_s;
    // Working on the magnitude keeps the remainder non-negative, so -3.05 becomes 305 and then "-"
    // plus the grouped 3 and ".05".
    const qint64 magnitude = std::llabs(*fen);
    return (*fen < 0 ? u"-"_s : QString()) + core::groupedInteger(magnitude / 100) + u'.' +
           QString::number(magnitude % 100).rightJustified(2, u'0');
}

QString balanceOverviewText(const BalanceOverview& overview) {
    return u"账面余额：%1 元\n已确认收入：%2 元\n已确认支出：%3 元\n待处理流水：%4 条"_s.arg(
        accountMoneyText(overview.bookBalance), accountMoneyText(overview.confirmedInflow),
        accountMoneyText(overview.confirmedOutflow), QString::number(overview.unassignedRecords));
}

// Checks run in a fixed order: profile, account number (1 to 64 characters), opening balance and
// date, then the opening remark (at most 200).
AccountSaveRequest accountCreateRequest(const QJsonObject& values) {
    AccountSaveRequest request;
    if (auto refusal = readProfile(values, request.body)) {
        request.refusal = refusal;
        return request;
    }
    const QString number = trimmed(values, u"account_no"_s);
    if (number.isEmpty()) {
        request.refusal = u"请填写收款账号"_s;
        return request;
    }
    if (number.size() > 64) {
        request.refusal = u"收款账号不能超过 64 个字符"_s;
        return request;
    }
    const std::optional<double> opening = json::toNumber(values.value(u"opening_balance"_s));
    const QString day = trimmed(values, u"opening_balance_date"_s);
    // One refusal covers a missing or negative opening balance and a date that parseDayText
    // rejects; a balance of 0 passes.
    if (!opening || *opening < 0 || !core::parseDayText(day)) {
        request.refusal = u"请填写正确的期初余额与日期"_s;
        return request;
    }
    const QString openingRemark = trimmed(values, u"opening_balance_remark"_s);
    if (openingRemark.size() > 200) {
        request.refusal = u"期初余额说明不能超过 200 个字符"_s;
        return request;
    }
    request.body.insert(u"account_no"_s, number);
    // The opening balance is sent after core::roundYuan, so the body may differ from what was
    // typed.
    request.body.insert(u"opening_balance"_s, core::roundYuan(*opening));
    request.body.insert(u"opening_balance_date"_s, day);
    request.body.insert(u"opening_balance_remark"_s, openingRemark);
    return request;
}

// An update sends the profile fields plus a fixed reason text, with no account number or opening
// balance fields.
AccountSaveRequest accountUpdateRequest(const QJsonObject& values) {
    AccountSaveRequest request;
    if (auto refusal = readProfile(values, request.body)) {
        request.refusal = refusal;
        return request;
    }
    request.body.insert(u"reason"_s, u"桌面端维护收款账户资料"_s);
    return request;
}

}  // namespace xianyue::finance::setup
