/*
 * Turns the service's refund eligibility and an order detail into plain values, then checks and
 * builds what the refund dialog's user entered. readEligibility and refundPackages read the JSON,
 * and RefundPayload carries the order, the raw eligibility and the packages into the dialog and
 * back through toJson and fromJson. While the user edits amounts, capOf and lowerToCaps keep each
 * selected item within its own amount and within what the order has left. refundRefusal decides
 * whether the entry may be sent. refundSubmission then builds the object that is sent on,
 * computing the total with refundTotal from the eligibility stored in the payload.
 */
#include "client/orders/refund/refund_rules.h"

#include "client/core/common/json_read.h"
#include "client/orders/order_amounts.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::orders::refund {

namespace json = core::json;

namespace {

// Reads the first of the keys that holds a number and converts it through signedCents into fen.
core::Fen amountOf(const QJsonObject& object, std::initializer_list<QStringView> keys) {
    return signedCents(json::firstNumber(object, keys));
}

// Keeps only the entries whose object form is non-empty, so an empty object never becomes a
// package.
QJsonArray packagesOf(const QJsonValue& value) {
    QJsonArray packages;
    for (const QJsonValue entry : json::toArray(value)) {
        const QJsonObject package = json::toObject(entry);
        if (!package.isEmpty())
            packages.append(package);
    }
    return packages;
}

// The order's own selected_fee_packages win; only when none are found are the packages of every
// item gathered into one list, in item order.
QJsonArray orderPackages(const QJsonObject& detail) {
    QJsonArray packages = packagesOf(detail.value(u"selected_fee_packages"_s));
    if (!packages.isEmpty())
        return packages;
    for (const QJsonValue item : json::toArray(detail.value(u"items"_s))) {
        for (const QJsonValue package :
             packagesOf(json::toObject(item).value(u"selected_fee_packages"_s)))
            packages.append(package);
    }
    return packages;
}

// Takes the first count-like number, floors it and raises it to at least 1: 2.7 gives 2, 0 or -3
// give 1, and a missing count gives 1.
int quantityOf(const QJsonObject& package) {
    const double count =
        json::firstNumber(package, {u"selected_count", u"quantity", u"count"}).value_or(1);
    return std::max(1, int(std::floor(count)));
}

// A stated total wins over price times quantity; with neither, the amount is 0 and refundPackages
// drops the package. Example: price 50 and quantity 3 give 150 before the signedCents conversion.
core::Fen packageAmount(const QJsonObject& package, int quantity) {
    if (const auto total = json::firstNumber(package, {u"total_amount", u"amount"}))
        return signedCents(total);
    const auto unit = json::firstNumber(package, {u"price", u"unit_price"});
    if (!unit)
        return 0;
    return signedCents(*unit * quantity);
}

// Names follow the selection order, and a selected id that matches no package adds nothing; the
// names are joined with "、".
QString packageNames(const QList<RefundPackage>& packages, const QList<SelectedItem>& selected) {
    QStringList names;
    for (const SelectedItem& item : selected) {
        for (const RefundPackage& package : packages) {
            if (package.id == item.id) {
                names.append(package.name);
                break;
            }
        }
    }
    return names.join(u"、"_s);
}

}  // namespace

// Any one positive amount, including pendingReview, counts as a receipt, so refundRefusal then
// checks the total against the available amount.
bool RefundEligibility::noConfirmedReceipt() const {
    return paid <= 0 && processing <= 0 && pendingReview <= 0 && available <= 0;
}

// Each amount is read from exactly one key, and tourists without a tourist_id are skipped, so
// every listed tourist can be matched by id.
RefundEligibility readEligibility(const QJsonObject& eligibility) {
    RefundEligibility read;
    read.available = amountOf(eligibility, {u"available_refund_amount"});
    read.paid = amountOf(eligibility, {u"paid_amount"});
    read.processing = amountOf(eligibility, {u"processing_amount"});
    read.pendingReview = amountOf(eligibility, {u"pending_review_amount"});
    for (const QJsonValue entry : json::toArray(eligibility.value(u"tourists"_s))) {
        const QJsonObject tourist = json::toObject(entry);
        const QString id = json::firstText(tourist, {u"tourist_id"});
        if (id.isEmpty())
            continue;
        read.tourists.append({id, json::firstText(tourist, {u"tourist_name"}),
                              json::firstText(tourist, {u"tourist_type"}),
                              amountOf(tourist, {u"available_amount"})});
    }
    return read;
}

QList<RefundPackage> refundPackages(const QJsonObject& orderDetail) {
    QList<RefundPackage> packages;
    QHash<QString, int> seen;
    const QJsonArray raw = orderPackages(orderDetail);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QJsonObject package = raw.at(i).toObject();
        RefundPackage read;
        read.name = json::firstText(package, {u"name", u"package_name", u"title"});
        if (read.name.isEmpty())
            continue;
        read.content =
            json::firstText(package, {u"service_content", u"content", u"description", u"remark"});
        read.quantity = quantityOf(package);
        read.amount = packageAmount(package, read.quantity);
        // Free or negatively priced packages cannot be refunded, so they are not offered.
        if (read.amount <= 0)
            continue;
        // The fallback id uses the raw index, which counts skipped entries: a package without an
        // id at index 2 named "接送" becomes "接送-3".
        QString id = json::firstText(package, {u"package_id", u"id"});
        if (id.isEmpty())
            id = read.name + u'-' + QString::number(i + 1);
        // seen counts each id so duplicates stay distinct: three packages with id "p1" become
        // "p1", "p1-2" and "p1-3".
        const int count = ++seen[id];
        read.id = count == 1 ? id : id + u'-' + QString::number(count);
        packages.append(read);
    }
    return packages;
}

// Writes the payload in the shape fromJson reads, with each package amount turned into yuan by
// yuanNumber.
QJsonObject RefundPayload::toJson() const {
    QJsonArray packageList;
    for (const RefundPackage& package : packages) {
        packageList.append(QJsonObject{{u"id"_s, package.id},
                                       {u"name"_s, package.name},
                                       {u"content"_s, package.content},
                                       {u"quantity"_s, package.quantity},
                                       {u"amount"_s, yuanNumber(package.amount)}});
    }
    return QJsonObject{{u"orderId"_s, orderId},
                       {u"orderNo"_s, orderNo},
                       {u"eligibility"_s, eligibility},
                       {u"packages"_s, packageList}};
}

// Packages without an id or without a positive amount are dropped, and a missing quantity reads as
// 1, so a payload passed through toJson and back keeps only refundable packages.
RefundPayload RefundPayload::fromJson(const QJsonObject& object) {
    RefundPayload payload;
    payload.orderId = json::firstText(object, {u"orderId"});
    payload.orderNo = json::firstText(object, {u"orderNo"});
    payload.eligibility = json::toObject(object.value(u"eligibility"_s));
    for (const QJsonValue entry : json::toArray(object.value(u"packages"_s))) {
        const QJsonObject package = entry.toObject();
        RefundPackage read{json::firstText(package, {u"id"}), json::firstText(package, {u"name"}),
                           json::firstText(package, {u"content"}),
                           int(json::toInteger(package.value(u"quantity"_s)).value_or(1)),
                           amountOf(package, {u"amount"})};
        if (!read.id.isEmpty() && read.amount > 0)
            payload.packages.append(read);
    }
    return payload;
}

// Example: own 300, available 500 and others 400 give min(300, 100) = 100; when the others exceed
// the available amount the cap is 0, and a negative own amount also gives 0.
core::Fen itemCap(core::Fen own, core::Fen available, core::Fen othersTotal) {
    const core::Fen cap =
        std::min(std::max<core::Fen>(0, own), std::max<core::Fen>(0, available - othersTotal));
    return cap > 0 ? cap : 0;
}

// The others are summed from their entered amounts, not from their own amounts, so one item's cap
// moves as the user edits the rest.
core::Fen capOf(const QList<SelectedItem>& selected, qsizetype index, core::Fen available) {
    core::Fen others = 0;
    for (qsizetype i = 0; i < selected.size(); ++i) {
        if (i != index)
            others += selected.at(i).amount;
    }
    return itemCap(selected.at(index).own, available, others);
}

// Runs in selection order, so each later cap sees the earlier items already lowered. Example with
// available 500: A (own 400, entered 400) and B (own 300, entered 300); A's cap is min(400, 500 −
// 300) = 200, so A drops to 200; B's cap is then min(300, 500 − 200) = 300, so B stays and the
// total is 500.
void lowerToCaps(QList<SelectedItem>& selected, core::Fen available) {
    for (qsizetype i = 0; i < selected.size(); ++i) {
        const core::Fen cap = capOf(selected, i, available);
        if (selected.at(i).amount > cap)
            selected[i].amount = cap;
    }
}

// For the whole order the entered amounts are ignored and the total is the available amount, never
// below 0.
core::Fen refundTotal(const RefundEntry& entry, const RefundEligibility& eligibility) {
    if (entry.scope == RefundScope::WholeOrder)
        return std::max<core::Fen>(0, eligibility.available);
    core::Fen total = 0;
    for (const SelectedItem& item : entry.selected)
        total += item.amount;
    return total;
}

// The checks run in a fixed order and the message of the first failure is returned: reason,
// pending review, selection, negative amounts, per-item caps, then the total.
QString refundRefusal(const RefundEntry& entry, const RefundEligibility& eligibility) {
    if (entry.reason.trimmed().isEmpty())
        return u"请输入退款原因"_s;
    if (eligibility.blockedByPendingReview())
        return u"存在待财务确认的收款，确认后才可退款"_s;
    // The selection checks apply to tourists and packages only, since the whole order has no
    // selection.
    if (entry.scope != RefundScope::WholeOrder) {
        const bool tourists = entry.scope == RefundScope::Tourists;
        if (entry.selected.isEmpty())
            return tourists ? u"请至少选择一名游客"_s : u"请至少选择一个自选包项目"_s;
        for (const SelectedItem& item : entry.selected) {
            if (item.amount < 0)
                return u"退款金额不能小于 0"_s;
        }
        for (qsizetype i = 0; i < entry.selected.size(); ++i) {
            if (entry.selected.at(i).amount > capOf(entry.selected, i, eligibility.available))
                return tourists ? u"游客退款金额不能超过该游客可退金额，且合计不能超过已收款"_s
                                : u"自选包退款金额不能超过该项目可退金额，且合计不能超过已收款"_s;
        }
    }
    // With no confirmed receipt the total is not checked, so a whole-order refund of 0 can be sent
    // to cancel the order.
    if (!eligibility.noConfirmedReceipt()) {
        const core::Fen total = refundTotal(entry, eligibility);
        const QString available = refundMoney(eligibility.available);
        if (total > eligibility.available)
            return u"退款金额不能超过已收款可退金额（%1）"_s.arg(available);
        // A total of 0 is refused here; a negative total could only come from selected amounts,
        // which were already refused above.
        if (total <= 0)
            return u"请填写退款金额，最多 %1（已收款可退）"_s.arg(available);
    }
    return {};
}

QJsonObject refundSubmission(const RefundPayload& payload, const RefundEntry& entry,
                             const QList<RefundPackage>& packages, const QString& idempotencyKey) {
    // The eligibility is read from the payload's stored JSON, and it gives the whole-order total.
    const RefundEligibility eligibility = readEligibility(payload.eligibility);
    const bool tourists = entry.scope == RefundScope::Tourists;
    // Packages are sent with refundScope "order" and orderDisposition "financial_only"; only the
    // whole order asks for "full_cancel".
    QJsonObject submission{
        {u"orderId"_s, payload.orderId},
        {u"refundScope"_s, tourists ? u"tourist"_s : u"order"_s},
        {u"amount"_s, yuanNumber(refundTotal(entry, eligibility))},
        {u"refundMethod"_s, entry.method},
        {u"refundDate"_s, entry.date},
        {u"orderDisposition"_s,
         entry.scope == RefundScope::WholeOrder ? u"full_cancel"_s : u"financial_only"_s},
        {u"idempotencyKey"_s, idempotencyKey},
    };
    const QString reason = entry.reason.trimmed();
    if (entry.scope == RefundScope::Packages) {
        // For packages the reason carries the chosen package names first, e.g. "自选包退款：接送、门票；"
        // followed by the trimmed reason.
        submission.insert(u"reason"_s, u"自选包退款：%1；%2"_s.arg(
                                           packageNames(packages, entry.selected), reason));
    } else {
        submission.insert(u"reason"_s, reason);
    }
    // touristItems are added only for the tourist scope, one object per selected tourist with that
    // tourist's entered amount.
    if (tourists) {
        QJsonArray items;
        for (const SelectedItem& item : entry.selected) {
            items.append(
                QJsonObject{{u"touristID"_s, item.id}, {u"amount"_s, yuanNumber(item.amount)}});
        }
        submission.insert(u"touristItems"_s, items);
    }
    return submission;
}

// The four general methods are always offered; customer_balance is appended last and only when
// allowed.
QList<RefundMethodOption> refundMethods(bool mayRefundToBalance) {
    QList<RefundMethodOption> methods{{u"现金"_s, u"cash"_s},
                                      {u"微信"_s, u"wechat"_s},
                                      {u"支付宝"_s, u"alipay"_s},
                                      {u"其他"_s, u"other"_s}};
    if (mayRefundToBalance)
        methods.append({u"退到余额"_s, u"customer_balance"_s});
    return methods;
}

// The lookup is trimmed and case-insensitive, so " Adult " shows 成人; an unknown code is shown
// trimmed as it is, and a blank code shows 游客.
QString touristTypeLabel(const QString& code) {
    static const QHash<QString, QString> labels{
        {u"adult"_s, u"成人"_s}, {u"child"_s, u"儿童"_s}, {u"baby"_s, u"婴儿"_s}};
    const QString key = code.trimmed().toLower();
    if (labels.contains(key))
        return labels.value(key);
    return code.trimmed().isEmpty() ? u"游客"_s : code.trimmed();
}

QString refundMoney(core::Fen fen) {
    return core::formatYuanUngrouped(fen);
}

// Only the types of the identifying fields and the two known scopes are checked, and amount is
// not; the package scope passes because it is submitted as "order".
bool isRefundSubmission(const QJsonObject& submission) {
    const QString scope = submission.value(u"refundScope"_s).toString();
    return submission.value(u"orderId"_s).isString() &&
           (scope == u"order" || scope == u"tourist") && submission.value(u"reason"_s).isString() &&
           submission.value(u"refundMethod"_s).isString() &&
           submission.value(u"refundDate"_s).isString();
}

}  // namespace xianyue::orders::refund
