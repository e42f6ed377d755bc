#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The figures of the customer portrait: the service's own where the profile has them, otherwise
// estimated from the customer record. Estimated figures say so (`derived`), and nothing is made up
// that would read as a record of something that happened (purchases, coupons, attendance).
namespace xianyue::customers {

struct PortraitShare {
    QString label;
    double count = 0;
    double percent = 0;
};

struct PortraitDestination {
    QString name;
    int count = 0;
};

struct PortraitTrendPoint {
    QString month;  // "YYYY-MM"
    double score = 0;
    double spending = 0;
    double orders = 0;
};

struct PortraitChannel {
    QString channel;
    int count = 0;
};

template <class T>
struct PortraitFigure {
    T value{};
    bool derived = false;
};

struct CustomerPortrait {
    QString statusText;
    PortraitFigure<QString> frequencyText;
    double totalSpent = 0;
    PortraitFigure<int> orderCount;
    PortraitFigure<double> averageOrderAmount;
    PortraitFigure<int> score;
    PortraitFigure<QString> level;
    QString lastPurchaseDate;
    QString lastInteractionDate;
    PortraitFigure<QList<PortraitShare>> productTypes;
    PortraitFigure<QList<PortraitShare>> amountBrackets;
    PortraitFigure<QList<PortraitDestination>> destinations;
    PortraitFigure<QString> season;
    PortraitFigure<QList<PortraitTrendPoint>> valueTrend;
    QJsonArray purchaseHistory;
    QJsonArray couponRecords;
    struct Coupons {
        int total = 0;
        int used = 0;
        int unused = 0;
        int expired = 0;
        double discount = 0;
    };
    PortraitFigure<Coupons> coupons;
    PortraitFigure<QList<PortraitChannel>> interactions;
    QJsonObject activitySummary;
    QJsonArray activityRecords;
};

struct PortraitInput {
    QJsonObject customer;  // the shown record (customer overlaid with its associations)
    QJsonObject profile;   // the service's profile as it came; decides what is given
    int usedCouponRows = 0;
    int unusedCouponRows = 0;
    QDate today;
};

CustomerPortrait deriveCustomerPortrait(const PortraitInput& input);

// The estimated parts on their own, for the rules' tests.
int estimatedOrderCount(double totalSpent);
int estimatedScore(double totalSpent, int orderCount, const QString& status);
QString levelForScore(int score);
QString frequencyTextFor(int orderCount);
QString amountBracket(double averageOrderAmount);
QString seasonOfMonth(int month);
QString productTypeLabel(const QStringList& tags, const QString& latestDestination,
                         const QString& customerType);

}  // namespace xianyue::customers
