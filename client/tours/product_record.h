#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The tour product ("线路") as the client keeps it: the service's record read through these
// functions, which accept the older field names and lists sent as JSON text, and give every member
// the views read its default.
namespace xianyue::tours {

// --- status and line type

// `draft`, `active` or `inactive`, read from `product_status_code`, else `product_status`, else
// `status`: a code, or a text containing "上架", "下架" or "草稿"; anything else is `active`.
QString productStatusCode(const QJsonObject& raw);
QString productStatusLabel(const QString& code);      // "草稿", "上架中", "已下架"
QString productStatusFormLabel(const QString& code);  // "草稿", "上架", "下架"
QString productStatusTone(const QString& code);       // warn, success, danger

// `long` for "long" or a text containing "长", `short` for any other non-empty text, else empty.
QString lineTypeCode(const QString& value);
QString lineTypeLabel(const QString& code);  // "长线", "短线", or empty

// --- parts of a product

struct PriceOption {
    QString id;
    QString description;
    double price = 0;
    double settlementPrice = 0;
    bool isDefault = false;
    QString status = QStringLiteral("active");  // `active` "启用" or `inactive` "停用"
    int sort = 1;

    QJsonObject toJson() const;
};

struct ItineraryDay {
    QString id;
    int dayNumber = 1;
    QString title;
    QString transportation;
    QString accommodation;
    QString meals;
    QString attractions;
    QString description;  // rich text, cleaned where it is shown or saved

    QJsonObject toJson() const;
};

struct OptionalPackage {
    QString id;
    QString name;
    QString content;
    double price = 0;
    double settlementPrice = 0;

    QJsonObject toJson() const;
};

// The product's price options in order. Exactly one is the default: the first flagged one, else
// the first. A product without options gets one "默认价格" at its adult price. An option given as
// text reads as description, colon, price.
QList<PriceOption> readPriceOptions(const QJsonObject& product);
// The default option's price, else the first option's, else `adult_price`, else `amount`.
double productDefaultPrice(const QJsonObject& product);
double productDefaultSettlementPrice(const QJsonObject& product);

QList<ItineraryDay> readItinerary(const QJsonValue& value);
QList<OptionalPackage> readPackages(const QJsonValue& value);

// Overview and highlight items: one a line, also split at ";" and "；"; empty items dropped.
QStringList readItemLines(const QJsonValue& value);

// --- tour types

struct TourType {
    QString id;
    QString name;
    QString code;
    int sort = 0;

    QJsonObject toJson() const;
    bool operator==(const TourType&) const = default;
};

// The five types the store holds until the service's list arrives.
QList<TourType> defaultTourTypes();
// `tour_type_id` else `id`, `name`, `code` else `value`, `sort` (≥ 0). Nothing without id, name
// or code.
std::optional<TourType> readTourType(const QJsonValue& value);
QList<TourType> readTourTypes(const QJsonValue& list);
// By sort, then by name in Chinese collation.
void sortTourTypes(QList<TourType>& types);
// The type a product's `tour_type` names, looked up as a code or as a name; the value itself
// when no type matches.
QString tourTypeName(const QList<TourType>& types, const QString& value);

// --- the record

// The service record extended with `id`/`product_id`, `title`/`product_name`, `subtitle`,
// `category`, `amount`/`adult_price` (the default price), `product_status_code`,
// `product_status`/`status` (the label), `tab` (`active`, `inactive`, or `review` for drafts)
// and `tone`. Normalising a normalised row gives the same row.
QJsonObject normalizeProductRow(const QJsonObject& raw);

QString productId(const QJsonObject& product);
QString productName(const QJsonObject& product);
int productDays(const QJsonObject& product);  // `duration_days` else `duration`; 0 when unknown
QString productOwnerName(const QJsonObject& product);  // `leader_name` else `owner`, else empty

// The body of `POST products` and `PUT products/{id}` from a saved form record.
QJsonObject productPayload(const QJsonObject& record);

// "¥" with Chinese digit grouping and 0 to 2 decimals; "-" for what is not a number.
QString formatProductMoney(const QJsonValue& value);
QString formatProductMoney(double value);

}  // namespace xianyue::tours
