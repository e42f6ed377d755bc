/*
 * Turns the batch order table into checked rows, amounts and one batch-create request, then reads
 * the per-row answers back onto those rows. Rows carry their own key, tourists and amounts.
 * rowAmounts derives each row's figures from the shared BatchCommon, and batchRequest reuses it so
 * the sent amounts match what the table shows. The usual order is checkCommon and rowComplete,
 * then rowsToSend picks indexes, checkBalanceRows vets them, batchRequest builds the body, and
 * readBatchAnswer and applyResults write states back by 1-based row number. The import half finds
 * a header among the first ten sheet rows, reads customer items below it, matches each against a
 * candidate pool and turns it into a row.
 */
#include "client/orders/order_batch_rules.h"

#include "client/core/common/ids.h"
#include "client/core/common/json_read.h"
#include "client/core/spreadsheet/sheet_rows.h"
#include "client/orders/order_amounts.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::orders::batch {
namespace json = core::json;
using core::Fen;
using core::spreadsheet::SheetRow;

namespace {

// A 32-bit random number in lower-case hex without padding; joined with the millisecond time, it
// makes two keys created in the same millisecond unlikely to be equal.
QString randomHex() {
    return QString::number(QRandomGenerator::global()->generate(), 16);
}

// 78 % of an amount, to whole fen, halves up.
Fen settlementShare(Fen total) {
    // Adding 50 before the integer division rounds halves up for totals that are not negative: 25
    // fen gives (1950 + 50) / 100 = 20, and 12345 gives (962910 + 50) / 100 = 9629.
    return (total * 78 + 50) / 100;
}

// Which batch column a recognised header cell names.
enum Field { NameField, IdentityField, PhoneField, RemarkField };

// Maps normalised header text to its field and is built once, on first use. An alias only matches
// if it is written the way normalizeHeader leaves text, with no blanks, brackets, colons or
// asterisks.
const QHash<QString, Field>& headerAliases() {
    static const QHash<QString, Field> aliases = [] {
        QHash<QString, Field> table;
        for (const QString& alias : {u"客户"_s, u"客户名"_s, u"客户全名"_s, u"客户姓名"_s,
                                     u"联系人"_s, u"姓名"_s, u"游客姓名"_s})
            table.insert(alias, NameField);
        for (const QString& alias :
             {u"护照"_s, u"护照号"_s, u"护照号码"_s, u"身份证"_s, u"身份证号"_s, u"身份证号码"_s,
              u"身份证件号"_s, u"身份证件号码"_s, u"证件号"_s, u"证件号码"_s})
            table.insert(alias, IdentityField);
        for (const QString& alias :
             {u"手机号"_s, u"手机"_s, u"手机号码"_s, u"联系电话"_s, u"电话"_s})
            table.insert(alias, PhoneField);
        for (const QString& alias : {u"备注"_s, u"订单备注"_s, u"订单说明"_s, u"订单附言"_s})
            table.insert(alias, RemarkField);
        return table;
    }();
    return aliases;
}

// Gives the trimmed text, or an empty string when the column is -1 (header not found) or lies past
// the row's last cell. Short rows and absent optional columns therefore read as blank.
QString cellAt(const SheetRow& row, int column) {
    return column >= 0 && column < row.cells.size() ? row.cells.at(column).trimmed() : QString();
}

// Expects `identity` to be normalised already, while the candidate's card and passport are
// normalised here. An empty identity matches nobody, so blank sheet cells never pair with every
// candidate that also lacks one.
bool sameIdentity(const Candidate& candidate, const QString& identity) {
    return !identity.isEmpty() && (normalizeIdentity(candidate.idCard) == identity ||
                                   normalizeIdentity(candidate.passport) == identity);
}

bool hasIdentity(const Candidate& candidate) {
    return !normalizeIdentity(candidate.idCard).isEmpty() ||
           !normalizeIdentity(candidate.passport).isEmpty();
}

// A phone or name match stands unless both sides carry identities that differ.
bool identityAgrees(const Candidate& candidate, const QString& identity) {
    // Example: an item identity "A1" agrees with a candidate whose passport is "a-1", because
    // normalisation drops the dash and upper-cases.
    return identity.isEmpty() || !hasIdentity(candidate) || sameIdentity(candidate, identity);
}

// Keeps the pool's order; matchCustomer only uses the count and the first entry.
template <typename Predicate>
QList<Candidate> candidatesWhere(const QList<Candidate>& pool, Predicate predicate) {
    QList<Candidate> found;
    for (const Candidate& candidate : pool) {
        if (predicate(candidate))
            found.append(candidate);
    }
    return found;
}

}  // namespace

// Fixed add-on packages with prices in fen, matching the labels. rowAmounts and batchRequest both
// walk this list in order, so a row's packageIds count only for ids listed here.
const QList<BatchPackage>& batchPackages() {
    static const QList<BatchPackage> packages = {
        {u"airport-transfer"_s, u"接送机服务 ¥168.00"_s, 16800},
        {u"photo-service"_s, u"旅拍套餐 ¥399.00"_s, 39900},
        {u"insurance"_s, u"升级保险 ¥88.00"_s, 8800}};
    return packages;
}

// Millisecond time plus a random hex part. batchRequest prefixes this key to form the row's
// idempotency key, so a resent row reuses the same key for as long as row.key is unchanged.
QString newRowKey() {
    return u"row-%1-%2"_s.arg(QDateTime::currentMSecsSinceEpoch()).arg(randomHex());
}

// Only the key is set; every other field keeps the BatchTourist defaults, so the tourist type is
// adult.
BatchTourist newTourist() {
    BatchTourist tourist;
    tourist.key = u"tourist-%1-%2"_s.arg(QDateTime::currentMSecsSinceEpoch()).arg(randomHex());
    return tourist;
}

// A row starts with one tourist, which keeps the tourist list non-empty and gives rowFromImport a
// first tourist to fill.
BatchRow emptyRow() {
    BatchRow row;
    row.key = newRowKey();
    row.tourists.append(newTourist());
    return row;
}

// Counts below 1 are raised to 1, so the list never empties. Removing from the end drops the most
// recently added tourists first; for example, 3 tourists with count 0 leaves only the first.
void setTouristCount(BatchRow& row, int count) {
    count = std::max(1, count);
    while (row.tourists.size() < count)
        row.tourists.append(newTourist());
    while (row.tourists.size() > count)
        row.tourists.removeLast();
}

// Custom (offline adjustment) orders use the typed amount and settlement and ignore packages and
// coupon. Other orders charge the unit price per tourist (at least one) plus the chosen packages
// minus the coupon. Example: unit 100000, 2 tourists, insurance 8800, coupon 5000 gives total
// 203800, settlement (15896400 + 50) / 100 = 158964, and with "deposit" 50000 paid is 50000.
RowAmounts rowAmounts(const BatchCommon& common, const BatchRow& row) {
    RowAmounts amounts;
    const bool custom = common.isCustom();
    if (!custom) {
        for (const BatchPackage& package : batchPackages()) {
            if (row.packageIds.contains(package.id))
                amounts.packages += package.price;
        }
    }
    const Fen base = custom ? row.customAmount
                            : Fen(std::max<qsizetype>(1, row.tourists.size())) * common.unitPrice;
    const Fen discount = custom ? 0 : row.couponDiscount;
    // The clamp keeps a coupon larger than the base from producing a negative total.
    amounts.total = std::max<Fen>(0, base + amounts.packages - discount);
    amounts.settlement = custom ? row.customSettlement : settlementShare(amounts.total);
    // Any other collection value, "unpaid" included, leaves paid at 0.
    if (common.collection == u"full")
        amounts.paid = amounts.total;
    else if (common.collection == u"deposit")
        amounts.paid = std::clamp<Fen>(row.deposit, 0, amounts.total);
    return amounts;
}

// Reports the first missing field in a fixed order. Custom orders are checked for name,
// destination and date; other orders for product and departure. A payment method is needed only
// when money is being recorded.
std::optional<QString> checkCommon(const BatchCommon& common) {
    if (common.isCustom()) {
        if (common.productName.trimmed().isEmpty())
            return u"请输入线下补录线路名称"_s;
        if (common.destination.trimmed().isEmpty())
            return u"请输入目的地"_s;
        if (common.departureDate.isEmpty())
            return u"请选择团期日期"_s;
    } else {
        if (common.productId.isEmpty())
            return u"请选择旅游线路"_s;
        if (common.departureId.isEmpty())
            return u"请选择团期计划"_s;
    }
    if (common.collection != u"unpaid" && common.paymentMethod.isEmpty())
        return u"登记收款时请选择支付方式"_s;
    return std::nullopt;
}

// Conflicts and pending confirmations block first, then the contact fields. New customers must
// supply an identity number and existing ones a chosen customer id. Every tourist needs a name.
// Custom orders also need a positive amount and a settlement that is not negative, so a settlement
// of zero passes.
bool rowComplete(const BatchRow& row, bool customOrder) {
    if (row.state == RowState::Conflict || row.needsConfirmation)
        return false;
    if (row.customerName.trimmed().isEmpty() || row.contactPhone.trimmed().isEmpty())
        return false;
    if (row.isNew() && row.identityNo.trimmed().isEmpty())
        return false;
    if (!row.isNew() && row.customerId.isEmpty())
        return false;
    for (const BatchTourist& tourist : row.tourists) {
        if (tourist.name.trimmed().isEmpty())
            return false;
    }
    if (customOrder && (row.customAmount <= 0 || row.customSettlement < 0))
        return false;
    return true;
}

// The message matches rowComplete's extra checks for custom orders.
QString incompleteRowsMessage(bool customOrder) {
    return customOrder ? u"请处理客户冲突并补齐每一行游客和线下补录金额"_s
                       : u"请处理客户冲突并补齐每一行客户信息及游客姓名"_s;
}

// Acts only when money is recorded by customer balance; for any other method, or for unpaid
// orders, every row passes. Each position must be a valid index into rows (rowsToSend's output
// qualifies). The message shows position + 1, the same 1-based number the request sends.
std::optional<QString> checkBalanceRows(const BatchCommon& common, const QList<BatchRow>& rows,
                                        const QList<int>& positions) {
    if (common.collection == u"unpaid" || common.paymentMethod != u"customer_balance")
        return std::nullopt;
    for (int position : positions) {
        if (rows.at(position).isNew())
            return u"第 %1 行为新客户，不能使用客户余额支付"_s.arg(position + 1);
    }
    return std::nullopt;
}

// A row with no lastResult counts as not succeeded: a full submission sends it, while a
// failed-only one skips it because it never failed. Example: results [none, success, failure] give
// [0, 2], or [2] with onlyFailed.
QList<int> rowsToSend(const QList<BatchRow>& rows, bool onlyFailed) {
    QList<int> positions;
    for (int i = 0; i < rows.size(); ++i) {
        const BatchRow& row = rows.at(i);
        const bool succeeded = row.lastResult && row.lastResult->success;
        if (onlyFailed ? (row.lastResult && !row.lastResult->success) : !succeeded)
            positions.append(i);
    }
    return positions;
}

// Builds one head from the common data plus one body per chosen position. Custom orders leave out
// the return date and the product and departure ids, and the payment method is sent only when
// collection is not "unpaid". Amounts are recomputed with rowAmounts, so the fen values in the
// table go out as two-decimal yuan.
QJsonObject batchRequest(const BatchCommon& common, const QList<BatchRow>& rows,
                         const QList<int>& positions) {
    const bool custom = common.isCustom();
    QJsonObject head{{u"order_date"_s, common.orderDate},
                     {u"departure_date"_s, common.departureDate},
                     {u"handler_id"_s, common.handlerId},
                     {u"product_name"_s, common.productName},
                     {u"destination"_s, common.destination},
                     {u"order_type"_s, common.orderType},
                     {u"status"_s, u"pending"_s}};
    if (!custom) {
        head.insert(u"return_date"_s, common.returnDate);
        head.insert(u"product_id"_s, common.productId);
        head.insert(u"departure_id"_s, common.departureId);
    }
    if (common.collection != u"unpaid")
        head.insert(u"payment_method"_s, common.paymentMethod);

    QJsonArray sent;
    for (int position : positions) {
        const BatchRow& row = rows.at(position);
        const RowAmounts amounts = rowAmounts(common, row);
        // client_row_no is the 1-based position in the whole table, not within `positions`, so
        // answers map back to rows even when only some rows are sent. The customer name is sent
        // twice, as customer and as contact person, and the settlement is sent under both the
        // settlement and cost keys.
        QJsonObject body{{u"client_row_no"_s, position + 1},
                         {u"idempotency_key"_s, u"desktop-batch-order:"_s + row.key},
                         {u"customer_name"_s, row.customerName.trimmed()},
                         {u"contact_person"_s, row.customerName.trimmed()},
                         {u"customer_id_card"_s, row.identityNo.trimmed()},
                         {u"contact_phone"_s, row.contactPhone.trimmed()},
                         {u"total_amount"_s, yuanNumber(amounts.total)},
                         {u"settlement_amount"_s, yuanNumber(amounts.settlement)},
                         {u"cost_amount"_s, yuanNumber(amounts.settlement)},
                         {u"paid_amount"_s, yuanNumber(amounts.paid)},
                         // A deposit never stands for more than the order is worth.
                         {u"deposit_amount"_s, yuanNumber(std::min(row.deposit, amounts.total))},
                         {u"deposit_ticket_no"_s, row.depositTicketNo.trimmed()},
                         {u"group_fee_ticket_no"_s, row.groupFeeTicketNo.trimmed()},
                         {u"remark"_s, row.remark.trimmed()}};
        // Only existing-customer rows carry a customer id; new customers go out with name, phone
        // and identity only.
        if (!row.isNew())
            body.insert(u"customer_id"_s, row.customerId);
        if (!custom && !row.couponCode.isEmpty()) {
            body.insert(u"coupon_code"_s, row.couponCode);
            body.insert(u"coupon_discount"_s, yuanNumber(row.couponDiscount));
        }
        QJsonArray tourists;
        // The first tourist is marked as the customer's self and the others as other.
        for (int i = 0; i < row.tourists.size(); ++i) {
            const BatchTourist& tourist = row.tourists.at(i);
            tourists.append(QJsonObject{{u"name"_s, tourist.name.trimmed()},
                                        {u"phone"_s, tourist.phone.trimmed()},
                                        {u"id_card"_s, tourist.idCard.trimmed()},
                                        {u"tourist_type"_s, tourist.type},
                                        {u"relation"_s, i == 0 ? u"self"_s : u"other"_s}});
        }
        body.insert(u"tourists"_s, tourists);
        QJsonArray packages;
        // Each chosen package goes out as one unit at its list price. Custom orders always send an
        // empty package list.
        if (!custom) {
            for (const BatchPackage& package : batchPackages()) {
                if (!row.packageIds.contains(package.id))
                    continue;
                packages.append(QJsonObject{{u"name"_s, package.label},
                                            {u"quantity"_s, 1},
                                            {u"unit_price"_s, yuanNumber(package.price)},
                                            {u"amount"_s, yuanNumber(package.price)}});
            }
        }
        body.insert(u"order_packages"_s, packages);
        sent.append(body);
    }
    return QJsonObject{{u"common"_s, head}, {u"rows"_s, sent}};
}

// Accepts either a bare array or an object with a "rows" array; any other value yields an empty
// list. Entries without a numeric client_row_no of at least 1 are dropped, the int conversion
// truncates fractional numbers, and a missing "success" reads as false.
QList<RowResult> readBatchAnswer(const QJsonValue& answer) {
    const QJsonObject object = answer.toObject();
    const QJsonArray list = answer.isArray() ? answer.toArray() : object.value(u"rows"_s).toArray();
    QList<RowResult> results;
    for (const QJsonValue entry : list) {
        const QJsonObject row = entry.toObject();
        const std::optional<double> number = json::toNumber(row.value(u"client_row_no"_s));
        if (!number || *number < 1)
            continue;
        RowResult result;
        result.rowNo = int(*number);
        result.success = row.value(u"success"_s).toBool();
        result.orderNo = json::firstText(row, {u"order_no"});
        result.orderId = json::firstText(row, {u"order_id"});
        result.error = json::firstText(row, {u"error_message"});
        results.append(result);
    }
    return results;
}

// rowNo is 1-based, like client_row_no. Results outside the table are ignored, and a later result
// for the same row overwrites an earlier one. A failed row goes back to Pending rather than
// Conflict, so rowComplete and rowsToSend still let it be sent again.
void applyResults(QList<BatchRow>& rows, const QList<RowResult>& results) {
    for (const RowResult& result : results) {
        if (result.rowNo < 1 || result.rowNo > rows.size())
            continue;
        BatchRow& row = rows[result.rowNo - 1];
        row.lastResult = result;
        if (result.success) {
            row.state = RowState::Success;
            row.statusText =
                u"创建成功："_s + (result.orderNo.isEmpty() ? u"已生成订单"_s : result.orderNo);
        } else {
            row.state = RowState::Pending;
            row.statusText = u"创建失败："_s +
                             (result.error.isEmpty()
                                  ? u"未返回具体原因，请检查该行客户、游客、线路、团期和价格信息"_s
                                  : result.error);
        }
    }
}

// Success shows the order number, falling back to the order id. Failure falls back to a generic
// text when no error came back.
QString resultLine(const RowResult& result) {
    const QString head = u"第 %1 行 "_s.arg(result.rowNo);
    if (result.success)
        return head + u"成功，订单号："_s +
               (result.orderNo.isEmpty() ? result.orderId : result.orderNo);
    return head + u"失败："_s + (result.error.isEmpty() ? u"未知错误"_s : result.error);
}

// --- import

QString importFileRefusal(const QString& fileName) {
    // Checks only the last path segment, splitting on both slash kinds so Windows and Unix paths
    // both work. Lock-file names starting with "~$" are refused first. Extensions are then
    // compared case-insensitively, and an empty result means the file is accepted.
    const QString name = fileName.section(u'/', -1).section(u'\\', -1);
    if (name.startsWith(u"~$"))
        return u"请选择真实 Excel 文件，不要选择 Office 临时文件"_s;
    const QString lower = name.toLower();
    if (lower.endsWith(u".xls"))
        return u"旧版 .xls 文件请先另存为 .xlsx 后再导入"_s;
    if (!lower.endsWith(u".xlsx") && !lower.endsWith(u".csv"))
        return u"仅支持 .xlsx 或 .csv 文件"_s;
    return {};
}

// Removes the byte-order mark and turns no-break spaces into spaces. It then drops bracketed notes
// in full-width, round, full-width square and ASCII square brackets, colons of both widths,
// asterisks and finally every whitespace character. For example, " *Phone (mobile): " becomes
// "Phone".
QString normalizeHeader(const QString& cell) {
    static const QRegularExpression brackets(u"（[^）]*）|\\([^)]*\\)|【[^】]*】|\\[[^\\]]*\\]"_s);
    QString text = cell;
    text.remove(QChar(0xFEFF));
    text.replace(QChar(0x00A0), u' ');
    text.remove(brackets);
    text.remove(u'：');
    text.remove(u':');
    text.remove(u'*');
    QString compact;
    for (const QChar c : std::as_const(text)) {
        if (!c.isSpace())
            compact.append(c);
    }
    return compact;
}

// Scans only the first ten rows. A row with no recognised cell is never chosen, so when no row
// qualifies, rowIndex and every column stay at -1.
HeaderMatch findHeader(const QList<SheetRow>& rows) {
    HeaderMatch best;
    const int limit = std::min<int>(10, rows.size());
    for (int r = 0; r < limit; ++r) {
        HeaderMatch match;
        match.rowIndex = r;
        int recognised = 0;
        const QStringList& cells = rows.at(r).cells;
        for (int c = 0; c < cells.size(); ++c) {
            const auto found = headerAliases().constFind(normalizeHeader(cells.at(c)));
            if (found == headerAliases().constEnd())
                continue;
            int* column = found.value() == NameField       ? &match.name
                          : found.value() == IdentityField ? &match.identity
                          : found.value() == PhoneField    ? &match.phone
                                                           : &match.remark;
            if (*column >= 0)
                continue;  // the first column of a field wins
            *column = c;
            ++recognised;
        }
        // A row with name, identity and phone columns scores 3 + 10 + 5 = 18. Any row holding both
        // name and identity scores at least 17, which beats the 13 that name, phone and remark
        // without identity can reach.
        match.score = recognised + (match.name >= 0 ? 10 : 0) + (match.identity >= 0 ? 5 : 0);
        if (recognised > 0 && match.score > best.score)
            best = match;
    }
    return best;
}

// Drops whitespace and dashes and upper-cases the rest, so "ab-12 34" and "AB1234" compare equal.
QString normalizeIdentity(const QString& identity) {
    QString result;
    for (const QChar c : identity) {
        if (!c.isSpace() && c != u'-')
            result.append(c);
    }
    return result.toUpper();
}

// Only a leading "+86" is removed, after trimming. Other prefixes and characters such as
// parentheses stay.
QString normalizePhone(const QString& phone) {
    QString text = phone.trimmed();
    if (text.startsWith(u"+86"))
        text = text.mid(3);
    QString result;
    for (const QChar c : std::as_const(text)) {
        if (!c.isSpace() && c != u'-')
            result.append(c);
    }
    return result;
}

// Stops early on an empty sheet or a header without a name or identity column. The name check also
// covers the case of no header at all, since every column is -1 then. Every row below the header
// becomes an item unless its name, identity and phone are all blank; a remark alone does not keep
// a row.
ImportParse importItems(const QList<SheetRow>& rows) {
    ImportParse parse;
    if (rows.isEmpty()) {
        parse.error = u"导入文件中没有有效数据"_s;
        return parse;
    }
    const HeaderMatch header = findHeader(rows);
    if (header.name < 0) {
        parse.error = u"导入文件缺少“客户名、客户姓名或姓名”列"_s;
        return parse;
    }
    if (header.identity < 0) {
        parse.error = u"导入文件缺少“身份证号、护照号或证件号”列"_s;
        return parse;
    }
    // Starting one row below the header skips the header and anything above it. With rowIndex -1
    // the function has already returned.
    for (int r = header.rowIndex + 1; r < rows.size(); ++r) {
        const SheetRow& row = rows.at(r);
        ImportItem item;
        item.name = cellAt(row, header.name);
        item.identity = cellAt(row, header.identity);
        item.phone = normalizePhone(cellAt(row, header.phone));
        item.remark = cellAt(row, header.remark);
        item.sourceRow = row.number;
        if (!item.name.isEmpty() || !item.identity.isEmpty() || !item.phone.isEmpty())
            parse.items.append(item);
    }
    if (parse.items.isEmpty())
        parse.error = u"未识别到有效客户数据"_s;
    return parse;
}

// Identity is tried first and decides on its own: one hit matches and several are a conflict.
// Phone is tried only when identity finds nobody, then name. A single phone or name hit whose
// identity disagrees becomes a new customer instead of falling through to the next key. Several
// phone hits fall through to name without a conflict, while several name hits are a conflict.
MatchDecision matchCustomer(const ImportItem& item, const QList<Candidate>& pool) {
    const QString identity = normalizeIdentity(item.identity);
    const QString phone = normalizePhone(item.phone);
    const QString name = item.name.trimmed();

    const QList<Candidate> byIdentity =
        candidatesWhere(pool, [&](const Candidate& c) { return sameIdentity(c, identity); });
    if (byIdentity.size() == 1)
        return {MatchKind::Matched, byIdentity.first(), u"按证件号匹配"_s};
    if (byIdentity.size() > 1)
        return {MatchKind::Conflict, std::nullopt, u"证件号匹配到多位客户，请手动选择"_s};

    const QList<Candidate> byPhone = candidatesWhere(pool, [&](const Candidate& c) {
        return !phone.isEmpty() && normalizePhone(c.phone) == phone;
    });
    if (byPhone.size() == 1) {
        if (identityAgrees(byPhone.first(), identity))
            return {MatchKind::Matched, byPhone.first(), u"按手机号匹配"_s};
        return {MatchKind::New, std::nullopt, u"手机号相同但证件号不一致，按新客户处理"_s};
    }

    const QList<Candidate> byName = candidatesWhere(
        pool, [&](const Candidate& c) { return !name.isEmpty() && c.name.trimmed() == name; });
    if (byName.size() == 1) {
        if (identityAgrees(byName.first(), identity))
            return {MatchKind::Matched, byName.first(), u"按客户名匹配"_s};
        return {MatchKind::New, std::nullopt, u"客户名相同但证件号不一致，按新客户处理"_s};
    }
    if (byName.size() > 1)
        return {MatchKind::Conflict, std::nullopt, u"客户名匹配到多位客户，请手动选择"_s};
    return {MatchKind::New, std::nullopt, u"未匹配到已有客户"_s};
}

// Matched rows take the customer's own data, falling back to the sheet's phone and identity where
// the record has none, and become Ready. Conflict rows stay in existing mode with
// needsConfirmation set, so rowComplete refuses them until a customer is picked. Unmatched rows
// become new customers in Pending. The remark and match reason are kept either way, and the first
// tourist copies the row's name, phone and identity.
BatchRow rowFromImport(const ImportItem& item, const MatchDecision& decision) {
    BatchRow row = emptyRow();
    row.remark = item.remark;
    row.statusText = decision.reason;
    if (decision.kind == MatchKind::Matched && decision.customer) {
        const Candidate& customer = *decision.customer;
        row.customerMode = u"existing"_s;
        row.customerId = customer.id;
        row.customerName = customer.name;
        row.contactPhone = customer.phone.isEmpty() ? item.phone : customer.phone;
        row.identityNo = !customer.idCard.isEmpty()     ? customer.idCard
                         : !customer.passport.isEmpty() ? customer.passport
                                                        : item.identity;
        row.state = RowState::Ready;
    } else {
        row.customerMode = decision.kind == MatchKind::Conflict ? u"existing"_s : u"new"_s;
        row.customerName = item.name;
        row.contactPhone = item.phone;
        row.identityNo = item.identity;
        row.needsConfirmation = decision.kind == MatchKind::Conflict;
        row.state = decision.kind == MatchKind::Conflict ? RowState::Conflict : RowState::Pending;
    }
    BatchTourist& first = row.tourists.first();
    first.name = row.customerName;
    first.phone = row.contactPhone;
    first.idCard = row.identityNo;
    return row;
}

}  // namespace xianyue::orders::batch
