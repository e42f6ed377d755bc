#pragma once

#include "client/core/common/money.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The display and checking rules the goods pages share: amounts, labels, prices, the
// publication checklist and category matching. Plain functions, no widgets.
namespace xianyue::goods {

// A typed amount: digits, optionally a point and one or two digits, within the exact range.
// "12.3" is 1230 fen; "12.345", "-1", ".5", "1." and amounts beyond 2^53 fen are refused.
std::optional<core::Fen> parseGoodsAmount(QStringView text);
// An amount as the service sends it (number or text) in fen; nothing when unreadable.
std::optional<core::Fen> fenFromValue(const QJsonValue& value);
// "¥12.30"; "¥0.00" when the value is not a number.
QString moneyText(const QJsonValue& value);
// "YYYY-MM-DD HH:mm:ss"; "-" when empty; an unreadable value as it came.
QString dateTimeText(const QJsonValue& value);

QString statusLabel(const QString& status);
QString statusTone(const QString& status);
QString typeLabel(const QString& type);
QString saleModeLabel(const QString& mode);

// The first SKU of a goods record (empty when it has none).
QJsonObject firstSku(const QJsonObject& goods);
// The price column: points "{n} 积分", hybrid "¥{min cash} + {n} 积分", else the sale price;
// "—" without SKU.
QString priceText(const QJsonObject& goods);

// The sale data the checklist and the form judge.
struct SaleData {
    QString saleMode;  // cash, points, hybrid
    QString salePrice;
    QString minCashAmount;
    qint64 pointsPrice = 0;
};
bool priceRulePasses(const SaleData& sale);
// cash with a valid sale price of 0 fen: publishing sells at zero cash.
bool sellsForZero(const SaleData& sale);

enum class ChecklistState { Done, Missing, Suggested };
struct ChecklistItem {
    QString name;
    bool required = false;
    bool done = false;
    ChecklistState state() const {
        return done ? ChecklistState::Done
                    : (required ? ChecklistState::Missing : ChecklistState::Suggested);
    }
};
struct ChecklistInput {
    QString name;
    SaleData sale;
    QString categoryId;
    QString coverUrl;
    QString description;
};
QList<ChecklistItem> publicationChecklist(const ChecklistInput& input);
QString checklistStateText(ChecklistState state);

// A category as the pages use it.
struct Category {
    QString id;
    QString name;
};
Category categoryFrom(const QJsonObject& record);

// Which known category a typed value means: equal to an id, else a name equal to it without
// regard to letter case. Empty when none (the caller creates one) or when the value is blank.
std::optional<Category> matchCategory(const QList<Category>& categories, const QString& typed);

}  // namespace xianyue::goods
