#include "service/seed/tour_seed.h"

#include "service/orders/business_day.h"
#include "service/seed/seed_registry.h"
#include "service/storage/record_store.h"
#include "service/tours/tour_collections.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

struct DemoProduct {
    QString code;
    QString name;
    QString destination;
    QString type;
    int days;
    int adultPrice;
    int childPrice;
};

const QList<DemoProduct>& demoProducts() {
    static const QList<DemoProduct> products = {
        {u"YN06"_s, u"云南昆明大理丽江双飞6日游"_s, u"云南丽江"_s, u"跟团游"_s, 6, 4280, 3280},
        {u"BJ05"_s, u"北京故宫长城高铁5日游"_s, u"北京"_s, u"跟团游"_s, 5, 3580, 2680},
        {u"SY05"_s, u"三亚亚龙湾海景双飞5日游"_s, u"海南三亚"_s, u"度假游"_s, 5, 4680, 3880},
        {u"XA04"_s, u"西安兵马俑华清宫4日游"_s, u"陕西西安"_s, u"跟团游"_s, 4, 2980, 2180},
        {u"HS02"_s, u"黄山宏村西递2日游"_s, u"安徽黄山"_s, u"周边游"_s, 2, 880, 580},
        {u"GL04"_s, u"桂林漓江阳朔双飞4日游"_s, u"广西桂林"_s, u"跟团游"_s, 4, 3280, 2480},
        {u"XM03"_s, u"厦门鼓浪屿土楼3日游"_s, u"福建厦门"_s, u"跟团游"_s, 3, 1980, 1380},
        {u"ZJJ05"_s, u"张家界天门山凤凰古城5日游"_s, u"湖南张家界"_s, u"跟团游"_s, 5, 3880, 2880},
    };
    return products;
}

constexpr int kDeparturesPerProduct = 5;

QString productId(int product) {
    return SeedContext::stableId(u"product:"_s + QString::number(product + 1));
}

QString departureId(int product, int run) {
    return SeedContext::stableId(u"departure:%1:%2"_s.arg(product + 1).arg(run + 1));
}

// Finished tours have ended, running ones are on the road today, the rest are recruiting.
QString departureStatus(const QDate& departure, const QDate& back, const QDate& today) {
    if (back < today) {
        return u"completed"_s;
    }
    return departure <= today ? u"in_progress"_s : u"recruiting"_s;
}

void seedTours(SeedContext& seed) {
    const QDate today = orders::businessToday();
    const QList<DemoProduct>& products = demoProducts();
    for (int p = 0; p < products.size(); ++p) {
        const DemoProduct& product = products[p];
        const QString id = productId(p);
        seed.records.insert(tours::productsCollection(), {{u"id"_s, id},
                                                          {u"product_id"_s, id},
                                                          {u"product_code"_s, product.code},
                                                          {u"product_name"_s, product.name},
                                                          {u"name"_s, product.name},
                                                          {u"destination"_s, product.destination},
                                                          {u"departure_city"_s, u"杭州"_s},
                                                          {u"product_type"_s, product.type},
                                                          {u"duration_days"_s, product.days},
                                                          {u"days"_s, product.days},
                                                          {u"adult_price"_s, product.adultPrice},
                                                          {u"price_adult"_s, product.adultPrice},
                                                          {u"child_price"_s, product.childPrice},
                                                          {u"status"_s, u"on_sale"_s},
                                                          {u"sort"_s, p}});
        for (int run = 0; run < kDeparturesPerProduct; ++run) {
            // Runs ten weeks apart, each product starting on its own day.
            const QDate departure = today.addDays(-210 + run * 70 + p * 5);
            const QDate back = departure.addDays(product.days - 1);
            const int capacity = 30 + 5 * ((p + run) % 4);
            QString status = departureStatus(departure, back, today);
            // One open run of the mountain trip was called off for too few travellers.
            if (p == 4 && run == kDeparturesPerProduct - 1) {
                status = u"cancelled"_s;
            }
            const QString runId = departureId(p, run);
            seed.records.insert(
                tours::departuresCollection(),
                {{u"id"_s, runId},
                 {u"departure_id"_s, runId},
                 {u"product_id"_s, id},
                 {u"product_name"_s, product.name},
                 {u"tour_code"_s, product.code + u"-"_s + departure.toString(u"yyMMdd"_s)},
                 {u"departure_date"_s, orders::dayText(departure)},
                 {u"return_date"_s, orders::dayText(back)},
                 {u"departure_city"_s, u"杭州"_s},
                 {u"adult_price"_s, product.adultPrice},
                 {u"price_adult"_s, product.adultPrice},
                 {u"child_price"_s, product.childPrice},
                 {u"max_capacity"_s, capacity},
                 {u"total_seats"_s, capacity},
                 {u"status"_s, status},
                 {u"accounting_status"_s,
                  status == u"completed"_s ? u"accounted"_s : u"pending"_s}});
        }
    }
}

}  // namespace

void addTourSeeders(SeedRegistry& seeds) {
    seeds.add(u"tours"_s, 50, seedTours);
}

}  // namespace xianyue::service
